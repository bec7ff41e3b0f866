#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "input/CInputBase.h"

namespace selvane {

// Roles (advance, cancel, hide, backlog, auto mode, skip ...) bound to sets of
// input codes, plus two maps that bind a role to the wheel notches. Saved
// games hold the binding map only; the wheel maps stay as the defaults or the
// keyconfig tags of the running session set them.
class CKeyConfig {
public:
    static constexpr int kRoleAdvance = 0;
    static constexpr int kRoleControlSkip = 14;
    static constexpr int kRoleCount = 17;

    using Bindings = std::map<int, std::set<int>>;

    explicit CKeyConfig(CInputBase& input);
    virtual ~CKeyConfig() = default;

    // The default bindings of roles 0-16.
    void setDefaults();
    // 136 binds the role to the wheel-up notch, 137 to wheel-down, any other
    // code joins the role's set.
    void bind(int role, int code);
    // Removes the role's codes and both wheel bindings.
    void unbindRole(int role);

    // The role fired this frame: a bound wheel notch or any bound code decided.
    bool isRoleDecided(int role);
    // isRoleDecided as the runner checks it: a role bound to Enter does not
    // fire while Alt is down with Enter pushed, because Alt+Enter toggles
    // full screen.
    bool isRoleTriggered(int role);
    // Any bound code (or wheel notch) down, for roles held rather than
    // clicked (control skip).
    bool isRoleDown(int role);

    const Bindings& bindings() const { return m_bindings; }
    void setBindings(Bindings bindings) { m_bindings = std::move(bindings); }
    bool isBoundToWheelUp(int role) const { return m_wheelUp.count(role) && m_wheelUp.at(role); }
    bool isBoundToWheelDown(int role) const { return m_wheelDown.count(role) && m_wheelDown.at(role); }

private:
    bool isAltEnter(int role);
    // A bound wheel notch or code for which the query answers true.
    bool anyBoundCode(int role, bool (CInputBase::*query)(int));

    CInputBase& m_input;
    Bindings m_bindings;
    std::map<int, bool> m_wheelUp;
    std::map<int, bool> m_wheelDown;
};

// The keyconfig tag: every binding of `role` is removed, then each
// comma-separated code of `keys` is bound (blank entries are skipped; a code
// outside 0-319 is kept but can never fire). Returns true on failure with
// the script error in `error`: a missing role.
bool applyKeyConfigTag(CKeyConfig& config, const std::string* role, const std::string* keys, std::string& error);

}  // namespace selvane
