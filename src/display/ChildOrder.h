#pragma once

#include <string_view>

namespace selvane {

// The drawing order of sibling ids. Ids made only of decimal digits with an
// optional leading "-" (the empty id included) are numbers and come first,
// ordered by value: "2" before "10", "-5" before "3", and "1" and "01" are
// the same id. Every other id follows, ordered bytewise as unsigned
// characters with the shorter id first on a tie.
//
// The older rule compared two numbers by value but a number and a word by
// bytes, which is not an ordering at all ("9" < "10" < "1a" < "9"): an
// ordered map built on it loses entries. Numbers are compared digit by digit,
// so ids of any length are ordered without overflow.
struct ChildOrder {
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};

bool isNumericId(std::string_view id);

}  // namespace selvane
