#pragma once

#include <string>

namespace selvane {

class CKeyConfig;

// What entering and leaving the avoid state does to the rest of the engine:
// a layer with the avoid image over the whole display, the sound managers
// paused, s.status.avoid set (and the reverse).
class IAvoidActions {
public:
    virtual ~IAvoidActions() = default;
    virtual void enterAvoid(const std::string& image) = 0;
    virtual void leaveAvoid() = 0;
};

// The avoid ("boss key") state: role 15 enters it, role 16 leaves it, both
// only while an avoid image is set.
class CAvoidState {
public:
    static constexpr int kRoleEnter = 15;
    static constexpr int kRoleLeave = 16;

    // The avoid tag: `file` sets the image (empty disables the roles; an
    // active avoid state is left), `windowbutton` is kept for the window's
    // button handling.
    void applyTag(const std::string* file, const std::string* windowButton, IAvoidActions& actions);

    // Once per frame, after the input update.
    void update(CKeyConfig& keys, IAvoidActions& actions);

    bool isActive() const { return m_active; }
    const std::string& getImage() const { return m_image; }
    int getWindowButton() const { return m_windowButton; }

private:
    std::string m_image;
    int m_windowButton = 0;
    bool m_active = false;
};

}  // namespace selvane
