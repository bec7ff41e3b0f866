#include <gtest/gtest.h>

#include "script/HeadlessGame.h"
#include "script/SecretAttributes.h"

namespace selvane::test {
namespace {

TEST(SecretAttributes, PasswordValuesNeverReachTheEchoOrScriptErrors) {
    // An unknown tag is echoed at level 3 and then reported with its text.
    HeadlessGame game({{"main.svt", "[var name=p data=s3cret][nosuchtag PassWord=$p passwd=abc123 pass=xyz789 user=aya][stop]"}}, 3);
    game.run(3);
    const std::string log = game.log();
    const std::string fromTag = log.substr(log.find("[nosuchtag"));
    for (const char* secret : {"s3cret", "abc123", "xyz789"}) EXPECT_EQ(fromTag.find(secret), std::string::npos) << fromTag;
    EXPECT_NE(fromTag.find("user=\"aya\""), std::string::npos);
    EXPECT_NE(fromTag.find("未知のタグ"), std::string::npos) << fromTag;
    EXPECT_FALSE(isSecretAttribute("passage"));
}

}  // namespace
}  // namespace selvane::test
