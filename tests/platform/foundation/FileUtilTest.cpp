/*
 * Exercises whole-file reads and writes, chunked reads, the streamed AtomicFileWriter and the
 * setting aside of damaged files, on real files in a temporary folder. Write tests usually check
 * two things: the target's contents, and the folder's listing, where a forgotten temporary file
 * would show up. Some tests touch state of the whole process, namely the umask, the bundle setting
 * with the cached Paths, and the file size limit; they put it back or confine it to a child
 * process.
 */
#include "platform/foundation/FileUtil.h"
#include "support/TemporaryFolder.h"

#include "platform/foundation/AtomicFileWriter.h"
#include "platform/foundation/Paths.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <span>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Foundation_FileUtil : public ::testing::Test {
protected:
    // Sorted because a directory iterator gives no fixed order. Names that start with a dot are
    // included, and this is what makes leftover temporary files visible.
    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static mode_t permissions(const fs::path& path)
    {
        // Zeroed first, so a failed stat reads as mode 0, which none of the tests expects.
        struct stat info { };
        ::stat(path.c_str(), &info);
        // Drops the file type bits and keeps the permission bits with setuid, setgid and sticky.
        return info.st_mode & 07777;
    }

    testsupport::TemporaryFolder m_temporary { "quillvale-fileutil" };
    // Must stay declared after m_temporary, since members are initialized in that order and this
    // one reads the other's path.
    const fs::path m_folder = m_temporary.path();
};

} // namespace

TEST_F(Foundation_FileUtil, AtomicWriteReplacesTheFileAndLeavesNoTemporaryBehind)
{
    const fs::path target = m_folder / "save.json";
    // Longer than the second version, so that writing over the old bytes without cutting the file
    // would leave a visible tail.
    ASSERT_TRUE(platform::writeFileAtomically(target, std::string_view("first version, rather long")));
    ASSERT_TRUE(platform::writeFileAtomically(target, std::string_view("second")));

    platform::Expected<std::string> text = platform::readTextFile(target);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "second");
    EXPECT_EQ(listing(), std::vector<std::string> { "save.json" });

    // Zero bytes in the middle and at the end show that the length comes from the span and not
    // from a terminator.
    const std::vector<uint8_t> bytes = { 0, 1, 2, 0xff, 0 };
    ASSERT_TRUE(platform::writeFileAtomically(target, std::span<const uint8_t>(bytes)));
    platform::Expected<std::vector<uint8_t>> read = platform::readFile(target);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, bytes);
}

TEST_F(Foundation_FileUtil, ModeIsOwnerOnlyOrWhatTheUmaskAllows)
{
    // The umask can only be read by setting it, so it is set to 0 and put straight back.
    mode_t mask = ::umask(0);
    ::umask(mask);

    const fs::path secret = m_folder / "secret";
    const fs::path open = m_folder / "open";
    ASSERT_TRUE(platform::writeFileAtomically(secret, std::string_view("s"), platform::FileMode::OwnerOnly));
    ASSERT_TRUE(platform::writeFileAtomically(open, std::string_view("o")));
    EXPECT_EQ(permissions(secret), 0600u);
    // With a umask of 022, for example, this is 0644.
    EXPECT_EQ(permissions(open), 0666u & ~mask);

    // Replacing a world-readable file with an owner-only one tightens it.
    ASSERT_TRUE(platform::writeFileAtomically(open, std::string_view("o2"), platform::FileMode::OwnerOnly));
    // The mode follows the latest write and is not taken over from the file being replaced.
    EXPECT_EQ(permissions(open), 0600u);
}

