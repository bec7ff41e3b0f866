#include <gtest/gtest.h>

#include "display/Easing.h"

namespace selvane {
namespace {

struct MidCase {
    int curve;
    double mid;  // value at d/2 for b = 0, c = 1
};

// Values at half time, worked out by hand from the equations (elastic and
// sine with the single-precision constants).
const MidCase kMidCases[] = {
    {EaseNone, 0.5},
    {EaseInQuad, 0.25}, {EaseOutQuad, 0.75}, {EaseInOutQuad, 0.5},
    {EaseInCubic, 0.125}, {EaseOutCubic, 0.875}, {EaseInOutCubic, 0.5},
    {EaseInQuart, 0.0625}, {EaseOutQuart, 0.9375}, {EaseInOutQuart, 0.5},
    {EaseInQuint, 0.03125}, {EaseOutQuint, 0.96875}, {EaseInOutQuint, 0.5},
    {EaseInExpo, 0.03125}, {EaseOutExpo, 0.96875}, {EaseInOutExpo, 0.5},
    {EaseInCirc, 0.1339745962155614}, {EaseOutCirc, 0.8660254037844386}, {EaseInOutCirc, 0.5},
    {EaseInSine, 0.2928932342677628}, {EaseOutSine, 0.7071067966408575}, {EaseInOutSine, 0.500000021855695},
    {EaseInBack, 0.125 * (1 - 1.7015800476074219)}, {EaseOutBack, 1 + 0.125 * (1.7015800476074219 - 1)},
    {EaseInOutBack, 0.5},
    {EaseInElastic, -0.015625002192079625}, {EaseOutElastic, 1.0156250045580277}, {EaseInOutElastic, 0.5},
    {EaseInBounce, 1 - 0.7656250111758729}, {EaseOutBounce, 0.7656250111758729}, {EaseInOutBounce, 0.5},
};

TEST(Easing, EveryCurveStartsAtFromHitsItsMidpointAndEndsAtTo) {
    ASSERT_EQ(std::size(kMidCases), static_cast<std::size_t>(EaseCurveCount));
    const double b = 40, c = -200, d = 1000;
    for (const auto& test : kMidCases) {
        SCOPED_TRACE(std::string(easeName(test.curve)));
        // The single-precision constants leave the end points a few
        // millionths off for sine and bounce; tweens apply `to` exactly.
        EXPECT_NEAR(ease(test.curve, 0, b, c, d), b, 1e-5);
        EXPECT_NEAR(ease(test.curve, d, b, c, d), b + c, 1e-5);
        EXPECT_NEAR(ease(test.curve, d / 2, 0, 1, d), test.mid, 1e-12);
        EXPECT_NEAR(ease(test.curve, d / 2, b, c, d), b + c * test.mid, 1e-9);
    }
}

TEST(Easing, BounceUsesSinglePrecisionOffsets) {
    // 1.5/2.75 in double precision would give 0.765625 exactly.
    EXPECT_DOUBLE_EQ(ease(EaseOutBounce, 500, 0, 1, 1000), 0.7656250111758729);
}

TEST(Easing, NamesMapToCurvesAndUnknownNamesAreLinear) {
    for (int curve = 0; curve < EaseCurveCount; ++curve) EXPECT_EQ(easeFromName(easeName(curve)), curve);
    EXPECT_EQ(easeFromName("easeout_bounce"), 29);
    EXPECT_EQ(easeFromName("easeinout_quad"), 3);
    EXPECT_EQ(easeFromName("EaseOut_Bounce"), EaseNone);
    EXPECT_EQ(easeFromName(""), EaseNone);
    EXPECT_EQ(easeFromName("wobble"), EaseNone);
}

TEST(Easing, ElasticParametersChangeAmplitudeAndPeriod) {
    // An amplitude above the change keeps the end points but swings further.
    const double plain = ease(EaseOutElastic, 100, 0, 1, 1000);
    const double wide = ease(EaseOutElastic, 100, 0, 1, 1000, 3, 0);
    EXPECT_NE(plain, wide);
    EXPECT_NEAR(ease(EaseOutElastic, 1000, 0, 1, 1000, 3, 200), 1, 1e-12);
    EXPECT_NE(ease(EaseInBack, 500, 0, 1, 1000, 3), ease(EaseInBack, 500, 0, 1, 1000));
}

TEST(Easing, ZeroDurationGivesTheEndValue) {
    for (int curve = 0; curve < EaseCurveCount; ++curve) EXPECT_EQ(ease(curve, 0, 5, 10, 0), 15) << curve;
}

}  // namespace
}  // namespace selvane
