// SPDX-License-Identifier: Apache-2.0
// Tests of what is refused as a file of certificates.

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "program/network/ca_file.h"
#include "program/refused_input.h"

namespace headsetmgmt::program {
namespace {

std::string refusal_of(const std::string& path) {
    try {
        check_ca_file(path);
    } catch (const RefusedInput& error) {
        return error.what();
    }
    return "accepted";
}

/// What is said of a file with the text; the file itself is FILE.
std::string refusal_of_text(const std::string& text) {
    const std::string path = testing::TempDir() + "ca_file_test_" +
                             testing::UnitTest::GetInstance()->current_test_info()->name();
    std::ofstream(path, std::ios::binary) << text;
    std::string refusal = refusal_of(path);
    std::remove(path.c_str());
    const std::size_t place = refusal.find(path);
    return place == std::string::npos ? refusal : refusal.replace(place, path.size(), "FILE");
}

TEST(CaFile, EveryKindOfCertificateIsTaken) {
    EXPECT_EQ("accepted", refusal_of_text("# ours\n-----BEGIN CERTIFICATE-----\n"));
    EXPECT_EQ("accepted", refusal_of_text("-----BEGIN CERTIFICATE-----\r\n"));
    EXPECT_EQ("accepted", refusal_of_text("-----BEGIN TRUSTED CERTIFICATE-----\n"));
    EXPECT_EQ("accepted", refusal_of_text("-----BEGIN X509 CERTIFICATE-----\n"));
}

TEST(CaFile, FileWithoutACertificate) {
    const std::string expected = "--ca-file \"FILE\": no certificate in it; expected PEM, which "
                                 "begins with -----BEGIN CERTIFICATE-----";

    EXPECT_EQ(expected, refusal_of_text(""));
    EXPECT_EQ(expected, refusal_of_text("-----BEGIN PRIVATE KEY-----\n"));
    EXPECT_EQ(expected, refusal_of_text("x -----BEGIN CERTIFICATE-----\n"));
}

TEST(CaFile, FileThatIsNotThere) {
    EXPECT_EQ("--ca-file \"/nowhere/ca.pem\": cannot be read: No such file or directory",
              refusal_of("/nowhere/ca.pem"));
}

TEST(CaFile, Folder) {
    EXPECT_EQ("--ca-file \"/\": expected a file, found a folder", refusal_of("/"));
}

TEST(CaFile, WhatCanBeReadOnceIsNotRead) {
    EXPECT_EQ("accepted", refusal_of("/dev/null"));
}

}  // namespace
}  // namespace headsetmgmt::program
