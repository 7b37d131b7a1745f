/*
 * Tests that CheckedFileWriter::replace either replaces a regular file whole or refuses any other
 * target with a fixed reason, on POSIX systems only. Each table case builds its target in a fresh
 * TempFolder. The target's bytes are kept beforehand when it is a regular file, replace is called,
 * and then the result, the target and the folder are checked. Two cases need a changed process (a
 * file size limit, another user), so they run replace in a forked child through inChildProcess and
 * judge it by its exit code. After every write the folder must hold no name that
 * TemporaryFiles::isTemporaryName accepts.
 */
#include "zorvane_core/CheckedFileWriter.h"
#include "zorvane_core/TemporaryFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

// Odd targets as POSIX systems have them.
#if ! JUCE_WINDOWS

 #include <sys/resource.h>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>

namespace
{
const juce::String oldContent ("old content");
const juce::String newContent ("new content, longer than the old");

// Returns the permission bits of what the path names after following links, or -1 when stat fails.
// Masking with 07777 drops the file-type bits, so a file chmod-ed to 0640 gives exactly 0640.
int modeOf (const juce::File& file)
{
    struct stat info
    {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}

/** The names in a folder that only a write of ours could have left. */
juce::StringArray temporaryFilesIn (const juce::File& folder)
{
    juce::StringArray names;

    // Walks the folder recursively without following links, so a loop of links cannot make the
    // walk endless and nothing outside the folder is counted. Folders are listed as well as files.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
        if (zorvane::TemporaryFiles::isTemporaryName (entry.getFile().getFileName()))
            names.add (entry.getFile().getFullPathName());

    return names;
}

/** Runs `body` in a child process and returns what it exits with. */
int inChildProcess (const std::function<int()>& body)
{
    // The child runs body and leaves with _exit, so the copied test runner's atexit handlers and
    // static destructors do not run a second time in the child.
    const auto child = ::fork();

    if (child == 0)
        ::_exit (body());

    int status = 0;
    ::waitpid (child, &status, 0);
    // Folds the wait status into one number the way shells do: a normal exit gives its code, and a
    // death by signal gives 128 plus the signal number. For example, signal 9 gives 137.
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}
} // namespace

//==============================================================================
// Every odd target: a regular file (through links) is replaced whole, anything
// else is refused with its reason and left exactly as it was, and no write
// leaves a temporary file beside its target.
TEST (CheckedFileWriter, ReplacesRegularFilesAndRefusesEverythingElseWithItsReason)
{
    // One row per target. makeTarget builds it in the case's folder, failure is the exact error
    // text expected (nullptr when the write must succeed), and check, when set, runs extra
    // assertions afterwards.
    struct Case
    {
        const char* name;
        std::function<juce::File (const juce::File& folder)> makeTarget;
        const char* failure; // nullptr: replaced
        std::function<void (const juce::File& folder, const juce::File& target)> check;
    };

    // Writes oldContent first and then sets the mode with chmod, which the umask does not affect,
    // so the file gets exactly the mode the case asks for.
    const auto makeFile = [] (const juce::File& folder, const char* name, int mode) {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (oldContent));
        EXPECT_EQ (::chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode), 0);
        return file;
    };

    // The read-only cases expect a refusal although the folder itself is writable. The link cases
    // expect the file the link reaches to change while the link stays a link.
    const Case cases[] = {
        { "a new file", [] (auto& f) { return f.getChildFile ("new.bin"); }, nullptr, {} },
        { "an existing file", [&] (auto& f) { return makeFile (f, "old.bin", 0644); }, nullptr, {} },
        { "a 0640 file keeps its mode", [&] (auto& f) { return makeFile (f, "private.bin", 0640); }, nullptr, [] (auto&, auto& t) { EXPECT_EQ (modeOf (t), 0640); } },
        { "a 0755 file keeps its mode", [&] (auto& f) { return makeFile (f, "run.sh", 0755); }, nullptr, [] (auto&, auto& t) { EXPECT_EQ (modeOf (t), 0755); } },
        { "a read-only file", [&] (auto& f) { return makeFile (f, "kept.bin", 0444); }, "the file is read-only", [] (auto&, auto& t) { EXPECT_EQ (modeOf (t), 0444); } },
        { "a file without any permission", [&] (auto& f) { return makeFile (f, "none.bin", 0); }, "the file is read-only", {} },
        { "an empty folder", [] (auto& f) { const auto d = f.getChildFile ("folder"); EXPECT_TRUE (d.createDirectory()); return d; }, "it is a folder", [] (auto&, auto& t) { EXPECT_TRUE (t.isDirectory()); } },
        { "a FIFO", [] (auto& f) { const auto p = f.getChildFile ("fifo"); EXPECT_EQ (::mkfifo (p.getFullPathName().toRawUTF8(), 0600), 0); return p; }, "it is not a regular file", [] (auto&, auto& t) { struct stat i {}; EXPECT_EQ (::lstat (t.getFullPathName().toRawUTF8(), &i), 0); EXPECT_TRUE (S_ISFIFO (i.st_mode)); } },
        { "a device (/dev/full)", [] (auto&) { return juce::File ("/dev/full"); }, "it is not a regular file", {} },
        { "a file in a missing folder", [] (auto& f) { return f.getChildFile ("missing/new.bin"); }, "the folder does not exist", [] (auto& f, auto&) { EXPECT_FALSE (f.getChildFile ("missing").exists()); } },
        { "a path through a file", [&] (auto& f) { return makeFile (f, "plain", 0644).getChildFile ("new.bin"); }, "a part of the path is not a folder", {} },
        { "a link to a file: the file is replaced, the link stays",
          [&] (auto& f) {
              makeFile (f, "linked.bin", 0600);
              const auto link = f.getChildFile ("link.bin");
              // The link's target is relative, so it resolves against the folder that holds the
              // link.
              EXPECT_EQ (::symlink ("linked.bin", link.getFullPathName().toRawUTF8()), 0);
              return link;
          },
          nullptr,
          [] (auto& f, auto& t) {
              EXPECT_TRUE (t.isSymbolicLink());
              EXPECT_EQ (f.getChildFile ("linked.bin").loadFileAsString(), newContent);
              // The linked file keeps its 0600 mode through the replacement.
              EXPECT_EQ (modeOf (f.getChildFile ("linked.bin")), 0600);
          } },
        { "a link to nothing: the file it names is made",
          [] (auto& f) {
              const auto link = f.getChildFile ("dangling.bin");
              // made.bin does not exist yet, so the link dangles until replace creates the file it
              // names.
              EXPECT_EQ (::symlink ("made.bin", link.getFullPathName().toRawUTF8()), 0);
              return link;
          },
          nullptr,
          [] (auto& f, auto& t) {
              EXPECT_TRUE (t.isSymbolicLink());
              EXPECT_EQ (f.getChildFile ("made.bin").loadFileAsString(), newContent);
          } },
        { "a link to a folder",
          [] (auto& f) {
              EXPECT_TRUE (f.getChildFile ("sub").createDirectory());
              const auto link = f.getChildFile ("tofolder");
              EXPECT_EQ (::symlink ("sub", link.getFullPathName().toRawUTF8()), 0);
              return link;
          },
          "it is a folder",
          {} },
        { "a loop of links",
          [] (auto& f) {
              const auto link = f.getChildFile ("loop");
              // A link that names itself never resolves to a file. The expected reason is the one
              // for too many links, not a missing file.
              EXPECT_EQ (::symlink ("loop", link.getFullPathName().toRawUTF8()), 0);
              return link;
          },
          "too many symbolic links",
          {} },
        { "a name with a newline", [] (auto& f) { return f.getChildFile ("two\nlines.bin"); }, nullptr, {} },
        { "a name near the system's limit", [] (auto& f) { return f.getChildFile (juce::String::repeatedString ("a", 250) + ".bin"); }, nullptr, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh folder per case, so a leftover from one case cannot pass or fail another.
        testsupport::TempFolder folder;
        const auto target = c.makeTarget (folder.get());

        juce::MemoryBlock before;
        // Only a regular file is read: opening the FIFO would wait for a writer.
        struct stat info
        {};
        // stat follows links, so a link to a regular file counts as a file and its bytes are kept
        // for comparison. A dangling link, a loop or a missing path makes stat fail, and nothing
        // is read.
        const bool wasFile = ::stat (target.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);

        if (wasFile)
            target.loadFileAsData (before);

        const auto result = zorvane::CheckedFileWriter::replace (target, newContent);

        if (c.failure == nullptr)
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (target.loadFileAsString(), newContent);
        }
        else
        {
            EXPECT_TRUE (result.failed());
            // The reason must match exactly; any other failure text fails the case.
            EXPECT_EQ (result.getErrorMessage(), c.failure);

            if (wasFile)
            {
                juce::MemoryBlock after;
                target.loadFileAsData (after);
                // A refused write must leave an existing file byte for byte as it was; for
                // example, the 0444 file still holds oldContent.
                EXPECT_EQ (after, before);
            }
        }

        if (c.check)
            c.check (folder.get(), target);

        // Joining the names makes a failure print every leftover path. An empty string means none
        // was left.
        EXPECT_EQ (temporaryFilesIn (folder.get()).joinIntoString (", "), "");
    }
}

