#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "display/CSelvaneLayer.h"

namespace selvane::tagattr {

// Attribute readers for the display tags: numbers read like C atoi/atof, an
// absent attribute reads as "".
inline const std::string* find(const LayerAttributes& a, std::string_view name) {
    const auto it = a.find(name);
    return it == a.end() ? nullptr : &it->second;
}
inline std::string text(const LayerAttributes& a, std::string_view name) {
    const std::string* v = find(a, name);
    return v ? *v : std::string();
}
inline int integer(const LayerAttributes& a, std::string_view name) {
    const std::string* v = find(a, name);
    return v ? std::atoi(v->c_str()) : 0;
}
inline double real(const LayerAttributes& a, std::string_view name) {
    const std::string* v = find(a, name);
    return v ? std::atof(v->c_str()) : 0.0;
}
// A switch is on when present and not "0".
inline bool isOn(const LayerAttributes& a, std::string_view name) {
    const std::string* v = find(a, name);
    return v && *v != "0";
}

}  // namespace selvane::tagattr
