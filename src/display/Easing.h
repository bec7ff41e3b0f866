#pragma once

#include <string_view>

namespace selvane {

enum EaseCurve : int {
    EaseNone = 0,
    EaseInQuad, EaseOutQuad, EaseInOutQuad,
    EaseInCubic, EaseOutCubic, EaseInOutCubic,
    EaseInQuart, EaseOutQuart, EaseInOutQuart,
    EaseInQuint, EaseOutQuint, EaseInOutQuint,
    EaseInExpo, EaseOutExpo, EaseInOutExpo,
    EaseInCirc, EaseOutCirc, EaseInOutCirc,
    EaseInSine, EaseOutSine, EaseInOutSine,
    EaseInBack, EaseOutBack, EaseInOutBack,
    EaseInElastic, EaseOutElastic, EaseInOutElastic,
    EaseInBounce, EaseOutBounce, EaseInOutBounce,
    EaseCurveCount
};

// The curve named by a scenario's `ease` attribute ("easeout_bounce" …);
// unknown names and "none" give the linear curve.
int easeFromName(std::string_view name);
std::string_view easeName(int curve);

// Robert Penner's easing equations: t = elapsed ms, b = start, c = change,
// d = duration. param1 is the back overshoot or the elastic amplitude,
// param2 the elastic period; 0 selects the defaults. The constants are the
// single-precision values games were tuned against, so curves match frame for
// frame. An unknown curve is linear; a duration of 0 gives the end value.
double ease(int curve, double t, double b, double c, double d, double param1 = 0, double param2 = 0);

}  // namespace selvane
