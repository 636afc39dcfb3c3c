#include "dosfs/host_dos_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "scoped_temp_dir.h"

namespace dosfs {
namespace {

namespace fs = std::filesystem;

class HostDosFilesTest : public testing::Test {
 protected:
  HostDosFilesTest() {
    DriveMap drives;
    drives.folders['C'] = dir_.Folder("c").string();
    drives.folders['A'] = dir_.Folder("a").string();
    drives.folders['D'] = (dir_.path() / "not there").string();
    drives.current_folder = dir_.Folder("data").string();
    files_ = std::make_unique<HostDosFiles>(drives);
  }

  std::string ReadAll(std::string_view dos_path) {
    Handle handle = files_->OpenExisting(dos_path);
    if (handle == kNoHandle) return "<refused>";
    std::string contents;
    char chunk[7];
    for (long n; (n = files_->Read(handle, chunk, sizeof chunk)) > 0;) contents.append(chunk, n);
    EXPECT_TRUE(files_->Close(handle));
    return contents;
  }

  bool WriteAll(std::string_view dos_path, const std::string& contents) {
    Handle handle = files_->CreateOrEmpty(dos_path);
    if (handle == kNoHandle) return false;
    EXPECT_EQ(files_->Write(handle, contents.data(), contents.size()), contents.size());
    EXPECT_EQ(files_->Commit(handle), CommitResult::kDone);
    return files_->Close(handle);
  }

  ScopedTempDir dir_;
  std::unique_ptr<HostDosFiles> files_;
};

TEST_F(HostDosFilesTest, MatchesNamesWithoutCaseAndPrefersTheExactOne) {
  dir_.Write("c/AUTOEXEC.BAT", "upper");
  dir_.Write("c/Dos/Himem.Sys", "himem");
  dir_.Write("data/Boot.Dat", "sections");
  EXPECT_EQ(ReadAll("c:\\autoexec.bat"), "upper");
  EXPECT_EQ(ReadAll("C:\\DOS\\HIMEM.SYS"), "himem");
  EXPECT_EQ(ReadAll("c:/dos/himem.sys"), "himem");
  EXPECT_EQ(ReadAll("boot.dat"), "sections");
  dir_.Write("c/autoexec.bat", "lower");
  EXPECT_EQ(ReadAll("c:\\autoexec.bat"), "lower");
  EXPECT_EQ(ReadAll("c:\\AUTOEXEC.BAT"), "upper");
}

TEST_F(HostDosFilesTest, RefusesWhatDosCouldNotOpen) {
  dir_.Folder("c/config.sys");
  for (const char* path : {"c:\\missing.bat", "c:\\nodir\\x.sys", "c:\\config.sys", "d:\\x",
                           "e:\\x", "c:\\", "c:\\..\\a\\x"}) {
    EXPECT_EQ(files_->OpenExisting(path), kNoHandle) << path;
  }
  EXPECT_EQ(files_->CreateOrEmpty("a:\\nodir\\x.sys"), kNoHandle);
  EXPECT_EQ(files_->CreateOrEmpty("c:\\config.sys"), kNoHandle);
  EXPECT_EQ(files_->CreateOrEmpty("d:\\config.sys"), kNoHandle);
  EXPECT_FALSE(fs::exists(dir_.path() / "not there"));
}

TEST_F(HostDosFilesTest, CreatesWithTheProgramsSpellingAndReusesAMatch) {
  EXPECT_TRUE(WriteAll("a:\\autoexec.bat", "first"));
  EXPECT_EQ(ReadWholeFile(dir_.path() / "a/autoexec.bat"), "first");
  dir_.Write("a/CONFIG.SYS", "a much longer old text");
  EXPECT_TRUE(WriteAll("a:\\config.sys", "new"));
  EXPECT_EQ(ReadWholeFile(dir_.path() / "a/CONFIG.SYS"), "new");
  EXPECT_FALSE(fs::exists(dir_.path() / "a/config.sys"));
}

TEST_F(HostDosFilesTest, AFileWithoutWritePermissionIsReadOnly) {
  fs::path file = dir_.Write("a/config.sys", "keep");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(files_->CreateOrEmpty("a:\\config.sys"), kNoHandle);
  EXPECT_EQ(ReadWholeFile(file), "keep");
}

TEST_F(HostDosFilesTest, TruncatesAndKnowsWhatCannotBeCommitted) {
  Handle handle = files_->CreateOrEmpty("a:\\x.txt");
  ASSERT_NE(handle, kNoHandle);
  EXPECT_EQ(files_->Write(handle, "abcdef", 6), 6u);
  EXPECT_TRUE(files_->Truncate(handle, 2));
  EXPECT_TRUE(files_->Close(handle));
  EXPECT_EQ(ReadWholeFile(dir_.path() / "a/x.txt"), "ab");

  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(files_->Commit(pipe_ends[1]), CommitResult::kNotSupported);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

TEST_F(HostDosFilesTest, AFullDeviceTakesNothing) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  fs::create_symlink("/dev/full", dir_.path() / "a/config.sys");
  Handle handle = files_->CreateOrEmpty("a:\\config.sys");
  ASSERT_NE(handle, kNoHandle);
  EXPECT_EQ(files_->Write(handle, "abc", 3), 0u);
  EXPECT_EQ(files_->Commit(handle), CommitResult::kNotSupported);
  files_->Close(handle);
}

}  // namespace
}  // namespace dosfs

namespace dosfs {
namespace {

TEST(HostConsole, ANonBlockingHandleIsWaitedFor) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::write(pipe_ends[1], "y\n", 2), 2);
    ::close(pipe_ends[1]);
  });
  HostDosFiles files({});
  char data[8];
  EXPECT_EQ(files.Read(pipe_ends[0], data, sizeof data), 2);  // not taken for the end
  EXPECT_EQ(files.Read(pipe_ends[0], data, sizeof data), 0);
  writer.join();
  ::close(pipe_ends[0]);
}

}  // namespace
}  // namespace dosfs
