/*
 * Builds start-up failure output. reportStartupError writes the text to standard error and also
 * passes it to showMessageBox. bootDiagnosticText gathers the main pack path, which numbered
 * patches open, and three paths read from CDynamicVariables into one UTF-8 message. That store has
 * to be filled before the diagnostic means anything.
 */
#include "app/StartupErrors.h"

#include <cstdio>

#include "config/CDynamicVariables.h"
#include "files/File.h"
#include "files/CharacterSet.h"
#include "files/MainPackPath.h"
#include "platform/MessageBox.h"

namespace selvane {

namespace {

bool canOpen(const std::string& name) {
    CFile file;
    // A false return from CFile::open is taken as success here, following the true-on-failure
    // convention.
    return !file.open(name);
}

}  // namespace

void reportStartupError(std::string_view text) {
    // The %.*s form prints string_views, which need not be null-terminated, using their explicit
    // lengths.
    std::fprintf(stderr, "selvane: %.*s: %.*s\n", static_cast<int>(kStartupErrorCaption.size()),
                 kStartupErrorCaption.data(), static_cast<int>(text.size()), text.data());
    showMessageBox(kStartupErrorCaption, text, MessageBoxIcon::Error);
}

std::string bootDiagnosticText() {
    const TextEncoding encoding = textEncoding();
    const CDynamicVariables& store = CDynamicVariables::instance();
    const std::string pack = mainPackPath();

    std::string text = "起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: ";
    text += engineToUtf8(pack, encoding);
    text += canOpen(pack) ? " <OK>" : " <NG>";
    text += "\nパッチファイル状況: ";
    // This probes all 1000 suffixes from ".000" to ".999". For a pack "data.pak", an openable
    // "data.pak.007" adds "7 " to the list.
    for (int n = 0; n <= 999; ++n) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%03d", n);
        if (canOpen(pack + suffix)) text += std::to_string(n) + " ";
    }
    text += "\nホームディレクトリ: " + engineToUtf8(store.getString("GameDataPath"), encoding);
    text += "\nセーブディレクトリ: " + engineToUtf8(store.getString("SaveDataPath"), encoding);
    text += "\n起動スクリプトパス: " + engineToUtf8(store.getString("ini.Boot"), encoding);
    text += "\n";
    return text;
}

}  // namespace selvane