// Regression: JUCE's replaceWithData renamed a short file into place when the
// disk took only part of it. A write the file system refuses half-way (here
// the file size limit, as `ulimit -f` sets it) leaves the old file whole.
TEST (CheckedFileWriter, AWriteCutShortLeavesTheOldFileAndNothingBesideIt)
{
    testsupport::TempFolder folder;
    const auto target = folder / "image.bin";
    ASSERT_TRUE (target.replaceWithText (oldContent));

    // 64 KiB, four times the 16 KiB limit set in the child, so the write must run into the limit
    // part-way.
    juce::MemoryBlock image (64 * 1024);
    image.fillWith (0x5a);

    const auto status = inChildProcess ([&] {
        // RLIMIT_FSIZE caps file size for this child only. Writing past it fails with EFBIG and
        // also raises SIGXFSZ, whose default action ends the process; that ending shows as a
        // status above 128.
        const rlimit limit { 16 * 1024, 16 * 1024 };

        if (::setrlimit (RLIMIT_FSIZE, &limit) != 0)
            return 2;

        const auto result = zorvane::CheckedFileWriter::replace (target, image);
        return result.getErrorMessage() == "the file would be larger than this system allows" ? 0 : 1;
    });

    EXPECT_EQ (status, 0) << "1: not refused with its reason; above 128: ended by a signal";
    // Read in the parent, which has no size limit.
    EXPECT_EQ (target.loadFileAsString(), oldContent);
    EXPECT_EQ (temporaryFilesIn (folder.get()).joinIntoString (", "), "");
}

