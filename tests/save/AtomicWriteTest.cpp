/*
 * Tests writeFileAtomically, which replaces a file through a temporary and an ISaveFileSystem. It
 * also covers CSaveWriter's queued writes, removal of stale temporaries, and whether a save
 * survives its writer being killed. FailingFileSystem forwards to posixSaveFileSystem but fails
 * one chosen step with a chosen errno. Each such failure must leave the old file whole, no
 * leftover temporary, and an error message naming the errno. True from writeFileAtomically or
 * decodeSaveFile means failure.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "save/CSaveWriter.h"
#include "save/CSerializer.h"
#include "save/SaveContainer.h"
#include "save/SaveFileSystem.h"
#include "support/TempDir.h"

namespace selvane::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::size_t filesIn(const std::filesystem::path& folder) {
    std::size_t count = 0;
    // Counts every entry, hidden temporaries included, so a leftover temporary shows as a second
    // file.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

// The real file system with one step failing the way a full or broken disk
// makes it fail.
class FailingFileSystem final : public ISaveFileSystem {
public:
    enum Step { None, Create, Write, ShortWriteThenFail, Fsync, Close, Rename };
    FailingFileSystem(Step step, int error) : m_step(step), m_error(error) {}

    int create(const std::string& path) override { return fail(Create) ? -1 : real().create(path); }
    ssize_t write(int fd, const void* data, std::size_t size) override {
        // The first write passes only half of the bytes and later writes fail, so the writer meets
        // a short write before the error.
        if (m_step == ShortWriteThenFail && !m_wroteOnce) {
            m_wroteOnce = true;
            return real().write(fd, data, size / 2);
        }
        // ShortWriteThenFail fails every write after the first.
        if (fail(Write) || fail(ShortWriteThenFail)) return -1;
        return real().write(fd, data, size);
    }
    int fsync(int fd) override { return fail(Fsync) ? -1 : real().fsync(fd); }
    int close(int fd) override {
        // The real close runs first, so the descriptor is closed even when failure is reported.
        const int result = real().close(fd);
        return fail(Close) ? -1 : result;
    }
    int rename(const std::string& from, const std::string& to) override {
        return fail(Rename) ? -1 : real().rename(from, to);
    }
    // unlink and syncFolder never fail, so the writer can always remove its temporary and the test
    // can check that it did.
    int unlink(const std::string& path) override { return real().unlink(path); }
    int syncFolder(const std::string& folder) override { return real().syncFolder(folder); }

private:
    static ISaveFileSystem& real() { return posixSaveFileSystem(); }
    bool fail(Step step) {
        if (m_step != step) return false;
        // Sets errno so the writer's message can include strerror of the chosen error.
        errno = m_error;
        return true;
    }
    Step m_step;
    int m_error;
    bool m_wroteOnce = false;
};

TEST(AtomicWrite, AFailingStepLeavesTheOldFileWholeAndNoTemporaryBehind) {
    const struct {
        FailingFileSystem::Step step;
        int error;
    } cases[] = {
        {FailingFileSystem::Create, ENOSPC}, {FailingFileSystem::Write, ENOSPC},
        {FailingFileSystem::ShortWriteThenFail, ENOSPC}, {FailingFileSystem::Write, EIO},
        {FailingFileSystem::Fsync, EIO},     {FailingFileSystem::Fsync, ENOSPC},
        {FailingFileSystem::Close, EIO},     {FailingFileSystem::Rename, EIO},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("save01.dat", "old save");
        FailingFileSystem files(c.step, c.error);
        std::string error;
        // 100000 bytes make the writes large; every case must report failure.
        EXPECT_TRUE(writeFileAtomically(files, (dir.path() / "save01.dat").string(), Bytes(100000, 'n'), error))
            << int(c.step);
        // The error text has to name the injected errno.
        EXPECT_NE(error.find(std::strerror(c.error)), std::string::npos) << error;
        EXPECT_EQ(dir.read("save01.dat"), "old save") << int(c.step);
        // One file means the temporary was removed, even when only the rename failed.
        EXPECT_EQ(filesIn(dir.path()), 1u) << int(c.step);
    }
}

TEST(AtomicWrite, ReplacesTheFileAndCreatesMissingFolders) {
    TempDir dir;
    dir.write("slot/a.dat", "old");
    std::string error;
    // Replacing an existing file and writing into folders that do not yet exist both succeed.
    ASSERT_FALSE(writeFileAtomically(posixSaveFileSystem(), (dir.path() / "slot/a.dat").string(), bytesOf("new"), error));
    EXPECT_EQ(dir.read("slot/a.dat"), "new");
    ASSERT_FALSE(writeFileAtomically(posixSaveFileSystem(), (dir.path() / "deep/er/b.dat").string(), bytesOf("b"), error));
    EXPECT_EQ(dir.read("deep/er/b.dat"), "b");
    // Only a.dat remains in slot: no temporary is left behind.
    EXPECT_EQ(filesIn(dir.path() / "slot"), 1u);
}

TEST(AtomicWrite, WriterThreadKeepsTheOrderOfWritesAndDrains) {
    TempDir dir;
    const std::string target = (dir.path() / "order.dat").string();
    {
        CSaveWriter writer;
        // Fifty writes of "0" to "49" go to one file, so "49" is last only if they run in the
        // order posted.
        for (int i = 0; i < 50; ++i) {
            writer.post([target, i] {
                std::string error;
                writeFileAtomically(posixSaveFileSystem(), target, bytesOf(std::to_string(i)), error);
            });
        }
        // drain returns once every queued write has run.
        writer.drain();
        EXPECT_EQ(dir.read("order.dat"), "49");
        writer.post([target] {
            std::string error;
            writeFileAtomically(posixSaveFileSystem(), target, bytesOf("last"), error);
        });
    }  // the destructor writes what is still queued
    EXPECT_EQ(dir.read("order.dat"), "last");
}

TEST(AtomicWrite, TemporariesOfDeadWritersAreRemovedAndLiveOnesKept) {
    TempDir dir;
    // A child that has exited and been reaped: its pid names no process.
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    // Temporaries are named after the hidden target, a process id and a counter; this one belongs
    // to the dead child, the next to this live process.
    const std::string deadName = ".slot.dat." + std::to_string(dead) + ".0.tmp";
    const std::string liveName = ".slot.dat." + std::to_string(getpid()) + ".3.tmp";
    dir.write(deadName, "half");
    dir.write(liveName, "writing");
    dir.write("slot.dat", "save");
    dir.write(".hidden.tmp", "not ours");
    // Only temporaries whose process no longer runs are removed; the save and a ".tmp" name
    // outside the pattern stay.
    removeStaleTemporaries(dir.str());
    EXPECT_FALSE(dir.exists(deadName));
    EXPECT_TRUE(dir.exists(liveName));
    EXPECT_TRUE(dir.exists("slot.dat"));
    EXPECT_TRUE(dir.exists(".hidden.tmp"));
}

Bytes saveFileOf(const std::string& text) {
    CSerializer out;
    out.put(1, text);
    // 30000 more bytes make each write long, so a kill is likely to land in the middle of one.
    out.put(2, std::string(30000, text[0]));
    return encodeSaveFile(SaveKind::Game, out.finish());
}

// A process killed at any moment of a write, again and again, leaves either
// the old or the new save, and both read back whole.
TEST(AtomicWrite, ChildKilledWhileSavingInALoopLeavesALoadableSave) {
    TempDir dir;
    const std::string target = (dir.path() / "autosave.dat").string();
    const Bytes first = saveFileOf("first"), second = saveFileOf("second");
    std::string error;
    ASSERT_FALSE(writeFileAtomically(posixSaveFileSystem(), target, first, error));
    // A fixed seed makes the kill delays, 0 to 4000 µs, the same on every run.
    std::mt19937 random(20);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child writes forever, alternating the two saves, and leaves only when killed, so
            // it never returns into the test framework.
            for (unsigned i = 0;; ++i) {
                std::string ignored;
                writeFileAtomically(posixSaveFileSystem(), target, i % 2 ? first : second, ignored);
            }
        }
        usleep(useconds_t(std::uniform_int_distribution<int>(0, 4000)(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string bytes = readFile(target);
        SaveFile file;
        // Whatever moment the kill came, the file must decode whole.
        ASSERT_FALSE(decodeSaveFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), file, error))
            << "round " << round << ": " << error;
        CSerializer in(file.stream);
        std::string text;
        in.get(1, text);
        EXPECT_TRUE(text == "first" || text == "second") << text;
    }
    // Temporaries of killed writers may stay, hidden; the save is the only
    // visible file.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        // Leftover temporaries start with '.', so the dot check lets them through.
        EXPECT_TRUE(name == "autosave.dat" || name.front() == '.') << name;
    }
}

}  // namespace
}  // namespace selvane::test
