#pragma once

#include "input/CMultiTouchBase.h"

namespace selvane {

class CInputBase;

// Touch gestures as input codes: one finger is the left button and moves the
// pointer, two and three fingers hold their own codes, a flick or a touch
// hold cancels the pending left click and clicks its own code. The codes go
// to the first input object of the process.
class CSelvaneTouch : public CMultiTouchBase {
public:
    // While a modal dialog is open touches inject nothing.
    void setSuppressed(bool on) { m_suppressed = on; }
    bool isSuppressed() const { return m_suppressed; }

protected:
    void onTouchBegin(int fingers) override;
    void onHold() override;
    void onMove() override;
    void onTouchEnd(int fingers) override;
    void onFlick(int direction, ClientPoint from) override;

private:
    // The input object to inject into, or null while suppressed or gone.
    CInputBase* target() const;

    bool m_suppressed = false;
};

}  // namespace selvane