TEST_F(Foundation_FileUtil, FailuresAreClearErrorsAndCleanUp)
{
    // A folder standing where the file should go: the rename fails, the temporary goes.
    fs::create_directories(m_folder / "taken");
    platform::Expected<void> blocked = platform::writeFileAtomically(m_folder / "taken", std::string_view("x"));
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().domain, "FileErrorDomain");
    EXPECT_NE(blocked.error().code, 0);
    // The error names the path the caller asked for, not the temporary file.
    EXPECT_EQ(blocked.error().userInfo["NSFilePath"].stringValue(), (m_folder / "taken").string());
    EXPECT_EQ(listing(), std::vector<std::string> { "taken" });

    platform::Expected<void> noFolder
        = platform::writeFileAtomically(m_folder / "missing" / "f", std::string_view("x"));
    ASSERT_FALSE(noFolder);
    // A missing parent folder is reported; the write does not create it.
    EXPECT_EQ(noFolder.error().code, ENOENT);

    platform::Expected<std::vector<uint8_t>> missing = platform::readFile(m_folder / "nothing-here");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(platform::isFileNotFound(missing.error()));
    EXPECT_NE(missing.error().localizedDescription().find("nothing-here"), std::string::npos)
        << missing.error().localizedDescription();

    platform::Expected<std::vector<uint8_t>> folder = platform::readFile(m_folder);
    ASSERT_FALSE(folder);
    // A folder has its own code, apart from the EINVAL that pipes and devices give further down,
    // and must not pass for a missing file.
    EXPECT_EQ(folder.error().code, EISDIR);
    EXPECT_FALSE(platform::isFileNotFound(folder.error()));
}

TEST_F(Foundation_FileUtil, ReadsUpToTheLengthAskedForAndRefusesLongerFiles)
{
    ASSERT_TRUE(platform::writeFileAtomically(m_folder / "five", std::string_view("abcde")));
    // The bound is inclusive: five bytes fit a limit of 5. With a limit of 4 the read fails as a
    // whole instead of returning the first four bytes.
    EXPECT_EQ(platform::readFile(m_folder / "five", 5).value().size(), 5u);
    platform::Expected<std::vector<uint8_t>> longer = platform::readFile(m_folder / "five", 4);
    ASSERT_FALSE(longer);
    EXPECT_EQ(longer.error().code, EFBIG);
    EXPECT_TRUE(platform::fileExists(m_folder / "five"));
    EXPECT_FALSE(platform::fileExists(m_folder / "six"));
}

// Only a regular file is read, and never past its bound: a save that is a link to
// /dev/zero was read until memory ran out (16.9 GB); a pipe would wait for a writer.
TEST_F(Foundation_FileUtil, OnlyRegularFilesAreReadAndNeverPastTheirBound)
{
    ASSERT_TRUE(platform::writeFileAtomically(m_folder / "plain", std::string_view("plain text")));
    fs::create_symlink(m_folder / "plain", m_folder / "link-to-plain");
    fs::create_symlink("/dev/zero", m_folder / "link-to-zero");
    // Nothing ever opens this pipe for writing, so a plain blocking open for reading would hang
    // the test here.
    ASSERT_EQ(::mkfifo((m_folder / "pipe").c_str(), 0600), 0);
    fs::create_symlink(m_folder / "pipe", m_folder / "link-to-pipe");

    struct Case {
        const char* name;
        int code; // 0: read
    };
    // A link is judged by what it leads to: the one to a regular file is read, those to the device
    // and the pipe are refused.
    const Case cases[] = { { "plain", 0 }, { "link-to-plain", 0 }, { "link-to-zero", EINVAL }, { "pipe", EINVAL },
        { "link-to-pipe", EINVAL } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = m_folder / c.name;
        // The four ways of reading or measuring a file run on the same path, because they all have
        // to accept or refuse it alike.
        platform::Expected<std::vector<uint8_t>> bytes = platform::readFile(path, platform::kMaxSaveFileBytes);
        platform::Expected<std::string> text = platform::readTextFile(path);
        platform::Expected<uintmax_t> size = platform::regularFileSize(path);
        size_t streamed = 0;
        // With a chunk size of 4, the ten bytes need more than one chunk; the lambda adds up their
        // sizes.
        platform::Expected<void> chunks
            = platform::readFileInChunks(path, 4, [&](std::span<const uint8_t> chunk) { streamed += chunk.size(); });
        if (c.code == 0) {
            ASSERT_TRUE(bytes);
            EXPECT_EQ(bytes->size(), 10u);
            EXPECT_EQ(text.value(), "plain text");
            EXPECT_EQ(size.value(), 10u);
            EXPECT_TRUE(chunks);
            EXPECT_EQ(streamed, 10u);
            continue;
        }
        // An entry is null where a call succeeded against expectation, since error() may not be
        // asked of a success. The ASSERT_NE below then fails under this case's name.
        for (const platform::Error* error : { bytes ? nullptr : &bytes.error(), text ? nullptr : &text.error(),
                 size ? nullptr : &size.error(), chunks ? nullptr : &chunks.error() }) {
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->code, c.code);
            EXPECT_FALSE(platform::isFileNotFound(*error));
            EXPECT_NE(error->localizedDescription().find("not a regular file"), std::string::npos)
                << error->localizedDescription();
        }
        // The refusal has to come before the first chunk is handed over.
        EXPECT_EQ(streamed, 0u);
    }
    // The last argument is the bound: ten bytes against 9 must fail, in chunks as in a whole read.
    platform::Expected<void> longer = platform::readFileInChunks(
        m_folder / "plain", 4, [](std::span<const uint8_t>) {}, 9);
    ASSERT_FALSE(longer);
    EXPECT_EQ(longer.error().code, EFBIG);
}

