/*
 * Reads whole game files through a file factory under a size cap and hands scenario text to the
 * parser, trying the plain name first and then the name with ".svt". readGameFile and loadScenario
 * report failure as true, loadTagIni as nullptr.
 */
#include "script/ScenarioSource.h"

namespace selvane {

bool readGameFile(CFileFactory& factory, std::string_view name, std::string& content) {
    const std::shared_ptr<CFile> file = factory.create();
    // On a failed create or open, content is left untouched.
    if (!file || file->open(name)) return true;
    content.clear();
    // Read to the end instead of trusting a size field: archive entries and
    // growing files both end where the reads end.
    char buffer[65536];
    while (true) {
        const std::size_t count = file->read(buffer, sizeof buffer);
        if (count == 0) break;
        // Checked before appending, so content never grows past the cap and is emptied when it
        // would.
        if (content.size() + count > kMaximumScenarioSize) {
            content.clear();
            return true;
        }
        content.append(buffer, count);
    }
    return false;
}

std::shared_ptr<const CIni> loadTagIni(CFileFactory& factory, TextEncoding encoding) {
    std::string text;
    if (readGameFile(factory, "tag.ini", text)) return nullptr;
    auto ini = std::make_shared<CIni>(encoding);
    ini->parse(text);
    return ini;
}

bool loadScenario(CFileFactory& factory, std::string_view name, CSelvaneParser& parser, std::string* openedName) {
    std::string content;
    std::string opened(name);
    if (readGameFile(factory, opened, content)) {
        opened += ".svt";
        // openedName is written only on success, after parsing.
        if (readGameFile(factory, opened, content)) return true;
    }
    parser.parse(content);
    if (openedName) *openedName = std::move(opened);
    return false;
}

}  // namespace selvane
