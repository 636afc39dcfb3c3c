#include "posix/posix_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "builder/record_format.h"
#include "host/host_files.h"
#include "host/owner_mark.h"
#include "read_through.h"
#include "scoped_temp_dir.h"

namespace posix {
namespace {

namespace fs = std::filesystem;
using dosfs::Handle;
using dosfs::kNoHandle;

// The DOS file services of this host on a temporary machine: drives C and
// A and the data folder.
class PosixFilesTest : public testing::Test {
 protected:
  PosixFilesTest() {
    host::DriveMap drives;
    drives.folders['C'] = dir_.Folder("c").string();
    drives.folders['A'] = dir_.Folder("a").string();
    drives.current_folder = dir_.Folder("data").string();
    files_ = std::make_unique<host::HostFiles>(host::OpenDrives(drives, system_), system_);
  }

  std::string ReadAll(std::string_view dos_path) { return ReadThrough(*files_, dos_path); }

  // Writes `contents` as the replacement of `dos_path` into a:\new.tmp.
  bool Replace(std::string_view dos_path, const std::string& contents) {
    Handle handle = files_->CreateReplacement(dos_path, "a:\\new.tmp");
    if (handle == kNoHandle) return false;
    EXPECT_EQ(files_->Write(handle, contents.data(), contents.size()), contents.size());
    EXPECT_EQ(files_->Commit(handle), dosfs::CommitResult::kDone);
    return files_->Close(handle);
  }

  std::string Path(const std::string& relative) const { return (dir_.path() / relative).string(); }

  // The lines the file services put on standard error while `body` runs.
  template <typename Body>
  static std::string StandardErrorOf(Body body) {
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
  }