// The installed bundle may be read-only or shared by several players: nothing in it is
// ever set aside, not even through a path that reaches it by a link.
TEST_F(Foundation_FileUtil, NothingInsideTheInstalledBundleIsSetAside)
{
    testsupport::ScopedEnvironment bundleSetting("QUILLVALE_BUNDLE", (m_folder / "bundle").string());
    // Paths has to be reset after the setting changes, or it could go on answering with a bundle
    // folder looked up earlier.
    platform::Paths::reset();
    fs::create_directories(m_folder / "bundle" / "device");
    const fs::path products = m_folder / "bundle" / "device" / "products.json";
    ASSERT_TRUE(platform::writeFileAtomically(products, std::string_view("[damaged")));
    fs::create_symlink(m_folder / "bundle" / "device", m_folder / "device-link");
    // The second path reaches the same file from outside the bundle folder, so comparing the path
    // as written would miss it.
    for (const fs::path& path : { products, m_folder / "device-link" / "products.json" }) {
        SCOPED_TRACE(path.string());
        EXPECT_TRUE(platform::isInsideBundle(path));
        platform::Expected<fs::path> aside = platform::setAsideDamagedFile(path);
        ASSERT_FALSE(aside);
        // The refusal carries EPERM, and the damaged file stays in place with its contents.
        EXPECT_EQ(aside.error().code, EPERM);
        EXPECT_EQ(platform::readTextFile(products).value(), "[damaged");
    }
    // "bundle-other" begins with the same letters as "bundle", so a plain text prefix would match
    // it wrongly; whole path components have to be compared.
    EXPECT_FALSE(platform::isInsideBundle(m_folder / "bundle-other" / "products.json"));
    EXPECT_FALSE(platform::isInsideBundle(m_folder / "products.json"));
    // The setting is restored before the reset, so that later tests look the paths up with the
    // earlier value.
    bundleSetting.restore();
    platform::Paths::reset();
}

