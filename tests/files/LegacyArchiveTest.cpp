#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "PackFixtures.h"
#include "ProcessStateGuard.h"
#include "files/NativePath.h"
#include "files/PackIndex.h"

// Archives of versions 1 and 2 written byte by byte, independently of the
// engine's archive and serializer writers, the way older tools made them: a
// plain index block in the legacy layout, whose root table sits at the start
// of the block and whose nested records each follow a 4-byte length.
namespace selvane {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

std::string u32(std::uint32_t v) {
    std::string out;
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<char>(v >> s));
    return out;
}

std::string str(const std::string& s) { return u32(static_cast<std::uint32_t>(s.size())) + s; }

// An empty legacy table: data starts right after its 8 bytes.
const std::string kEmptyTable = u32(8) + u32(0);

// Builds "pf" + digit + L + index + data; `record` gives one entry's index
// bytes from its name, absolute offset and size.
template <class Record>
std::string handMadeArchive(char version, const Files& files, Record record) {
    // The index length does not depend on the offsets' values, so measure it
    // with zero offsets first.
    std::string index = kEmptyTable + u32(static_cast<std::uint32_t>(files.size()));
    for (const auto& [name, bytes] : files) index += record(name, 0, 0);
    std::uint32_t offset = static_cast<std::uint32_t>(7 + index.size());
    index = kEmptyTable + u32(static_cast<std::uint32_t>(files.size()));
    std::string data;
    for (const auto& [name, bytes] : files) {
        index += record(name, offset, static_cast<std::uint32_t>(bytes.size()));
        data += bytes;
        offset += static_cast<std::uint32_t>(bytes.size());
    }
    return std::string("pf") + version + u32(static_cast<std::uint32_t>(index.size())) + index + data;
}

std::string version1(const Files& files) {
    return handMadeArchive('1', files, [](const std::string& name, std::uint32_t offset, std::uint32_t size) {
        return str(name) + u32(offset) + u32(size);
    });
}

// Version 2: each entry's directory record (archive path, offset, size) is a
// container element in its own nested record.
// Readers ignore the archive path; older tools stored where they wrote.
std::string version2(const Files& files, const std::string& archivePath = "C:\\old\\root.pfs") {
    return handMadeArchive('2', files, [&](const std::string& name, std::uint32_t offset, std::uint32_t size) {
        const std::string record = kEmptyTable + str(archivePath) + u32(offset) + u32(size);
        return str(name) + u32(static_cast<std::uint32_t>(record.size())) + record;
    });
}

class LegacyArchiveTest : public ::testing::Test {
protected:
    LegacyArchiveTest() {
        setTextEncoding(TextEncoding::Utf8);
        setDefaultBaseDirectory(dir.str());
    }
    test::ProcessStateGuard process;
    test::PackStateGuard packs;
    test::TempDir dir;
};

const Files kFiles = {
    {"system.ini", "[WINDOWS]\nTITLE=old\n"},
    {"scenario\\main.svt", "*start\nHello@\n"},
    {"empty.dat", ""},
};

TEST_F(LegacyArchiveTest, HandMadeArchivesOfVersionsOneAndTwoAreRead) {
    for (const auto& [name, bytes] : {std::pair{"v1.pfs", version1(kFiles)}, std::pair{"v2.pfs", version2(kFiles)}}) {
        SCOPED_TRACE(name);
        CPackFile::clearCaches();
        dir.write(name, bytes);
        setMainPackPath(name);
        for (const auto& [entry, content] : kFiles) EXPECT_EQ(test::readGameFile(entry), content) << entry;
        CPackFile file;
        std::vector<std::string> names;
        ASSERT_FALSE(file.listEntries(name, names));
        EXPECT_EQ(names.size(), kFiles.size());
    }
}

// Our own writer must produce what older tools produced, byte for byte.
TEST_F(LegacyArchiveTest, OurWriterMatchesTheHandMadeLayout) {
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        const std::string name = "ours" + std::to_string(version) + ".pfs";
        test::writeArchive(dir, name, version, kFiles);
        // Our writer stores an empty archive path in the directory records.
        const std::string expected = version == 1 ? version1(kFiles) : version2(kFiles, "");
        EXPECT_EQ(dir.read(name), expected);
    }
}

}  // namespace
}  // namespace selvane
