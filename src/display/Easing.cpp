/*
 * Maps curve numbers to scenario names and computes eased values. easeFromName and easeName index
 * one name table whose order must match the EaseCurve enum. ease switches on the curve and mostly
 * normalizes t to 0..1 before applying the polynomial. In-out curves instead use 0..2, one unit
 * per half. The bounce and elastic shapes come from helpers.
 */
#include "display/Easing.h"

#include <array>
#include <cmath>

namespace selvane {
namespace {

// Rounds a double through float, so the constants below carry float precision.
constexpr double single(double v) { return static_cast<double>(static_cast<float>(v)); }

const double kHalfPi = single(1.5707963267948966);
const double kPi = single(3.141592653589793);
const double kTwoPi = single(6.283185307179586);
const double kBackOvershoot = single(1.70158);
const double kBackInOutFactor = single(1.525);
const double kElasticPeriod = single(0.3);
const double kElasticInOutPeriod = single(0.45);

// Entry i names enum value i, and easeFromName returns that index as the curve.
constexpr std::array<std::string_view, EaseCurveCount> kNames{
    "none",
    "easein_quad", "easeout_quad", "easeinout_quad",
    "easein_cubic", "easeout_cubic", "easeinout_cubic",
    "easein_quart", "easeout_quart", "easeinout_quart",
    "easein_quint", "easeout_quint", "easeinout_quint",
    "easein_expo", "easeout_expo", "easeinout_expo",
    "easein_circ", "easeout_circ", "easeinout_circ",
    "easein_sine", "easeout_sine", "easeinout_sine",
    "easein_back", "easeout_back", "easeinout_back",
    "easein_elastic", "easeout_elastic", "easeinout_elastic",
    "easein_bounce", "easeout_bounce", "easeinout_bounce",
};

// Four parabolas, split at the break points. At t = d the last piece gives 7.5625 × (1/22)² +
// 0.984375 = 1, up to float rounding of the offset, so the result is b + c.
double bounceOut(double t, double b, double c, double d) {
    static const double kBreak1 = single(1 / 2.75), kBreak2 = single(2 / 2.75), kBreak3 = single(2.5 / 2.75);
    static const double kOffset1 = single(1.5 / 2.75), kOffset2 = single(2.25 / 2.75), kOffset3 = single(2.625 / 2.75);
    t /= d;
    if (t < kBreak1) return c * (7.5625 * t * t) + b;
    if (t < kBreak2) { t -= kOffset1; return c * (7.5625 * t * t + 0.75) + b; }
    if (t < kBreak3) { t -= kOffset2; return c * (7.5625 * t * t + 0.9375) + b; }
    t -= kOffset3;
    return c * (7.5625 * t * t + 0.984375) + b;
}

// Mirrors bounceOut in time and in value. At t = 0 it gives c − c + b = b.
double bounceIn(double t, double b, double c, double d) { return c - bounceOut(d - t, 0, c, d) + b; }

// Amplitude and phase of the elastic curves: the amplitude never falls below
// the change, so the curve always reaches its end value.
void elasticShape(double c, double& a, double p, double& s) {
    // The amplitude is replaced by c itself, so a negative change gives a negative amplitude. With
    // the default period of about 0.3 d, s becomes about 0.075 d.
    if (a == 0 || a < std::fabs(c)) {
        a = c;
        s = p / 4;
    } else {
        s = p / kTwoPi * std::asin(c / a);
    }
}

}  // namespace

int easeFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<int>(i);
    // A linear search; any name not in the table gives the linear curve.
    return EaseNone;
}

std::string_view easeName(int curve) {
    // Curves outside the enum read as "none".
    return curve >= 0 && curve < EaseCurveCount ? kNames[static_cast<std::size_t>(curve)] : kNames[0];
}