TEST_F(Foundation_FileUtil, CreateDirectoriesMakesParentsAndRefusesAFile)
{
    EXPECT_TRUE(platform::createDirectories(m_folder / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(m_folder / "a" / "b" / "c"));
    EXPECT_TRUE(platform::createDirectories(m_folder / "a")); // already there

    ASSERT_TRUE(platform::writeFileAtomically(m_folder / "file", std::string_view("x")));
    // A regular file stands in the middle of the path, so no folder can be made below it.
    platform::Expected<void> overFile = platform::createDirectories(m_folder / "file" / "sub");
    ASSERT_FALSE(overFile);
    EXPECT_EQ(overFile.error().domain, "FileErrorDomain");
}

TEST_F(Foundation_FileUtil, DamagedFilesAreSetAsideUnderNumberedNamesNeverOverwritingAnEarlierCopy)
{
    const fs::path file = m_folder / "game.json";
    // Each round moves game.json away, leaving "first" in game.json.damaged-1 and "second" in
    // game.json.damaged-2.
    for (const char* text : { "first", "second" }) {
        ASSERT_TRUE(platform::writeFileAtomically(file, std::string_view(text)));
        ASSERT_TRUE(platform::setAsideDamagedFile(file));
    }
    // A folder in the file's place is set aside like a file, after a gap left by a
    // copy someone removed.
    fs::remove(m_folder / "game.json.damaged-1");
    fs::create_directory(file);
    platform::Expected<fs::path> folder = platform::setAsideDamagedFile(file);
    ASSERT_TRUE(folder);
    // The lowest free number is taken: 1 is free again and 2 is still in use, so the folder
    // becomes number 1 and not 3.
    EXPECT_EQ(*folder, m_folder / "game.json.damaged-1");
    EXPECT_TRUE(fs::is_directory(*folder));
    EXPECT_EQ(*platform::readTextFile(m_folder / "game.json.damaged-2"), "second");
    // game.json itself is absent: setting aside moves the file and leaves no copy under the old
    // name.
    EXPECT_EQ(listing(), (std::vector<std::string> { "game.json.damaged-1", "game.json.damaged-2" }));

    // The folder was moved away just above, so nothing is left to set aside.
    platform::Expected<fs::path> missing = platform::setAsideDamagedFile(file);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(platform::isFileNotFound(missing.error()));
}

namespace {

// The span only borrows the characters; the string literals passed to it below live for the whole
// program.
std::span<const uint8_t> bytesOfText(std::string_view text)
{
    return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

} // namespace

TEST_F(Foundation_FileUtil, StreamedWriterReplacesTheTargetOnlyOnCommit)
{
    const fs::path target = m_folder / "pack.bin";
    ASSERT_TRUE(platform::writeFileAtomically(target, std::string_view("old contents")));

    platform::Expected<platform::AtomicFileWriter> writer = platform::AtomicFileWriter::open(target);
    ASSERT_TRUE(writer) << writer.error().description();
    for (std::string_view chunk : { "new ", "contents ", "in three chunks" }) {
        ASSERT_TRUE(writer->write(bytesOfText(chunk)));
        // Until the commit, a reader sees the old file whole.
        EXPECT_EQ(*platform::readTextFile(target), "old contents");
    }
    // The chunks are 4, 9 and 15 bytes long.
    EXPECT_EQ(writer->bytesWritten(), 28u);
    // The temporary lies in the target's own folder, hence normally on the same file system, which
    // a rename needs in order to replace the target in one step.
    EXPECT_EQ(writer->temporaryPath().parent_path(), m_folder);
    ASSERT_TRUE(writer->commit());
    EXPECT_EQ(*platform::readTextFile(target), "new contents in three chunks");
    EXPECT_EQ(listing(), std::vector<std::string> { "pack.bin" });
}

TEST_F(Foundation_FileUtil, AWritePastTheFileSizeLimitFailsAndKeepsTheOldFile)
{
    const fs::path target = m_folder / "save.json";
    ASSERT_TRUE(platform::writeFileAtomically(target, std::string_view("the old save")));
    // In a child, so that the lowered limit and the signal's default action touch no
    // other test: without the writer's care the child would die of SIGXFSZ.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        // The soft limit of 4096 bytes is far below the 65536 bytes written below, so the write is
        // bound to cross it.
        struct rlimit limit {
            4096, RLIM_INFINITY
        };
        // Status 3 tells a failed setup apart from status 1, a write that did not fail as
        // expected.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        std::string big(64 * 1024, 'x');
        // The child answers through its exit status, since a test failure recorded in its memory
        // would never reach the parent. _exit also skips destructors and exit handlers, so the
        // child does not tear down the fixture whose folder the parent still checks.
        platform::Expected<void> written = platform::writeFileAtomically(target, std::string_view(big));
        ::_exit(!written && written.error().code == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Without this check, a child killed by SIGXFSZ would have no meaningful exit status to
    // compare.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reports EFBIG";
    EXPECT_EQ(*platform::readTextFile(target), "the old save");
    EXPECT_EQ(listing(), std::vector<std::string> { "save.json" }) << "no partial temporary file";
}

TEST_F(Foundation_FileUtil, StaleTemporaryFilesOfEndedWritersAreRemoved)
{
    const fs::path target = m_folder / "save.json";
    ASSERT_TRUE(platform::writeFileAtomically(target, std::string_view("save")));
    // The name is built from the target's name, a process ID and a number; the ID decides whether
    // the writer may still be at work.
    const std::string own = ".save.json.tmp-" + std::to_string(::getpid()) + "-9";
    for (const std::string& name : { std::string(".save.json.tmp-2147483000-0"), // a process that has ended
             std::string(".save.json.tmp-garbled"), own, // this process's own writer
             std::string(".save.json.tmp-1-0"), // a running process (init)
             std::string(".other.json.tmp-2147483000-0") })
        ASSERT_TRUE(platform::writeFileAtomically(m_folder / name, std::string_view("partial")));
    // The two removed are the one with the ended process's ID and the garbled one, which names no
    // process. Those of running processes stay, and so does the one that belongs to another
    // target.
    EXPECT_EQ(platform::AtomicFileWriter::removeStaleTemporaryFiles(target), 2u);
    // The expected order relies on "-" sorting before the digits: "tmp-1-0" comes before this
    // process's name even if its ID also starts with 1.
    EXPECT_EQ(listing(),
        (std::vector<std::string> { ".other.json.tmp-2147483000-0", ".save.json.tmp-1-0", own, "save.json" }));
}

TEST_F(Foundation_FileUtil, StreamedWriterWithoutCommitLeavesNothingBehind)
{
    const fs::path kept = m_folder / "kept.bin";
    ASSERT_TRUE(platform::writeFileAtomically(kept, std::string_view("still here")));
    {
        // The writer goes out of scope without a commit, so its destructor has to remove the
        // temporary file.
        platform::Expected<platform::AtomicFileWriter> writer = platform::AtomicFileWriter::open(kept);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write(bytesOfText("half a file")));
        // The old file and the temporary beside it.
        EXPECT_EQ(listing().size(), 2u);
    }
    {
        platform::Expected<platform::AtomicFileWriter> writer = platform::AtomicFileWriter::open(m_folder / "new.bin");
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write(bytesOfText("abandoned")));
        writer->discard();
        // Once discarded, a writer cannot be committed, although its write succeeded.
        EXPECT_FALSE(writer->commit());
    }
    EXPECT_EQ(*platform::readTextFile(kept), "still here");
    EXPECT_EQ(listing(), std::vector<std::string> { "kept.bin" });

    // Moving a writer hands over its file: only the last owner removes it.
    {
        platform::Expected<platform::AtomicFileWriter> first = platform::AtomicFileWriter::open(m_folder / "moved.bin");
        ASSERT_TRUE(first);
        // The moved-from writer is destroyed after second, when the commit is already done, and
        // must leave the finished file alone.
        platform::AtomicFileWriter second = std::move(*first);
        ASSERT_TRUE(second.write(bytesOfText("moved")));
        ASSERT_TRUE(second.commit());
    }
    EXPECT_EQ(*platform::readTextFile(m_folder / "moved.bin"), "moved");

    platform::Expected<platform::AtomicFileWriter> noFolder
        = platform::AtomicFileWriter::open(m_folder / "missing" / "f.bin");
    // The missing folder shows up at open(), before anything is written.
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error().code, ENOENT);
}
