#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "files/FileFactory.h"
#include "files/TextEncoding.h"

namespace selvane {

// The actions of the scenario tag `file`; the tag table reads the attributes
// and reports the messages through the runner.

enum class FileCopyResult {
    Copied,
    SourceNotFound,         // "ファイルが見つかりません。"
    DestinationNotCreated,  // "書き込み先ファイルが作成できません。"
    CopyFailed,             // reading, writing or closing failed part way
};

// command="copy": opens `source` through a file made by `factory` (the
// game-data factory, so archives and patches are searched and scrambled
// entries arrive descrambled), creates `destination` with its folders and
// copies everything in 1 MiB chunks. Names are in `encoding`.
FileCopyResult fileTagCopy(CFileFactory& factory, std::string_view source, std::string_view destination,
                           TextEncoding encoding);

// The script error for a result, in `encoding`; "" for Copied.
std::string fileTagMessage(FileCopyResult result, TextEncoding encoding);

// command="delete": a file that is not there is not an error. True when an
// existing file could not be removed.
bool fileTagDelete(std::string_view target, TextEncoding encoding);

// command="clear_cache": runs the hook the archive reader registers to empty
// its index and missing-name caches, and forgets the cached folder listings
// of the name lookup (files may have been added to the game folder).
void fileTagClearCache();
void setClearCacheHook(std::function<void()> hook);

}  // namespace selvane
