/*
 * Resolves names starting with ':' through the script path aliases before opening them as ordinary
 * pack files; other names pass straight through.
 */
#include "files/CSelvanePackFile.h"

#include <algorithm>

#include "files/MagicPath.h"
#include "files/TextEncoding.h"

namespace selvane {

std::shared_ptr<CFile> CSelvanePackFile::clone(bool copyState) const {
    auto copy = std::make_shared<CSelvanePackFile>();
    copyPackStateInto(*copy, copyState);
    return copy;
}

bool CSelvanePackFile::open(std::string_view name) {
    if (name.empty() || name[0] != ':') return CPackFile::open(name);
    if (name.size() >= 2 && name[1] == '/') {
        close();
        return true;
    }
    const TextEncoding encoding = getEncoding();
    // The alias runs to the first backslash or slash after the colon; when neither is found, both
    // searches give npos, and min keeps it.
    const std::size_t end = std::min(findCharacter(name, '\\', encoding, 1), findCharacter(name, '/', encoding, 1));
    const std::string_view alias = name.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    const auto base = alias.empty() ? std::nullopt : getMagicPath(alias);
    if (!base) {
        close();
        return true;
    }
    std::string target = *base;
    // The rest keeps its separator: alias bg with base data\bg turns :bg\sky.png into
    // data\bg\sky.png.
    if (end != std::string_view::npos) target += name.substr(end);
    return CPackFile::open(target);
}

std::shared_ptr<CFile> CSelvanePackFileFactory::create() { return std::make_shared<CSelvanePackFile>(); }

}  // namespace selvane
