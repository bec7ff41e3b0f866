#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace selvane {

class CDialog;
class CSystemFont;
class ISurface;

// Draws a CDialog into a surface of its frame's size, in the colours of a
// plain desktop dialog: a title bar, the grey client area, the white text
// box, the buttons with the focused one outlined and the pressed one shaded.
// Text comes from an installed UI face; without one the dialog still shows
// its boxes and answers.
class CDialogPainter {
public:
    CDialogPainter();
    ~CDialogPainter();
    CDialogPainter(const CDialogPainter&) = delete;
    CDialogPainter& operator=(const CDialogPainter&) = delete;

    // Width in pixels of a UTF-8 line.
    int measure(std::string_view line);
    // Creates `surface` (format 2) at the dialog's frame size and draws it.
    // True on failure.
    bool paint(const CDialog& dialog, ISurface& surface);

private:
    void drawText(ISurface& surface, int x, int y, std::string_view line, std::uint32_t colour, int clipLeft,
                  int clipTop, int clipRight, int clipBottom);

    std::unique_ptr<CSystemFont> m_font;
    bool m_hasFont = false;
};

}  // namespace selvane