  ScopedTempDir dir_;
  PosixSystem system_;
  std::unique_ptr<host::HostFiles> files_;
};

TEST_F(PosixFilesTest, ReadsRegularFilesAndNothingElse) {
  dir_.Write("c/AUTOEXEC.BAT", "upper");
  dir_.Write("c/target.txt", "through a link");
  fs::create_symlink(Path("c/target.txt"), Path("c/link.txt"));
  dir_.Folder("c/folder.sys");
  fs::create_symlink(Path("c/folder.sys"), Path("c/linkdir.sys"));
  ASSERT_EQ(::mkfifo(Path("c/fifo.bat").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Path("c/zero.bat"));
  EXPECT_EQ(ReadAll("c:\\autoexec.bat"), "upper");
  EXPECT_EQ(ReadAll("c:\\link.txt"), "through a link");
  // None of these may block or stream forever: each is refused at once.
  for (const char* path : {"c:\\linkdir.sys", "c:\\fifo.bat", "c:\\zero.bat"}) {
    EXPECT_EQ(ReadAll(path), "<refused>") << path;
  }
}

TEST_F(PosixFilesTest, AReplacementKeepsThePermissionsOfTheOldFile) {
  fs::path old = dir_.Write("a/CONFIG.SYS", "old");
  fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(Replace("a:\\config.sys", "new"));
  EXPECT_EQ(ReadWholeFile(old), "old");
  EXPECT_EQ(ReadWholeFile(Path("a/new.tmp")), "new");
  EXPECT_EQ(fs::status(Path("a/new.tmp")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(PosixFilesTest, AFileWithoutWritePermissionOrAFifoIsNotReplaced) {
  fs::path read_only = dir_.Write("a/readonly.sys", "keep");
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_EQ(::mkfifo(Path("a/fifo.sys").c_str(), 0600), 0);
  for (const char* path : {"a:\\readonly.sys", "a:\\fifo.sys"}) {
    EXPECT_FALSE(Replace(path, "new")) << path;
    EXPECT_FALSE(fs::exists(Path("a/new.tmp"))) << path;
  }
  EXPECT_EQ(ReadWholeFile(read_only), "keep");
}

TEST_F(PosixFilesTest, LinksAreReplacedAsEntriesNeverWrittenThrough) {
  fs::path machine_file = dir_.Write("c/CONFIG.SYS", "the machine's own");
  fs::create_symlink(machine_file, Path("a/config.sys"));
  fs::create_symlink("/dev/null", Path("a/device.sys"));
  fs::create_symlink(Path("nowhere"), Path("a/dangling.sys"));
  for (const char* name : {"config.sys", "device.sys", "dangling.sys"}) {
    std::string path = std::string("a:\\") + name;
    ASSERT_TRUE(Replace(path, "new")) << path;
    EXPECT_TRUE(files_->Exists(path)) << path;
    EXPECT_TRUE(files_->Rename(path, "a:\\old.tmp")) << path;
    EXPECT_TRUE(fs::is_symlink(Path("a/old.tmp"))) << path;  // moved as a link
    EXPECT_TRUE(files_->Rename("a:\\new.tmp", path)) << path;
    EXPECT_TRUE(files_->Remove("a:\\old.tmp")) << path;
    EXPECT_FALSE(fs::is_symlink(Path(std::string("a/") + name))) << path;
  }
  EXPECT_EQ(ReadWholeFile(machine_file), "the machine's own");
  EXPECT_EQ(ReadWholeFile(Path("a/config.sys")), "new");
}

TEST_F(PosixFilesTest, ARenamedFileTakesTheProgramsSpelling) {
  dir_.Write("a/STARTWR1.NEW", "new");
  dir_.Write("a/Autoexec.Bat", "old");
  ASSERT_TRUE(files_->Remove("a:\\Autoexec.Bat"));
  ASSERT_TRUE(files_->Rename("a:\\STARTWR1.NEW", "a:\\autoexec.bat"));
  EXPECT_EQ(ReadWholeFile(Path("a/autoexec.bat")), "new");
  EXPECT_FALSE(files_->Exists("a:\\startwr1.new"));
}

TEST_F(PosixFilesTest, ExplainsAFailureWithTheHostPathAndTheReason) {
  dir_.Write("a/readonly.sys", "keep");
  fs::permissions(Path("a/readonly.sys"), fs::perms::owner_read);
  dir_.Write("c/config.sys", "a file");
  std::vector<dosfs::Failure> failures;
  auto refused = [&](std::string_view path) {
    failures.push_back(files_->TakeFailure(dosfs::Action::kOpen, path));
  };
  EXPECT_EQ(files_->OpenExisting("c:\\missing.bat"), kNoHandle);
  refused("c:\\missing.bat");
  EXPECT_EQ(files_->OpenExisting("c:\\config.sys\\x"), kNoHandle);
  refused("c:\\config.sys\\x");
  EXPECT_EQ(files_->OpenExisting("e:\\x"), kNoHandle);
  refused("e:\\x");
  EXPECT_EQ(files_->CreateReplacement("a:\\readonly.sys", "a:\\new.tmp"), kNoHandle);
  refused("a:\\readonly.sys");
  EXPECT_EQ(files_->CreateReplacement("a:\\x.sys", "a:\\nodir\\new.tmp"), kNoHandle);
  refused("a:\\x.sys");
  failures.push_back({dosfs::Action::kAllocate, "boot.dat", {}});
  EXPECT_EQ(StandardErrorOf([&] {
              for (const dosfs::Failure& failure : failures) files_->Explain(failure);
            }),
            "startwright: cannot open c:\\missing.bat (" + Path("c/missing.bat") +
                "): No such file or directory\n"
                "startwright: cannot open c:\\config.sys\\x (" + Path("c/config.sys/x") +
                "): No such file or directory\n"
                "startwright: cannot open e:\\x: drive E: has no folder\n"
                "startwright: cannot open a:\\readonly.sys (" + Path("a/readonly.sys") +
                "): the file is read-only\n"
                "startwright: cannot open a:\\x.sys (" + Path("a/nodir/new.tmp") +
                "): No such file or directory\n"
                "startwright: not enough memory for boot.dat\n");
}

TEST_F(PosixFilesTest, ANameThatMatchesSeveralFilesIsNotedOnce) {
  dir_.Write("c/AUTOEXEC.BAT", "upper");
  dir_.Write("c/autoexec.bat", "lower");
  dir_.Write("c/AutoExec.Bat", "mixed");
  EXPECT_EQ(StandardErrorOf([&] {
              EXPECT_EQ(ReadAll("c:\\Autoexec.bat"), "upper");
              EXPECT_TRUE(files_->Exists("C:\\AUTOEXEC.BAT"));
            }),
            "startwright: c:\\Autoexec.bat matches more than one file; using " +
                Path("c/AUTOEXEC.BAT") + ", not AutoExec.Bat, autoexec.bat\n");
}

TEST_F(PosixFilesTest, ASecondInvocationWaitsForTheFloppyAndSaysSo) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    int folder = ::open(Path("a").c_str(), O_RDONLY | O_DIRECTORY);
    ::flock(folder, LOCK_EX);
    // The record a startwright makes once it holds the lock, naming itself.
    builder::RecordSlot slot;
    slot.owner = host::FormatMark(PosixSystem().ThisProcess());
    slot.files[0] = {"AUTOEXEC.BAT", false, "STARTWR1.NEW", "STARTWR1.OLD", {}, {}};
    slot.files[1] = {"CONFIG.SYS", false, "STARTWR2.NEW", "STARTWR2.OLD", {}, {}};
    std::ofstream(Path("a/STARTWR.REC"), std::ios::binary) << builder::EncodeNewRecord(slot);
    [[maybe_unused]] ssize_t ignored = ::write(ready[1], "!", 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::_exit(0);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  std::string said = StandardErrorOf([&] { EXPECT_TRUE(files_->LockDrive('A')); });
  int status = 0;
  ::waitpid(holder, &status, 0);
  EXPECT_EQ(said, "startwright: waiting for another startwright (process " + std::to_string(holder) +
                      ") to finish with drive A: (" + Path("a") + ")\n");
  EXPECT_FALSE(files_->LockDrive('E'));  // no folder: nothing to lock
  ::close(ready[0]);
  ::close(ready[1]);
}

// The system calls themselves, on descriptors of the test's own.
TEST(PosixSystem, ADeviceThatTakesNothingAndAPipeThatCannotBeCommitted) {
  PosixSystem system;
  std::string reason;
  int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  EXPECT_EQ(system.Write(full, "abc", 3, true, reason), -1);
  EXPECT_EQ(reason, "No space left on device");
  ::close(full);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  EXPECT_EQ(system.Commit(pipe_ends[1], reason), dosfs::CommitResult::kNotSupported);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

TEST(PosixSystem, AClosedReaderFailsTheWriteInsteadOfKillingTheProgram) {
  PosixSystem system;
  system.CatchInterrupts();
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  std::string reason;
  EXPECT_EQ(system.Write(pipe_ends[1], "abc", 3, true, reason), -1);  // SIGPIPE would have ended the test
  EXPECT_EQ(reason, "Broken pipe");
  ::close(pipe_ends[1]);
}

TEST(PosixSystem, ANonBlockingConsoleIsWaitedFor) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::fcntl(pipe_ends[0], F_SETFL, O_NONBLOCK);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::write(pipe_ends[1], "y\n", 2), 2);
    ::close(pipe_ends[1]);
  });
  PosixSystem system;
  char data[8];
  std::string reason;
  EXPECT_EQ(system.Read(pipe_ends[0], data, sizeof data, true, reason), 2);  // not taken for the end
  EXPECT_EQ(system.Read(pipe_ends[0], data, sizeof data, true, reason), 0);
  writer.join();
  ::close(pipe_ends[0]);
}

}  // namespace
}  // namespace posix

namespace posix {
namespace {

// A child process's mark, as it would write it into a record.
host::ProcessMark MarkOf(PosixSystem& system, pid_t child) {
  host::ProcessMark mark = system.ThisProcess();
  mark.pid = static_cast<std::uint64_t>(child);
  if (mark.platform == "linux") {
    // The child's own start, read the way the program reads its own.
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int at = 3; at <= 22 && fields >> field; ++at) mark.start = field;
  }
  return mark;
}

TEST(PosixSystem, AProcessRunsUntilItHasEndedWhateverItsParentDoes) {
  PosixSystem system;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t child = ::fork();
  if (child == 0) {
    char byte;
    [[maybe_unused]] ssize_t ignored = ::read(go[0], &byte, 1);
    ::_exit(0);
  }
  const host::ProcessMark mark = MarkOf(system, child);
  EXPECT_TRUE(system.StillRuns(mark));
  host::ProcessMark reused = mark;
  reused.start += "0";
  if (mark.platform == "linux") {
    EXPECT_FALSE(system.StillRuns(reused));
  }
  ASSERT_EQ(::write(go[1], "!", 1), 1);
  // Ended but not yet collected by its parent.
  siginfo_t info = {};
  ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
  if (mark.platform == "linux") {
    EXPECT_FALSE(system.StillRuns(mark));
  }
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(system.StillRuns(mark));
  ::close(go[0]);
  ::close(go[1]);
}

}  // namespace
}  // namespace posix
