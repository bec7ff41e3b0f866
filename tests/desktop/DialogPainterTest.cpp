// The dialog's picture: its parts stand where its layout puts them. The
// picture was checked by eye once (SELVANE_DIALOG_PNG=path writes it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "desktop/CDialog.h"
#include "desktop/CDialogPainter.h"
#include "render/CPng.h"
#include "render/CSurface.h"

namespace selvane {
namespace {

TEST(DialogPainter, TitleTextBoxButtonsAndTextStandWhereTheLayoutPutsThem) {
    CDialogPainter painter;
    CDialog dialog;
    ASSERT_FALSE(dialog.show("終了の確認", "ゲームを終了しますか？\nQuit the game?", true, false, nullptr, 0, 800, 600,
                             [&](std::string_view line) { return painter.measure(line); }));
    CSurface picture;
    ASSERT_FALSE(painter.paint(dialog, picture));
    if (const char* path = std::getenv("SELVANE_DIALOG_PNG")) {
        std::vector<std::uint8_t> png;
        ASSERT_FALSE(CPng::save(picture, png, 6));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    EXPECT_EQ(picture.getWidth(), dialog.frame().width);
    EXPECT_EQ(picture.getHeight(), dialog.frame().height);
    const int top = CDialog::kTitleHeight;
    EXPECT_EQ(picture.getPixel(2, 2), 0xFF2B579Au);                      // title bar
    EXPECT_EQ(picture.getPixel(4, top + 4), 0xFFF0F0F0u);                // dialog face
    const CDialog::Rect& box = dialog.textBox();
    EXPECT_EQ(picture.getPixel(box.x + box.width - 4, top + box.y + box.height - 4), 0xFFFFFFFFu);  // text box
    const CDialog::Rect& ok = dialog.okButton();
    EXPECT_EQ(picture.getPixel(ok.x, top + ok.y), 0xFF0078D7u);  // the focused OK button's outline
    const CDialog::Rect& cancel = dialog.cancelButton();
    EXPECT_EQ(picture.getPixel(cancel.x, top + cancel.y), 0xFFADADADu);
    // The message is written: dark pixels on the first line of the box.
    int dark = 0;
    for (int y = top + box.y; y < top + box.y + CDialog::kLineHeight; ++y)
        for (int x = box.x; x < box.x + box.width; ++x)
            if ((picture.getPixel(x, y) & 0xFF) < 0x80) ++dark;
    EXPECT_GT(dark, 20);
}

TEST(DialogPainter, TheCompositionIsUnderlinedAfterTheTextAndGoesWithItsCommit) {
    CDialogPainter painter;
    CDialog dialog;
    ASSERT_FALSE(dialog.show("Name", "ab", false, true, nullptr, 0, 800, 600, nullptr));
    const int top = CDialog::kTitleHeight;
    const CDialog::Rect& box = dialog.textBox();
    const int textY = top + box.y + std::max(0, (box.height - 20) / 2);
    // Dark pixels on the underline's row, right of the committed text.
    auto underlined = [&] {
        CSurface picture;
        EXPECT_FALSE(painter.paint(dialog, picture));
        const int from = box.x + 3 + painter.measure(dialog.text()) + 1;
        int dark = 0;
        for (int x = from; x < from + painter.measure("かな") - 2; ++x)
            if ((picture.getPixel(x, textY + 18) & 0xFF) < 0x80) ++dark;
        return dark;
    };
    EXPECT_EQ(underlined(), 0);
    dialog.compose("かな");
    EXPECT_EQ(underlined(), painter.measure("かな") - 2);
    dialog.typeText("かな");
    EXPECT_EQ(underlined(), 0);
}

}  // namespace
}  // namespace selvane
