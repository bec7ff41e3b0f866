/*
 * Binds role numbers to sets of input codes plus per-role flags for the two wheel notches, and
 * answers role queries by running a CInputBase query over each bound code. The wheel codes never
 * enter the sets; bind routes them to the flag maps, and anyBoundCode checks those flags first.
 * applyKeyConfigTag rebinds one role from a comma-separated code list given by a script.
 */
#include "input/CKeyConfig.h"

#include <utility>
#include <vector>

#include "config/Numbers.h"

namespace selvane {

namespace {

// The wheel input codes double as binding codes, so bind can tell them from ordinary codes.
constexpr int kWheelUpBinding = inputcode::kWheelUp;
constexpr int kWheelDownBinding = inputcode::kWheelDown;

// Every key, button and gesture that interrupts a mode (show windows, stop
// auto mode, stop skipping).
const std::vector<int> kAnyInput = {1,   2,   13,  16,  17,  27,  32,  38,  40,  65,
                                                  139, 140, 143, 151, 152, 153, 154, kWheelUpBinding, kWheelDownBinding};

}  // namespace

CKeyConfig::CKeyConfig(CInputBase& input) : m_input(input) { setDefaults(); }

void CKeyConfig::setDefaults() {
    m_bindings.clear();
    m_wheelUp.clear();
    m_wheelDown.clear();
    const std::vector<int> cancel = {2, 27, 139};
    const std::pair<int, std::vector<int>> defaults[] = {
        {0, {1, 13, kWheelDownBinding}},
        {1, cancel},
        {2, cancel},
        {3, {32, 154}},
        {4, kAnyInput},
        {5, {38, 151, kWheelUpBinding}},
        {6, cancel},
        {7, {38, 151, kWheelUpBinding}},
        {8, {40, 153, kWheelDownBinding}},
        {9, {65, 143}},
        {10, kAnyInput},
        {11, {2, 16, 17, 27, 32, 38, 40, 65, 139, 140, 143, 151, 152, 153, 154, kWheelUpBinding}},
        {12, {16, 152}},
        {13, kAnyInput},
        {14, {17, 140}},
        {15, {}},
        {16, {}},
    };
    // Indexing creates an empty set, so roles with no codes (15, 16) still appear in bindings().
    for (const auto& [role, codes] : defaults) {
        m_bindings[role];
        for (const int code : codes) bind(role, code);
    }
}

// Binding a code twice has no further effect: the set ignores duplicates and the flag is already
// true.
void CKeyConfig::bind(int role, int code) {
    if (code == kWheelUpBinding) m_wheelUp[role] = true;
    else if (code == kWheelDownBinding) m_wheelDown[role] = true;
    else m_bindings[role].insert(code);
}

// Sets the flags false rather than erasing them and creates entries for a role not seen before.
void CKeyConfig::unbindRole(int role) {
    m_bindings[role].clear();
    m_wheelUp[role] = false;
    m_wheelDown[role] = false;
}

// Calls through a member pointer so that overrides of the virtual queries apply. Checks stop at
// the first true answer; with isDown a wheel notch is consumed when read, so of two roles bound to
// the same notch only the first one queried in a frame sees it.
bool CKeyConfig::anyBoundCode(int role, bool (CInputBase::*query)(int)) {
    if (isBoundToWheelUp(role) && (m_input.*query)(inputcode::kWheelUp)) return true;
    if (isBoundToWheelDown(role) && (m_input.*query)(inputcode::kWheelDown)) return true;
    const auto found = m_bindings.find(role);
    if (found == m_bindings.end()) return false;
    for (const int code : found->second) {
        if ((m_input.*query)(code)) return true;
    }
    return false;
}

bool CKeyConfig::isRoleDecided(int role) { return anyBoundCode(role, &CInputBase::isDecide); }

// Only roles bound to Return are affected; the Alt check uses kMenu down together with kReturn
// pushed.
bool CKeyConfig::isAltEnter(int role) {
    const auto found = m_bindings.find(role);
    if (found == m_bindings.end() || !found->second.count(inputcode::kReturn)) return false;
    return m_input.isDown(inputcode::kMenu) && m_input.isPush(inputcode::kReturn);
}

bool CKeyConfig::isRoleTriggered(int role) { return !isAltEnter(role) && isRoleDecided(role); }

bool CKeyConfig::isRoleDown(int role) { return !isAltEnter(role) && anyBoundCode(role, &CInputBase::isDown); }

// Returns true only when the role is missing; without keys the role is left with no bindings at
// all.
bool applyKeyConfigTag(CKeyConfig& config, const std::string* role, const std::string* keys, std::string& error) {
    if (!role) {
        error = "roleパラメータが必要です。";
        return true;
    }
    const int roleNumber = atoiClamped(*role);
    config.unbindRole(roleNumber);
    if (!keys) return false;
    std::string_view rest = *keys;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        // The last item has no comma after it, so rest becomes empty and the loop ends.
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        // Empty and blank items are skipped; "13,,32" binds 13 and 32.
        if (item.find_first_not_of(" \t") == std::string_view::npos) continue;
        // Any code is bound; one beyond the devices' codes never fires.
        config.bind(roleNumber, atoiClamped(item));
    }
    return false;
}

}  // namespace selvane
