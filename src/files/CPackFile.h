#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/File.h"
#include "files/PackIndex.h"

namespace selvane {

// A game-data file: a loose file when one exists (found ignoring case),
// otherwise an entry of the main archive merged with its patches, otherwise
// an entry of a nested archive (the folder prefix "bg" of "bg\sky.png"
// served by bg.pfs or an already loaded archive of that name). The entry
// reads like a file of its own, descrambled when its archive says so.
//
// Archive indexes are loaded once and shared process-wide (guarded by one
// lock, as loader threads open files too); names found nowhere are
// remembered. `clearCaches` (the `file` tag's "clear_cache") forgets both.
class CPackFile : public CFile {
public:
    using CFileInfo = PackFileInfo;

    CPackFile();
    ~CPackFile() override;

    std::shared_ptr<CFile> clone(bool copyState) const override;

    // False on success; the requested name becomes the file's name.
    bool open(std::string_view name) override;
    // At most min(n, size - tell()) bytes.
    std::size_t read(void* buffer, std::size_t length) override;
    // 0 on success; -1 when closed or when the target lies outside the
    // entry (the position then stays where it was).
    int seek(std::int64_t offset, int whence) override;
    // Position inside the entry; -1 when closed.
    std::int64_t tell() override;
    // The entry's size; -1 when closed.
    std::int64_t getSize() override;
    int close() override;

    // The archive the entry's bytes come from ("" for a loose file).
    virtual std::string getArchiveName() const;
    // Every entry name of the archive (with its patches); false on success.
    virtual bool listEntries(std::string_view archivePath, std::vector<std::string>& names);
    // Raw reads skip the descrambling.
    virtual void setRaw(bool raw);
    // The archive's index, loaded on first use; patches are merged unless
    // `isPatch`. Null when the file is no readable archive.
    virtual std::shared_ptr<const PackIndex> loadIndex(std::string_view archivePath, bool isPatch);
    virtual std::shared_ptr<const PackIndex> getIndex(std::string_view archivePath);

    // Empties the index registry and the missing-name cache; open files keep
    // the indexes they hold.
    static void clearCaches();

protected:
    const CFileInfo& entry() const { return m_entry; }
    // clone's work for this class and derived ones.
    void copyPackStateInto(CPackFile& target, bool copyState) const;

private:
    bool openLoose(const std::string& name, std::string_view requested);
    bool openEntry(const std::shared_ptr<const PackIndex>& index, const PackIndex::Entry& entry,
                   std::string_view requested);
    bool openInArchives(const std::string& name, std::string_view requested);
    bool openNested(const std::string& name, std::string_view requested, bool load);
    std::shared_ptr<const PackIndex> loadIndexLocked(std::string_view archivePath, bool isPatch);
    std::string registryKey(std::string_view archivePath) const;

    CFileInfo m_entry;
    std::shared_ptr<const PackIndex> m_holder;  // descrambles the entry; null for a loose file
    bool m_raw = false;
};

}  // namespace selvane
