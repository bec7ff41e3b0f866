/*
 * Matches an attribute name against a fixed lowercase list, ignoring case on the name's side only.
 */
#include "script/SecretAttributes.h"

#include <algorithm>
#include <cctype>

namespace selvane {

bool isSecretAttribute(std::string_view name) {
    static constexpr std::string_view kSecretNames[] = {"pass", "password", "passwd"};
    return std::any_of(std::begin(kSecretNames), std::end(kSecretNames), [name](std::string_view secret) {
        // Lengths must match too, so "PassWord" counts while "passwords" does not.
        return std::equal(name.begin(), name.end(), secret.begin(), secret.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    });
}

}  // namespace selvane
