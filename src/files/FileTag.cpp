#include "files/FileTag.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "files/CharacterSet.h"
#include "files/FileSystem.h"
#include "files/NativePath.h"

namespace selvane {

namespace {

constexpr std::size_t kChunkSize = 1048576;

std::mutex g_hookMutex;
std::function<void()> g_clearCacheHook;

}  // namespace

FileCopyResult fileTagCopy(CFileFactory& factory, std::string_view source, std::string_view destination,
                           TextEncoding encoding) {
    const std::shared_ptr<CFile> input = factory.create();
    input->setEncoding(encoding);
    if (input->open(source)) return FileCopyResult::SourceNotFound;
    // Creating the destination truncates it: when it is the file being read
    // (the same name, or the archive the entry lives in) that would destroy
    // the source, so it is refused instead.
    if (input->readsFrom(nativePath(destination, encoding, defaultBaseDirectory()))) {
        return FileCopyResult::DestinationNotCreated;
    }

    FILE* output = nullptr;
    if (createFileWithDirectories(destination, &output, encoding)) return FileCopyResult::DestinationNotCreated;

    // A full disk or a failed read must not pass for a finished copy: every
    // short write, an unfinished read and the final flush are checked.
    const std::int64_t expected = input->getSize();
    std::vector<char> buffer(kChunkSize);
    std::int64_t copied = 0;
    bool failed = false;
    while (!failed) {
        const std::size_t got = input->read(buffer.data(), buffer.size());
        if (got == 0) break;
        failed = std::fwrite(buffer.data(), 1, got, output) != got;
        copied += static_cast<std::int64_t>(got);
    }
    if (expected >= 0 && copied != expected) failed = true;
    if (std::fclose(output) != 0) failed = true;
    input->close();
    return failed ? FileCopyResult::CopyFailed : FileCopyResult::Copied;
}

std::string fileTagMessage(FileCopyResult result, TextEncoding encoding) {
    switch (result) {
    case FileCopyResult::Copied: return {};
    case FileCopyResult::SourceNotFound: return utf8ToEngine("ファイルが見つかりません。", encoding);
    case FileCopyResult::DestinationNotCreated: return utf8ToEngine("書き込み先ファイルが作成できません。", encoding);
    case FileCopyResult::CopyFailed: return utf8ToEngine("ファイルのコピーに失敗しました。", encoding);
    }
    return {};
}

bool fileTagDelete(std::string_view target, TextEncoding encoding) {
    if (!deleteFile(target, encoding)) return false;
    return errno != ENOENT;
}

void fileTagClearCache() {
    invalidateNameCache();
    std::function<void()> hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_clearCacheHook;
    }
    if (hook) hook();
}

void setClearCacheHook(std::function<void()> hook) {
    std::lock_guard lock(g_hookMutex);
    g_clearCacheHook = std::move(hook);
}

}  // namespace selvane
