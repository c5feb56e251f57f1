// The lock of a file that a run rebuilds in place (the database file): held
// by one run at a time whatever the spelling of the file, refused to another
// with a message naming the file and the run that holds it, let go when the
// run ends; a link of the lock file's name is refused and left as it is.
#include "platform/HostFileLock.h"
#include "shell/core/KivRunLocks.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

CStdPath FilePath(const fs::path& file)
{
    return CStdPath(CStdString(file.string().c_str()));
}

bool Contains(const CStdString& text, const std::string& part)
{
    return text.Str().find(part) != std::string::npos;
}

} // namespace

TEST(KivRunLocks, AFileIsHeldByOneRunWhateverItsSpelling)
{
    migrix_test::TempDir temp;
    const fs::path db = temp / "6 - Database/NEW.db";
    fs::create_directories(db.parent_path());
    // Another spelling of the same file: through a link to its folder.
    fs::create_directory_symlink(temp / "6 - Database", temp / "linked");
    const fs::path spelled = temp / "linked/../linked/NEW.db";

    CKivRunLocks first;
    CKivRunLocks second;
    first.Begin(FilePath(temp / "a/project.xml"));
    second.Begin(FilePath(temp / "b/project.xml"));
    CStdString error;
    ASSERT_TRUE(first.LockFile(FilePath(db), "database file", error)) << error.Str();
    const fs::path lockFile = temp / ("6 - Database/NEW.db" + std::string(CKivRunLocks::GetFileSuffix()));
    EXPECT_TRUE(fs::exists(lockFile));
    EXPECT_FALSE(fs::exists(db)) << "the lock makes no database file";
    // Taken again by the run that holds it.
    EXPECT_TRUE(first.LockFile(FilePath(spelled), "database file", error)) << error.Str();

    for (const fs::path& file : {db, spelled})
    {
        SCOPED_TRACE(file.string());
        bool bLinked = false;
        EXPECT_FALSE(second.LockFile(FilePath(file), "database file", error, &bLinked));
        EXPECT_FALSE(bLinked);
        EXPECT_TRUE(Contains(error, "The database file '" + file.string() + "' is in use by another run: process " +
                                        std::to_string(::getpid()) + " of the project '" +
                                        (temp / "a/project.xml").string() + "', started "))
            << error.Str();
    }

    // A folder of the same place is another lock.
    EXPECT_TRUE(second.Lock(CStdPath(CStdString((db.parent_path().string() + "/").c_str()), true), "\\Folder\\", error))
        << error.Str();

    first.ReleaseAll();
    EXPECT_FALSE(fs::exists(lockFile));
    EXPECT_TRUE(second.LockFile(FilePath(spelled), "database file", error)) << error.Str();
    second.ReleaseAll();
    EXPECT_FALSE(fs::exists(lockFile));
}

TEST(KivRunLocks, ALinkOfTheFilesLockNameIsRefusedAndItsTargetKept)
{
    migrix_test::TempDir temp;
    const fs::path db = temp / "NEW.db";
    const fs::path source = temp / "in/A.cbl";
    ASSERT_TRUE(migrix_test::WriteBytes(source, "source\n"));
    const fs::path lockFile = temp / ("NEW.db" + std::string(CKivRunLocks::GetFileSuffix()));
    fs::create_symlink(source, lockFile);

    CKivRunLocks run;
    run.Begin(FilePath(temp / "project.xml"));
    CStdString error;
    bool bLinked = false;
    EXPECT_FALSE(run.LockFile(FilePath(db), "database file", error, &bLinked));
    EXPECT_TRUE(bLinked);
    EXPECT_TRUE(Contains(error, "The lock file '" + lockFile.string() + "' of the database file '" + db.string() +
                                    "' is not taken: it is a symbolic link"))
        << error.Str();
    run.ReleaseAll();
    EXPECT_EQ(migrix_test::ReadBytes(source), "source\n");
    EXPECT_TRUE(fs::is_symlink(lockFile));
}
