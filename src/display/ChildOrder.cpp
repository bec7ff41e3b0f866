#include "display/ChildOrder.h"

namespace selvane {
namespace {

struct Number {
    bool negative;
    std::string_view digits;  // without leading zeros
};

Number parse(std::string_view id) {
    Number n{false, id};
    if (!n.digits.empty() && n.digits.front() == '-') {
        n.negative = true;
        n.digits.remove_prefix(1);
    }
    while (!n.digits.empty() && n.digits.front() == '0') n.digits.remove_prefix(1);
    if (n.digits.empty()) n.negative = false;  // "-0", "-", "" and "0" are all zero
    return n;
}

// Compares magnitudes given as digit strings without leading zeros.
int compareMagnitude(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

bool numberLess(std::string_view a, std::string_view b) {
    const Number x = parse(a), y = parse(b);
    if (x.negative != y.negative) return x.negative;
    const int c = compareMagnitude(x.digits, y.digits);
    return x.negative ? c > 0 : c < 0;
}

}  // namespace

bool isNumericId(std::string_view id) {
    if (!id.empty() && id.front() == '-') id.remove_prefix(1);
    for (char c : id)
        if (c < '0' || c > '9') return false;
    return true;
}

bool ChildOrder::operator()(std::string_view a, std::string_view b) const {
    const bool na = isNumericId(a), nb = isNumericId(b);
    if (na && nb) return numberLess(a, b);
    if (na != nb) return na;
    // std::char_traits<char> compares as unsigned char, shorter first on a tie.
    return a.compare(b) < 0;
}

}  // namespace selvane