// A folder the user may not write into: refused with the system's reason, as
// a user other than root (who may write anywhere).
TEST (CheckedFileWriter, AFolderTheUserMayNotWriteIsRefused)
{
    testsupport::TempFolder folder;
    const auto locked = folder / "locked";
    ASSERT_TRUE (locked.createDirectory());
    // The parent folder gets 0755 so an unprivileged user can reach into it. The locked folder
    // gets 0555: it can be listed and entered but not written.
    ASSERT_EQ (::chmod (folder.get().getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);

    const auto status = inChildProcess ([&] {
        // As root, the child first switches to group and then user 65534. The group goes first
        // because a process that is no longer root cannot change its group. A failure of either
        // gives exit code 2.
        if (::geteuid() == 0 && (::setgid (65534) != 0 || ::setuid (65534) != 0))
            return 2;

        const auto result = zorvane::CheckedFileWriter::replace (locked.getChildFile ("new.bin"), newContent);
        return result.getErrorMessage() == "permission denied" ? 0 : 1;
    });

    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
    // The locked folder's mode was restored just above, before any check, so the folder can still
    // be emptied afterwards whatever the checks find.
    EXPECT_EQ (status, 0);
    // Nothing may be created in the locked folder, not even in part.
    EXPECT_FALSE (locked.getChildFile ("new.bin").exists());
}

#endif
