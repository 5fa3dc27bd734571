// SPDX-License-Identifier: Apache-2.0
// Tests of what is refused of a bench's URLs before anything is attached.

#include <string>

#include <gtest/gtest.h>

#include "program/phone/bench_urls.h"
#include "program/refused_input.h"

namespace headsetmgmt::program {
namespace {

std::string refusal_of(const Bench& bench) {
    try {
        check_urls(bench);
    } catch (const RefusedInput& error) {
        return error.what();
    }
    return "accepted";
}

/// A phone with a server of each kind and a user id.
Bench bench_with(const std::string& config_url, const std::string& inventory_url) {
    Bench bench;
    bench.config_url = config_url;
    bench.inventory_url = inventory_url;
    bench.tftp_servers = {"10.0.0.5"};
    bench.korm_servers = {"korm.example.org"};
    bench.user_id = "anna";
    return bench;
}

std::string config_refusal(const std::string& url) {
    return refusal_of(bench_with(url, ""));
}

std::string inventory_refusal(const std::string& url) {
    return refusal_of(bench_with("", url));
}

std::string tftp_server_refusal(const std::string& server, const std::string& url) {
    Bench bench = bench_with(url, "");
    bench.tftp_servers = {server};
    return refusal_of(bench);
}

std::string user_id_refusal(const std::string& user_id, const std::string& url) {
    Bench bench = bench_with(url, "");
    bench.user_id = user_id;
    return refusal_of(bench);
}

TEST(UrlCheck, UrlsOfEachProtocolAreTaken) {
    EXPECT_EQ("accepted", config_refusal("http://127.0.0.1:18080/x.json?a=b#c"));
    EXPECT_EQ("accepted", config_refusal("HTTPS://user:word@config.example.org"));
    EXPECT_EQ("accepted", config_refusal("tftp://[::1]:6969/x.json"));
    EXPECT_EQ("accepted", config_refusal("http://10.0.0.5/m\xc3\xbcller%20.json"));
    EXPECT_EQ("accepted", config_refusal("http:///127.0.0.1/x.json"));
    EXPECT_EQ("accepted", inventory_refusal("http://127.0.0.1:65535/inventory"));
    EXPECT_EQ("accepted", inventory_refusal("https://korm.example.org/inventory"));
}

TEST(UrlCheck, PlaceholdersInTheirPlacesAreTaken) {
    EXPECT_EQ("accepted", config_refusal("http://{tftp}:18080/{userid}.json"));
    EXPECT_EQ("accepted", config_refusal("{userid}.json"));
    EXPECT_EQ("accepted", inventory_refusal("https://{korm}/inventory"));
}

TEST(UrlCheck, NoUrlsAtAllAreTaken) {
    EXPECT_EQ("accepted", refusal_of(Bench()));
}

TEST(UrlCheck, FileMayStandInAFolder) {
    EXPECT_EQ("accepted", config_refusal("sub/defaultheadsetconfig.json"));
    EXPECT_EQ("accepted", config_refusal("{userid}/x.json?at=10:30/b"));
    EXPECT_EQ("accepted", config_refusal("a/b:c/x.json"));
    EXPECT_EQ("accepted", config_refusal("10:30.json"));
}

TEST(UrlCheck, FileNameWithoutAServerIsLeftToTheFetch) {
    Bench bench;
    bench.config_url = "x.json";

    EXPECT_EQ("accepted", refusal_of(bench));
}

TEST(UrlCheck, PlaceholderOfAServerThatIsNotThere) {
    Bench bench;
    bench.config_url = "http://{tftp}/x.json";
    EXPECT_EQ("config URL \"http://{tftp}/x.json\": {tftp} has no server to stand for: give "
              "servers.tftp or --tftp-server",
              refusal_of(bench));

    bench.config_url = "";
    bench.inventory_url = "http://{korm}/inventory";
    EXPECT_EQ("inventory URL \"http://{korm}/inventory\": {korm} has no server to stand for: give "
              "servers.korm or --korm-server",
              refusal_of(bench));
}

TEST(UrlCheck, UserIdMayBeEmpty) {
    EXPECT_EQ("accepted", user_id_refusal("", "http://h/x.json?u={userid}"));
    EXPECT_EQ("accepted", user_id_refusal("", "{userid}.json"));
}

TEST(UrlCheck, PlaceholderOfTheOtherUrl) {
    EXPECT_EQ(
        "config URL \"http://{korm}/x.json\": {korm} is not replaced there; known in a config "
        "URL: {tftp}, {userid}",
        config_refusal("http://{korm}/x.json"));
    EXPECT_EQ("inventory URL \"http://{tftp}/i\": {tftp} is not replaced there; known in an "
              "inventory URL: {korm}",
              inventory_refusal("http://{tftp}/i"));
    EXPECT_EQ("inventory URL \"http://h/{userid}\": {userid} is not replaced there; known in an "
              "inventory URL: {korm}",
              inventory_refusal("http://h/{userid}"));
}

TEST(UrlCheck, PlaceholderThatNobodyKnows) {
    EXPECT_EQ("config URL \"http://{TFTP}/x.json\": {TFTP} is not known; capitals count; known in "
              "a config URL: {tftp}, {userid}; a brace itself is written %7B or %7D",
              config_refusal("http://{TFTP}/x.json"));
    EXPECT_EQ("inventory URL \"http://h/{model}\": {model} is not known; capitals count; known in "
              "an inventory URL: {korm}; a brace itself is written %7B or %7D",
              inventory_refusal("http://h/{model}"));
}

TEST(UrlCheck, BracesThatHoldNoNameAreTaken) {
    EXPECT_EQ("accepted", config_refusal("http://h/x.json?f={}"));
    EXPECT_EQ("accepted", config_refusal("http://h/x.json?f={\"a\":1}"));
    EXPECT_EQ("accepted", config_refusal("http://h/{userid}}{userid"));
}

TEST(UrlCheck, PlaceholderIsFoundBehindAnotherBrace) {
    EXPECT_EQ("config URL \"http://h/{{korm}\": {korm} is not replaced there; known in a config "
              "URL: {tftp}, {userid}",
              config_refusal("http://h/{{korm}"));
}

TEST(UrlCheck, PlaceholderThatStandsTwice) {
    EXPECT_EQ("config URL \"http://{tftp}/{tftp}.json\": {tftp} stands there twice, and each "
              "placeholder is replaced once; write the TFTP server itself in the second place",
              config_refusal("http://{tftp}/{tftp}.json"));
}

TEST(UrlCheck, UserIdWithABlankOrAControlCharacter) {
    EXPECT_EQ("user id \"anna b\": \" \" cannot stand in a URL; write the user id into the config "
              "URL in place of {userid}, with %20",
              user_id_refusal("anna b", "http://h/{userid}"));
    EXPECT_EQ("user id \"\x7f\": \"\x7f\" cannot stand in a URL; write the user id into the config "
              "URL in place of {userid}, with %7F",
              user_id_refusal("\x7f", "{userid}.json"));
}

TEST(UrlCheck, UserIdMayHaveAnythingElse) {
    EXPECT_EQ("accepted", user_id_refusal("anna%20b", "http://h/{userid}"));
    EXPECT_EQ("accepted", user_id_refusal("a/b?c#d%", "http://h/x.json?u={userid}"));
}

TEST(UrlCheck, UserIdThatNoUrlUsesMayBeAnything) {
    EXPECT_EQ("accepted", user_id_refusal("anna b/c", "http://h/x.json"));
}

TEST(UrlCheck, ServerWithAPort) {
    EXPECT_EQ("TFTP server \"127.0.0.1:18080\": no port here; write it into the config URL: "
              "http://{tftp}:18080/x.json",
              tftp_server_refusal("127.0.0.1:18080", "http://{tftp}/x.json"));
    EXPECT_EQ("TFTP server \"h:6969\": no port here; write it into the config URL: "
              "tftp://h:6969/{userid}.json",
              tftp_server_refusal("h:6969", "{userid}.json"));
    EXPECT_EQ("TFTP server \"h:6969\": no port here; write it into the config URL: "
              "tftp://h:6969/defaultheadsetconfig.json",
              tftp_server_refusal("h:6969", ""));
    EXPECT_EQ("TFTP server \"fe80::1:16969\": no port here; write it into the config URL: "
              "tftp://[fe80::1]:16969/x.json",
              tftp_server_refusal("fe80::1:16969", "x.json"));

    Bench bench = bench_with("", "http://{korm}/i");
    bench.korm_servers = {"h:80", "i"};
    EXPECT_EQ("call-control server \"h:80\": no port here; write it into the inventory URL: "
              "http://{korm}:80/i",
              refusal_of(bench));
}

TEST(UrlCheck, ServerAndUrlWithAPortEach) {
    EXPECT_EQ(
        "TFTP server \"h:80\": the config URL has a port already: give the server without one",
        tftp_server_refusal("h:80", "http://{tftp}:8080/x.json"));
}

TEST(UrlCheck, ServerWithABlankOrAControlCharacter) {
    EXPECT_EQ("TFTP server \"h \": \" \" cannot stand in a host name",
              tftp_server_refusal("h ", "http://{tftp}/x.json"));
    EXPECT_EQ("TFTP server \"h\n:69\": \"\n\" cannot stand in a host name",
              tftp_server_refusal("h\n:69", "x.json"));
}

TEST(UrlCheck, Ipv6AddressIsAServer) {
    EXPECT_EQ("accepted", tftp_server_refusal("::1", "http://{tftp}/x.json"));
    EXPECT_EQ("accepted", tftp_server_refusal("fe80::1:1808", "x.json"));
}

TEST(UrlCheck, ServerThatIsNoNameAndNoAddress) {
    EXPECT_EQ("TFTP server \"http://10.0.0.5\": expected a host name or an IP address, found a URL",
              tftp_server_refusal("http://10.0.0.5", "http://{tftp}/x.json"));
    EXPECT_EQ("TFTP server \"[::1]\": expected a host name or an IP address, without brackets and "
              "without a port",
              tftp_server_refusal("[::1]", "http://{tftp}/x.json"));
    EXPECT_EQ("TFTP server \"host:tftp\": expected a host name or an IP address",
              tftp_server_refusal("host:tftp", "x.json"));
    EXPECT_EQ("config URL \"http://{tftp}/x.json\", which becomes \"http://ten<0>/x.json\": "
              "expected a host name or an IP address after \"http://\", found \"ten<0>\"",
              tftp_server_refusal("ten<0>", "http://{tftp}/x.json"));
}

TEST(UrlCheck, ServerThatNoUrlUsesMayBeAnything) {
    Bench bench = bench_with("http://h/x.json", "http://h/i");
    bench.tftp_servers = {"127.0.0.1:69"};
    bench.korm_servers = {"http://korm"};
    EXPECT_EQ("accepted", refusal_of(bench));

    bench = bench_with("http://{tftp}/x.json", "");
    bench.tftp_servers = {"h", "127.0.0.1:69"};
    EXPECT_EQ("accepted", refusal_of(bench));
}

TEST(UrlCheck, PortThatIsNone) {
    EXPECT_EQ("config URL \"http://h:99999/x\": expected a port from 1 to 65535, found \"h:99999\"",
              config_refusal("http://h:99999/x"));
    EXPECT_EQ("config URL \"http:///h:0/x\": expected a port from 1 to 65535, found \"h:0\"",
              config_refusal("http:///h:0/x"));
    EXPECT_EQ("inventory URL \"http://h:0\": expected a port from 1 to 65535, found \"h:0\"",
              inventory_refusal("http://h:0"));
    EXPECT_EQ("config URL \"tftp://h:tftp/x\": expected a port from 1 to 65535, found \"h:tftp\"",
              config_refusal("tftp://h:tftp/x"));
}

TEST(UrlCheck, BlankOrControlCharacterInAUrl) {
    EXPECT_EQ("config URL \"http://h/my file.json\": \" \" cannot stand in a URL; write %20",
              config_refusal("http://h/my file.json"));
    EXPECT_EQ("config URL \"http://h/x\n\": \"\n\" cannot stand in a URL; write %0A",
              config_refusal("http://h/x\n"));
    EXPECT_EQ("config URL \"my file.json\", which becomes \"tftp://10.0.0.5/my file.json\": \" \" "
              "cannot stand in a URL; write %20",
              config_refusal("my file.json"));
}

TEST(UrlCheck, BlankInAHostName) {
    EXPECT_EQ("config URL \"http://a b/x\": \" \" cannot stand in a host name",
              config_refusal("http://a b/x"));
    EXPECT_EQ("inventory URL \"http://me@a b\": \" \" cannot stand in a host name",
              inventory_refusal("http://me@a b"));
    EXPECT_EQ("config URL \"http://m e@h/x\": \" \" cannot stand in a URL; write %20",
              config_refusal("http://m e@h/x"));
}

TEST(UrlCheck, UrlWithoutAServer) {
    EXPECT_EQ("config URL \"http:///\": no server stands after \"http:///\"",
              config_refusal("http:///"));
    EXPECT_EQ("config URL \"tftp://\": no server stands after \"tftp://\"",
              config_refusal("tftp://"));
    EXPECT_EQ("inventory URL \"https://:443/i\": no server stands after \"https://\"",
              inventory_refusal("https://:443/i"));
}

TEST(UrlCheck, UrlWithAWrongServer) {
    EXPECT_EQ("config URL \"http://[127.0.0.1]/x\": expected a host name or an IP address after "
              "\"http://\", found \"[127.0.0.1]\"",
              config_refusal("http://[127.0.0.1]/x"));
}

TEST(UrlCheck, HostNameWithACharacterThatNoneHas) {
    EXPECT_EQ("config URL \"http://a~b/x\": \"~\" cannot stand in a host name",
              config_refusal("http://a~b/x"));
    EXPECT_EQ("inventory URL \"http://a%7Eb/x\": \"~\" cannot stand in a host name",
              inventory_refusal("http://a%7Eb/x"));
    EXPECT_EQ("config URL \"x.json\", which becomes \"tftp://a~b/x.json\": \"~\" cannot stand in "
              "a host name",
              tftp_server_refusal("a~b", "x.json"));
    EXPECT_EQ("config URL \"http://m\xc3\xbcller.de/x\": only ASCII letters can stand in a host "
              "name; write the others in its coded form, which begins with xn--",
              config_refusal("http://m\xc3\xbcller.de/x"));
    EXPECT_EQ("accepted", config_refusal("http://xn--mller-kva.de/x"));
    EXPECT_EQ("accepted", config_refusal("http://a_b-1.A.example.org./x"));
}

TEST(UrlCheck, HostNameThatIsTooLong) {
    const std::string label(63, 'a');
    const std::string name = label + "." + label + "." + label + "." + label.substr(2);
    EXPECT_EQ("accepted", config_refusal("http://" + name + "./x"));
    EXPECT_EQ("config URL \"http://" + name +
                  "b/x\": expected a host name of at most 253 "
                  "characters, found 254",
              config_refusal("http://" + name + "b/x"));
    EXPECT_EQ("config URL \"http://" + label +
                  "b/x\": expected at most 63 characters between the "
                  "dots of a host name, found 64",
              config_refusal("http://" + label + "b/x"));
}

TEST(UrlCheck, HostNameWithADotTooMany) {
    const std::string fault = "nothing stands before a dot of the host name";
    EXPECT_EQ("config URL \"http://a..b/x\": " + fault, config_refusal("http://a..b/x"));
    EXPECT_EQ("config URL \"http://.a/x\": " + fault, config_refusal("http://.a/x"));
    EXPECT_EQ("config URL \"http://./x\": " + fault, config_refusal("http://./x"));
    EXPECT_EQ("config URL \"http://a../x\": " + fault, config_refusal("http://a../x"));
}

TEST(UrlCheck, PasswordIsNotReported) {
    EXPECT_EQ("config URL \"http://me:***@h:0/x\": expected a port from 1 to 65535, found "
              "\"me:***@h:0\"",
              config_refusal("http://me:word@h:0/x"));
    EXPECT_EQ("config URL \"http://me:***@h/x\": expected a port from 1 to 65535, found "
              "\"me:***@h\"",
              config_refusal("http://me:wo/rd@h/x"));
    EXPECT_EQ("config URL \"http://me:***@{tftp}/x\", which becomes \"http://me:***@10.0.0.5/x\": "
              "\" \" cannot stand in a URL; write %20",
              config_refusal("http://me:wo rd@{tftp}/x"));
    EXPECT_EQ("config URL \"http://me:***@a<b/x\": expected a host name or an IP address after "
              "\"http://\", found \"me:***@a<b\"",
              config_refusal("http://me:word@a<b/x"));
    EXPECT_EQ("config URL \"me:***@h/x\": neither a URL (http://..., https://..., tftp://...) nor "
              "the name of a file on the TFTP server",
              config_refusal("me:word@h/x"));
    EXPECT_EQ("config URL \"http://me:***@h/x\": letters in braces stand in the password; known in "
              "a config URL: {tftp}, {userid}; a brace itself is written %7B or %7D",
              config_refusal("http://me:{word}@h/x"));
    EXPECT_EQ("TFTP server \"me:***@h\": expected a host name or an IP address",
              tftp_server_refusal("me:word@h", "x.json"));
    EXPECT_EQ("TFTP server \"h:80\": no port here; write it into the config URL: "
              "http://me:***@{tftp}:80/x",
              tftp_server_refusal("h:80", "http://me:word@{tftp}/x"));
}

TEST(UrlCheck, UrlThatLibcurlRefusesForAnotherReason) {
    const std::string refusal = config_refusal("http:////h/x");

    EXPECT_EQ(0U, refusal.find("config URL \"http:////h/x\": ")) << refusal;
}

TEST(UrlCheck, UrlOfAnotherProtocol) {
    EXPECT_EQ("config URL \"file:///etc/passwd\": expected a URL of http, https, tftp, found "
              "\"file://\"",
              config_refusal("file:///etc/passwd"));
    EXPECT_EQ("inventory URL \"tftp://h/i\": expected a URL of http, https, found \"tftp://\"",
              inventory_refusal("tftp://h/i"));
}

TEST(UrlCheck, InventoryUrlThatIsAName) {
    EXPECT_EQ("inventory URL \"127.0.0.1:80/i\": expected a URL: http://... or https://...",
              inventory_refusal("127.0.0.1:80/i"));
}

TEST(UrlCheck, ConfigUrlThatIsNeitherAUrlNorAName) {
    EXPECT_EQ("config URL \"http:/127.0.0.1/x\": neither a URL (http://..., https://..., "
              "tftp://...) nor the name of a file on the TFTP server",
              config_refusal("http:/127.0.0.1/x"));
    EXPECT_EQ("config URL \"127.0.0.1:18080/d.json\": neither a URL (http://..., https://..., "
              "tftp://...) nor the name of a file on the TFTP server",
              config_refusal("127.0.0.1:18080/d.json"));
}

}  // namespace
}  // namespace headsetmgmt::program