double ease(int curve, double t, double b, double c, double d, double param1, double param2) {
    // This also keeps the divisions below from using a zero or negative duration.
    if (d <= 0) return b + c;
    switch (curve) {
    case EaseInQuad: t /= d; return c * t * t + b;
    case EaseOutQuad: t /= d; return -c * t * (t - 2) + b;
    case EaseInOutQuad:
        // At t = d/2, t becomes 1 and takes the second branch: −c/2 × (0 × (−2) − 1) + b = b +
        // c/2, the midpoint.
        t /= d / 2;
        if (t < 1) return c / 2 * t * t + b;
        t -= 1;
        return -c / 2 * (t * (t - 2) - 1) + b;
    case EaseInCubic: t /= d; return c * t * t * t + b;
    case EaseOutCubic: t = t / d - 1; return c * (t * t * t + 1) + b;
    case EaseInOutCubic:
        t /= d / 2;
        if (t < 1) return c / 2 * t * t * t + b;
        t -= 2;
        return c / 2 * (t * t * t + 2) + b;
    case EaseInQuart: t /= d; return c * t * t * t * t + b;
    case EaseOutQuart: t = t / d - 1; return -c * (t * t * t * t - 1) + b;
    case EaseInOutQuart:
        t /= d / 2;
        if (t < 1) return c / 2 * t * t * t * t + b;
        t -= 2;
        return -c / 2 * (t * t * t * t - 2) + b;
    case EaseInQuint: t /= d; return c * t * t * t * t * t + b;
    case EaseOutQuint: t = t / d - 1; return c * (t * t * t * t * t + 1) + b;
    case EaseInOutQuint:
        t /= d / 2;
        if (t < 1) return c / 2 * t * t * t * t * t + b;
        t -= 2;
        return c / 2 * (t * t * t * t * t + 2) + b;
    // 2^(−10) is not zero, so t = 0 is answered exactly. The out curve likewise pins t = d.
    case EaseInExpo: return t == 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b;
    case EaseOutExpo: return t == d ? b + c : c * (1 - std::pow(2, -10 * t / d)) + b;
    case EaseInOutExpo: {
        if (t == 0) return b;
        if (t == d) return b + c;
        const double u = t / (d / 2);
        if (u < 1) return c / 2 * std::pow(2, 10 * (u - 1)) + b;
        return c / 2 * (2 - std::pow(2, -10 * (u - 1))) + b;
    }
    case EaseInCirc: t /= d; return -c * (std::sqrt(1 - t * t) - 1) + b;
    case EaseOutCirc: t = t / d - 1; return c * std::sqrt(1 - t * t) + b;
    case EaseInOutCirc:
        t /= d / 2;
        if (t < 1) return -c / 2 * (std::sqrt(1 - t * t) - 1) + b;
        t -= 2;
        return c / 2 * (std::sqrt(1 - t * t) + 1) + b;
    case EaseInSine: return -c * std::cos(t / d * kHalfPi) + c + b;
    case EaseOutSine: return c * std::sin(t / d * kHalfPi) + b;
    case EaseInOutSine: return -c / 2 * (std::cos(kPi * t / d) - 1) + b;
    case EaseInBack: {
        // s sets the undershoot. For a positive c, the in curve dips below b while t/d < s/(s+1),
        // about 0.63 with the default.
        const double s = param1 != 0 ? param1 : kBackOvershoot;
        t /= d;
        return c * t * t * ((s + 1) * t - s) + b;
    }
    case EaseOutBack: {
        const double s = param1 != 0 ? param1 : kBackOvershoot;
        t = t / d - 1;
        return c * (t * t * ((s + 1) * t + s) + 1) + b;
    }
    case EaseInOutBack: {
        // The in-out curve scales the overshoot by 1.525 and then works in halves.
        const double s = (param1 != 0 ? param1 : kBackOvershoot) * kBackInOutFactor;
        t /= d / 2;
        if (t < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
        t -= 2;
        return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
    }
    case EaseInElastic:
    case EaseOutElastic: {
        if (t == 0) return b;
        t /= d;
        if (t == 1) return b + c;
        // The period defaults to 0.3 of the duration. Since t is normalized, t × d inside the sine
        // turns it back into milliseconds.
        const double p = param2 != 0 ? param2 : d * kElasticPeriod;
        double a = param1, s = 0;
        elasticShape(c, a, p, s);
        if (curve == EaseOutElastic) return a * std::pow(2, -10 * t) * std::sin((t * d - s) * kTwoPi / p) + c + b;
        // The in curve runs t from −1 to 0, so 2^(10t) grows to 1 as the end nears.
        t -= 1;
        return -(a * std::pow(2, 10 * t) * std::sin((t * d - s) * kTwoPi / p)) + b;
    }
    case EaseInOutElastic: {
        if (t == 0) return b;
        t /= d / 2;
        // After normalizing to halves, t = 2 is the end.
        if (t == 2) return b + c;
        const double p = param2 != 0 ? param2 : d * kElasticInOutPeriod;
        double a = param1, s = 0;
        elasticShape(c, a, p, s);
        t -= 1;
        // t below 0 is the first half, an in-elastic at half size. The second half adds c to an
        // out-elastic at half size.
        if (t < 0) return -0.5 * (a * std::pow(2, 10 * t) * std::sin((t * d - s) * kTwoPi / p)) + b;
        return a * std::pow(2, -10 * t) * std::sin((t * d - s) * kTwoPi / p) * 0.5 + c + b;
    }
    case EaseInBounce: return bounceIn(t, b, c, d);
    case EaseOutBounce: return bounceOut(t, b, c, d);
    case EaseInOutBounce:
        // The first half is bounceIn at double speed, scaled to half the change. The second half
        // is bounceOut at double speed, starting from the midpoint b + c/2.
        if (t < d / 2) return bounceIn(t * 2, 0, c, d) * 0.5 + b;
        return bounceOut(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b;
    // EaseNone and unknown curves are linear. For example, t = 250, d = 1000 and c = 100 give b +
    // 25.
    default: return c * t / d + b;
    }
}

}  // namespace selvane
