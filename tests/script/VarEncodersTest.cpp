/*
 * Checks the variable encoders against fixed vectors: base64Encode for inputs of zero to six bytes
 * and one holding a zero byte, and hmacSha1Base64 for message and key pairs, including its empty
 * result for keys shorter than 20 bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "script/VarEncoders.h"

namespace selvane {
namespace {

TEST(VarEncoders, Base64MatchesTheRfcVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\xff\xfe\0", 3), "//4A"},
    };
    // Each input length modulo 3 gives its own padding: one leftover byte ends in ==, two end in
    // =, and none leave no padding.
    for (const auto& [bytes, text] : cases) EXPECT_EQ(base64Encode(bytes), text) << text;
}

TEST(VarEncoders, HmacSha1MatchesTheRfcVectorsAndRefusesShortKeys) {
    // RFC 2202 test cases 1, 3 and 6 (keys of 20 and 80 bytes).
    EXPECT_EQ(hmacSha1Base64("Hi There", std::string(20, '\x0b')), "thcxhlUFcmTii8C2+zeMjvFGvgA=");
    EXPECT_EQ(hmacSha1Base64(std::string(50, '\xdd'), std::string(20, '\xaa')), "El1zQrmsEc2Ro5r0iqF7T2PxddM=");
    EXPECT_EQ(hmacSha1Base64("Test Using Larger Than Block-Size Key - Hash Key First", std::string(80, '\xaa')),
              "qkrl4VJy0A6VcFY3zoo7Ve1AIRI=");
    // RFC 2202 test case 2 has the 4-byte key "Jefe": too short here.
    EXPECT_EQ(hmacSha1Base64("what do ya want for nothing?", "Jefe"), "");
    // 19 bytes is refused like the 4-byte key, so the shortest accepted key is 20 bytes.
    EXPECT_EQ(hmacSha1Base64("message", std::string(19, 'k')), "");
    // An empty message with an accepted key still gives a full digest: 20 bytes encode to 28
    // base64 characters.
    EXPECT_EQ(hmacSha1Base64("", std::string(20, 'k')).size(), 28u);
}

}  // namespace
}  // namespace selvane
