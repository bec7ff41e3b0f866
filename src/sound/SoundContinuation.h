#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/File.h"
#include "sound/ISound.h"

namespace selvane {

// "bgm\theme_a.ogg" → "bgm\theme_b.ogg": the continuation of an intro part.
// Only a folder-plus-base that ends in "_a" (case-sensitive) has one.
std::optional<std::string> continuationName(std::string_view name);

// Opens the continuation of `file` with a clone of it (so it comes from the
// same archive) as a source of type T; null when there is none or it does
// not parse, which never makes the first part fail.
template <class T> std::shared_ptr<ISound> openContinuation(const CFile& file) {
    const std::optional<std::string> name = continuationName(file.getName());
    if (!name) return nullptr;
    std::shared_ptr<CFile> clone = file.clone(false);
    if (!clone || clone->open(*name)) return nullptr;
    auto part = std::make_shared<T>();
    if (part->open(std::move(clone))) return nullptr;
    return part;
}

}  // namespace selvane
