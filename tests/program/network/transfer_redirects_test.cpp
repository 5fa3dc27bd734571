// SPDX-License-Identifier: Apache-2.0
// Tests of requests that a server sends elsewhere.

#include <cstddef>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "program/network/scripted_server.h"
#include "program/network/transfer.h"

namespace headsetmgmt::program {
namespace {

using testing::StartsWith;

TransferResult get(Transfers& transfers, const std::string& url) {
    return transfers.perform({url, false, ""});
}

/// An answer that sends the client to `location`.
ScriptedAnswer redirect(const std::string& location, const std::string& status = "302 Found") {
    return {"HTTP/1.1 " + status + "\r\nLocation: " + location +
            "\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngone"};
}

ScriptedAnswer good_answer() {
    return {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"};
}

/// That many redirects, then a good answer.
std::vector<ScriptedAnswer> good_answer_after(std::size_t redirects) {
    std::vector<ScriptedAnswer> answers(redirects, redirect("http://127.0.0.1:{port}/next"));
    answers.push_back(good_answer());
    return answers;
}

TEST(TransferRedirects, FiveAreFollowed) {
    const ScriptedServer server(good_answer_after(5));
    Transfers transfers{TransferLimits()};

    const TransferResult result = get(transfers, server.url("/first"));

    EXPECT_EQ(200, result.status);
    EXPECT_EQ("{}", result.body);
    EXPECT_EQ("", result.error);
    ASSERT_EQ(6U, server.requests().size());
    EXPECT_THAT(server.requests()[0], StartsWith("GET /first HTTP/1.1\r\n"));
    EXPECT_THAT(server.requests()[5], StartsWith("GET /next HTTP/1.1\r\n"));
}

TEST(TransferRedirects, UrlThatAnsweredIsReported) {
    const ScriptedServer server({redirect("/a/b?c"), good_answer(), good_answer()});
    Transfers transfers{TransferLimits()};

    EXPECT_EQ(server.url("/a/b?c"), get(transfers, server.url("/first")).final_url);
    EXPECT_EQ("", get(transfers, server.url("/first")).final_url);
}

TEST(TransferRedirects, SixAreTooMany) {
    const ScriptedServer server(good_answer_after(6));
    Transfers transfers{TransferLimits()};

    const TransferResult result = get(transfers, server.url("/first"));

    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.body);
    EXPECT_EQ("more than 5 redirects", result.error);
    EXPECT_EQ(6U, server.requests().size());
}

TEST(TransferRedirects, BodiesOnTheWayDoNotCount) {
    const ScriptedServer server(good_answer_after(5));
    TransferLimits limits;
    limits.bytes = 2;
    Transfers transfers{limits};

    EXPECT_EQ("{}", get(transfers, server.url()).body);
}

TEST(TransferRedirects, HeadersOnTheWayCount) {
    const ScriptedServer server({redirect("/next\r\nX: " + std::string(80, 'x')), good_answer()});
    TransferLimits limits;
    limits.header_bytes = 150;
    Transfers transfers{limits};

    EXPECT_EQ("the answer's headers and trailers are larger than the limit of 150 bytes",
              get(transfers, server.url()).error);
}

TEST(TransferRedirects, PasswordOfTheUrlTheyLeadToIsNotReported) {
    const ScriptedServer server({redirect("http://me:word@127.0.0.1:{port}/next"), good_answer()});
    Transfers transfers{TransferLimits()};

    const TransferResult result = get(transfers, server.url());

    EXPECT_EQ(200, result.status);
    EXPECT_EQ("http://me:***@" + server.url("/next").substr(7), result.final_url);
}

TEST(TransferRedirects, OtherProtocolsAreRefused) {
    const ScriptedServer server({redirect("file:///etc/hostname"), redirect("ftp://127.0.0.1/c"),
                                 redirect("tftp://127.0.0.1/c")});
    Transfers transfers{TransferLimits()};

    const TransferResult file = get(transfers, server.url());
    const TransferResult ftp = get(transfers, server.url());
    const TransferResult tftp = get(transfers, server.url());

    EXPECT_EQ(0, file.status);
    EXPECT_EQ("", file.body);
    EXPECT_EQ("file:///etc/hostname", file.final_url);
    EXPECT_EQ("protocol \"file\" is refused: a redirect is followed to http and https only",
              file.error);
    EXPECT_EQ(0, ftp.status);
    EXPECT_EQ("protocol \"ftp\" is refused: a redirect is followed to http and https only",
              ftp.error);
    EXPECT_EQ(0, tftp.status);
    EXPECT_EQ("protocol \"tftp\" is refused: a redirect is followed to http and https only",
              tftp.error);
}

TEST(TransferRedirects, ReportIsPostedWhereItIsSentTo) {
    for (const char* status : {"301 Moved Permanently", "302 Found", "307 Temporary Redirect"}) {
        SCOPED_TRACE(status);
        const ScriptedServer server(
            {redirect("http://127.0.0.1:{port}/next", status), good_answer()});
        Transfers transfers{TransferLimits()};

        EXPECT_EQ(200, transfers.perform({server.url("/first"), true, "{\"a\":1}"}).status);

        ASSERT_EQ(2U, server.requests().size());
        EXPECT_THAT(server.requests()[1], StartsWith("POST /next HTTP/1.1\r\n"));
        EXPECT_THAT(server.requests()[1], testing::EndsWith("\r\n\r\n{\"a\":1}"));
    }
}

TEST(TransferRedirects, RedirectWithoutALocationIsTheAnswer) {
    const ScriptedServer server({{"HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"}});
    Transfers transfers{TransferLimits()};

    const TransferResult result = get(transfers, server.url());

    EXPECT_EQ(302, result.status);
    EXPECT_EQ("", result.error);
    EXPECT_EQ("", result.final_url);
}

}  // namespace
}  // namespace headsetmgmt::program
