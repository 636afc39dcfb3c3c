#include "windows/windows_dos_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "host/host_platform.h"
#include "read_through.h"
#include "scoped_temp_dir.h"
#include "windows/windows_console.h"
#include "windows/windows_paths.h"
#include "windows/windows_text.h"

namespace windows {
namespace {

using dosfs::CommitResult;
using dosfs::Failure;
using dosfs::Handle;
using dosfs::kNoHandle;

// A pipe in place of a standard handle for the life of the object. The
// program reads a standard input pipe that the test feeds, and writes a
// standard output or error pipe that the test reads.
class StandardHandleOnPipe {
 public:
  explicit StandardHandleOnPipe(DWORD which) : which_(which), saved_(::GetStdHandle(which)) {
    ::CreatePipe(&read_end_, &write_end_, nullptr, 1 << 16);
    ::SetStdHandle(which, which == STD_INPUT_HANDLE ? read_end_ : write_end_);
  }
  ~StandardHandleOnPipe() {
    ::SetStdHandle(which_, saved_);
    CloseReader();
    CloseWriter();
  }
  StandardHandleOnPipe(const StandardHandleOnPipe&) = delete;
  StandardHandleOnPipe& operator=(const StandardHandleOnPipe&) = delete;

  void Feed(std::string_view bytes) {
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(write_end_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                            nullptr));
    ASSERT_EQ(written, bytes.size());
  }
  // Everything written to the pipe so far, without waiting for more.
  std::string Take() {
    std::string bytes;
    DWORD available = 0;
    while (::PeekNamedPipe(read_end_, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      std::string chunk(available, '\0');
      DWORD count = 0;
      if (!::ReadFile(read_end_, chunk.data(), available, &count, nullptr)) break;
      bytes.append(chunk, 0, count);
    }
    return bytes;
  }
  void CloseReader() { CloseEnd(read_end_); }
  void CloseWriter() { CloseEnd(write_end_); }

 private:
  static void CloseEnd(HANDLE& end) {
    if (end != nullptr) ::CloseHandle(end);
    end = nullptr;
  }

  DWORD which_;
  HANDLE saved_;
  HANDLE read_end_ = nullptr;
  HANDLE write_end_ = nullptr;
};

bool HostExists(const std::string& path) {
  return ::GetFileAttributesW(ApiPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD Attributes(const std::string& path) { return ::GetFileAttributesW(ApiPath(path).c_str()); }

class WindowsDosFilesTest : public testing::Test {
 protected:
  WindowsDosFilesTest() {
    drives_.folders['C'] = dir_.Folder("c").string();
    drives_.folders['A'] = dir_.Folder("a").string();
    drives_.folders['D'] = (dir_.path() / "not there").string();
    drives_.current_folder = dir_.Folder("data").string();
    files_ = std::make_unique<WindowsDosFiles>(drives_);
  }

  // The host path of a name in a drive's folder, as the file layer spells it.
  std::string OnDrive(char drive, const std::string& name) {
    return drives_.folders[drive] + "\\" + name;
  }

  std::string ReadAll(std::string_view dos_path) { return ReadThrough(*files_, dos_path); }

  // Replaces `dos_path` the way the program puts a boot file in place: the
  // new contents go into `temporary`, the old file is moved aside, the new
  // one takes its name and the old one goes.
  bool Replace(std::string_view dos_path, std::string_view temporary, const std::string& contents) {
    Handle handle = files_->CreateReplacement(dos_path, temporary);
    if (handle == kNoHandle) return false;
    EXPECT_EQ(files_->Write(handle, contents.data(), contents.size()), contents.size());
    EXPECT_EQ(files_->Commit(handle), CommitResult::kDone);
    EXPECT_TRUE(files_->Close(handle));
    bool had_old = files_->Exists(dos_path);
    if (had_old && !files_->Rename(dos_path, "a:\\startwr9.old")) return false;
    if (!files_->Rename(temporary, dos_path)) return false;
    return !had_old || files_->Remove("a:\\startwr9.old");
  }

  // The line on standard error that explains the last `what` of `dos_path`.
  std::string Explanation(Failure what, std::string_view dos_path) {
    StandardHandleOnPipe error(STD_ERROR_HANDLE);
    files_->ExplainFailure(what, dos_path);
    return error.Take();
  }

  static std::string Line(const std::string& verb, const std::string& dos_path,
                          const std::string& host_path, const std::string& reason) {
    std::string shown = host_path.empty() ? dos_path : dos_path + " (" + host_path + ")";
    return "startwright: cannot " + verb + " " + shown + ": " + reason + "\n";
  }

  ScopedTempDir dir_;
  host::DriveMap drives_;
  std::unique_ptr<WindowsDosFiles> files_;
};

TEST_F(WindowsDosFilesTest, FindsNamesWithoutRegardToCase) {
  dir_.Write("c/AUTOEXEC.BAT", "upper");
  dir_.Write("c/Dos/Himem.Sys", "himem");
  dir_.Write("data/Boot.Dat", "sections");
  EXPECT_EQ(ReadAll("c:\\autoexec.bat"), "upper");
  EXPECT_EQ(ReadAll("C:\\DOS\\HIMEM.SYS"), "himem");
  EXPECT_EQ(ReadAll("c:/dos/himem.sys"), "himem");
  EXPECT_EQ(ReadAll("boot.dat"), "sections");
  EXPECT_TRUE(files_->Exists("C:\\Autoexec.Bat"));

  // A taken name is taken in any case: the move is refused, both files stay.
  dir_.Write("a/TAKEN.TXT", "taken");
  dir_.Write("a/from.txt", "from");
  EXPECT_FALSE(files_->Rename("a:\\from.txt", "a:\\taken.txt"));
  EXPECT_EQ(ReadWholeFile(dir_.path() / "a" / "TAKEN.TXT"), "taken");
  EXPECT_EQ(ReadWholeFile(dir_.path() / "a" / "from.txt"), "from");
}

TEST_F(WindowsDosFilesTest, NamesOutsideAsciiKeepTheirLetters) {
  // Host names are UTF-8 inside the program, whatever the code page.
  const std::string folder = dir_.path().string() + "\\J\xc3\xbcrgen \xce\xa9 \xe6\x97\xa5";
  ASSERT_TRUE(::CreateDirectoryW(Wide(folder).c_str(), nullptr));
  HANDLE file = ::CreateFileW(Wide(folder + "\\AutoExec.Bat").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(file, "mine", 4, &written, nullptr);
  ::CloseHandle(file);
  drives_.folders['C'] = folder;
  files_ = std::make_unique<WindowsDosFiles>(drives_);
  EXPECT_EQ(ReadAll("c:\\autoexec.bat"), "mine");
  EXPECT_EQ(host::FolderEntries(folder), (std::vector<std::string>{"AutoExec.Bat"}));
  EXPECT_EQ(files_->OpenExisting("c:\\config.sys"), kNoHandle);
  EXPECT_EQ(Explanation(Failure::kOpen, "c:\\config.sys"),
            Line("open", "c:\\config.sys", folder + "\\config.sys", ErrorText(ERROR_FILE_NOT_FOUND)));
  EXPECT_TRUE(host::SameFolder(folder, folder + "\\."));
}

TEST_F(WindowsDosFilesTest, ReplacesAnExistingFileWhateverItsCase) {
  dir_.Write("a/CONFIG.SYS", "a much longer old text");
  ASSERT_TRUE(Replace("a:\\config.sys", "a:\\startwr2.new", "new"));
  EXPECT_EQ(ReadAll("a:\\config.sys"), "new");
  EXPECT_EQ(host::FolderEntries(drives_.folders['A']), (std::vector<std::string>{"config.sys"}));
}

TEST_F(WindowsDosFilesTest, RefusesWhatDosCouldNotOpenAndSaysWhy) {
  dir_.Folder("c/config.sys");
  struct Case {
    const char* dos_path;
    std::string host_path;
    std::string reason;
  } cases[] = {
      {"c:\\missing.bat", OnDrive('C', "missing.bat"), ErrorText(ERROR_FILE_NOT_FOUND)},
      {"c:\\nodir\\x.sys", OnDrive('C', "nodir\\x.sys"), ErrorText(ERROR_PATH_NOT_FOUND)},
      {"c:\\config.sys", OnDrive('C', "config.sys"), "not a regular file"},
      {"c:\\nul", OnDrive('C', "nul"), "not a regular file"},  // the device, in any folder
      {"d:\\x.sys", OnDrive('D', "x.sys"), ErrorText(ERROR_PATH_NOT_FOUND)},
      {"e:\\x.sys", "", "drive E: has no folder"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files_->OpenExisting(c.dos_path), kNoHandle) << c.dos_path;
    EXPECT_EQ(Explanation(Failure::kOpen, c.dos_path), Line("open", c.dos_path, c.host_path, c.reason));
  }
  EXPECT_FALSE(HostExists(drives_.folders['D']));
}

TEST_F(WindowsDosFilesTest, ADestinationThatCannotBeReplacedIsRefusedAndLeftAlone) {
  dir_.Write("a/config.sys", "keep");
  ASSERT_TRUE(::SetFileAttributesW(ApiPath(OnDrive('A', "config.sys")).c_str(),
                                   FILE_ATTRIBUTE_READONLY));
  dir_.Folder("a/autoexec.bat");
  struct Case {
    const char* dos_path;
    std::string reason;
  } cases[] = {
      {"a:\\config.sys", "the file is read-only"},
      {"a:\\autoexec.bat", "not a regular file"},
      {"a:\\nul", "not a regular file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files_->CreateReplacement(c.dos_path, "a:\\startwr2.new"), kNoHandle) << c.dos_path;
    std::string host_path = OnDrive('A', std::string(c.dos_path).substr(3));
    EXPECT_EQ(Explanation(Failure::kOpen, c.dos_path), Line("open", c.dos_path, host_path, c.reason));
    EXPECT_FALSE(HostExists(OnDrive('A', "startwr2.new"))) << c.dos_path;
  }
  ::SetFileAttributesW(ApiPath(OnDrive('A', "config.sys")).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadAll("a:\\config.sys"), "keep");
}

TEST_F(WindowsDosFilesTest, ADestinationLockedByAnotherProgramIsRefused) {
  struct Case {
    const char* held;
    DWORD share;
    bool refused;
  } cases[] = {
      {"for reading, shared for reading", FILE_SHARE_READ, true},
      {"for reading, shared for writing too", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {"for reading, shared for deletion too", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
       false},
  };
  std::string host_path = OnDrive('A', "config.sys");
  dir_.Write("a/config.sys", "old");
  for (const Case& c : cases) {
    HANDLE other = ::CreateFileW(ApiPath(host_path).c_str(), GENERIC_READ, c.share, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE) << c.held;
    Handle handle = files_->CreateReplacement("a:\\config.sys", "a:\\startwr2.new");
    EXPECT_EQ(handle == kNoHandle, c.refused) << c.held;
    if (c.refused) {
      EXPECT_EQ(Explanation(Failure::kOpen, "a:\\config.sys"),
                Line("open", "a:\\config.sys", host_path, ErrorText(ERROR_SHARING_VIOLATION)));
      EXPECT_FALSE(HostExists(OnDrive('A', "startwr2.new"))) << c.held;
    } else {
      EXPECT_TRUE(files_->Close(handle));
      EXPECT_TRUE(files_->Remove("a:\\startwr2.new"));
    }
    ::CloseHandle(other);
  }
}

TEST_F(WindowsDosFilesTest, TheNewFileKeepsTheAttributesOfTheOldOne) {
  const DWORD kMarked = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  dir_.Write("a/config.sys", "old");
  dir_.Write("a/autoexec.bat", "old");
  ::SetFileAttributesW(ApiPath(OnDrive('A', "config.sys")).c_str(), kMarked);
  ::SetFileAttributesW(ApiPath(OnDrive('A', "autoexec.bat")).c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((Attributes(OnDrive('A', "config.sys")) & kMarked) != kMarked) {
    GTEST_SKIP() << "this file system keeps no hidden or system attribute";
  }
  ASSERT_TRUE(Replace("a:\\config.sys", "a:\\startwr2.new", "new"));
  ASSERT_TRUE(Replace("a:\\autoexec.bat", "a:\\startwr1.new", "new"));
  EXPECT_EQ(Attributes(OnDrive('A', "config.sys")) & kMarked, kMarked);
  EXPECT_EQ(Attributes(OnDrive('A', "autoexec.bat")) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            0u);
  EXPECT_EQ(ReadAll("a:\\config.sys"), "new");
}

TEST_F(WindowsDosFilesTest, ATemporaryCanBeRemovedWhileItIsOpen) {
  Handle handle = files_->CreateReplacement("a:\\config.sys", "a:\\startwr2.new");
  ASSERT_NE(handle, kNoHandle);
  EXPECT_EQ(files_->Write(handle, "abc", 3), 3u);
  EXPECT_TRUE(files_->Remove("a:\\startwr2.new"));
  EXPECT_TRUE(files_->Close(handle));
  EXPECT_FALSE(HostExists(OnDrive('A', "startwr2.new")));
  EXPECT_FALSE(files_->Remove("a:\\startwr2.new"));  // nothing there any more
}

TEST_F(WindowsDosFilesTest, EveryByteOfAFileGoesThroughUnchanged) {
  const std::string bytes("line\r\nlf only\nlone cr\r\x1a after ctrl-z\0nul\r\n\x1a", 44);
  ASSERT_TRUE(Replace("a:\\config.sys", "a:\\startwr2.new", bytes));
  EXPECT_EQ(ReadWholeFile(dir_.path() / "a" / "config.sys"), bytes);
  EXPECT_EQ(ReadAll("a:\\config.sys"), bytes);
}

TEST_F(WindowsDosFilesTest, TheConsolePassesEveryByteAndEndsWithItsWriter) {
  const std::string bytes("y\r\nn\n\x1a\r9\0end", 12);
  {
    StandardHandleOnPipe input(STD_INPUT_HANDLE);
    WindowsDosFiles files(drives_);
    input.Feed(bytes);
    input.CloseWriter();
    std::string read;
    char chunk[5];
    for (long n; (n = files.Read(dosfs::kStandardInput, chunk, sizeof chunk)) > 0;) read.append(chunk, n);
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(files.Read(dosfs::kStandardInput, chunk, sizeof chunk), 0);  // the end, no failure
  }
  StandardHandleOnPipe output(STD_OUTPUT_HANDLE);
  WindowsDosFiles files(drives_);
  EXPECT_EQ(files.Write(dosfs::kStandardOutput, bytes.data(), bytes.size()), bytes.size());
  // A pipe is never committed: its flush would wait for a reader.
  EXPECT_EQ(files.Commit(dosfs::kStandardOutput), CommitResult::kNotSupported);
  EXPECT_EQ(output.Take(), bytes);
  output.CloseReader();
  EXPECT_EQ(files.Write(dosfs::kStandardOutput, "lost", 4), 0u);
}

TEST_F(WindowsDosFilesTest, AConsoleInputThatIsSlowIsWaitedFor) {
  StandardHandleOnPipe input(STD_INPUT_HANDLE);
  WindowsDosFiles files(drives_);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    input.Feed("y\n");
  });
  char data[8];
  EXPECT_EQ(files.Read(dosfs::kStandardInput, data, sizeof data), 2);  // not taken for the end
  writer.join();
  input.CloseWriter();
  EXPECT_EQ(files.Read(dosfs::kStandardInput, data, sizeof data), 0);
}

TEST_F(WindowsDosFilesTest, FoldersAreToldApartByTheirIdentity) {
  std::string a = drives_.folders['A'];
  std::string upper = a;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  dir_.Write("a/file.txt", "x");
  EXPECT_TRUE(host::IsFolder(a));
  EXPECT_TRUE(host::SameFolder(a, upper));
  EXPECT_TRUE(host::SameFolder(a, a + "\\."));
  EXPECT_FALSE(host::SameFolder(a, drives_.folders['C']));
  EXPECT_FALSE(host::SameFolder(OnDrive('A', "file.txt"), OnDrive('A', "file.txt")));
  EXPECT_FALSE(host::IsFolder(OnDrive('A', "file.txt")));
  EXPECT_FALSE(host::IsFolder(drives_.folders['D']));
}

TEST(WindowsProgram, KnowsTheFileItRunsFrom) {
  std::string path = host::RunningProgramPath(nullptr);
  const std::string kName = "startwright_host_tests.exe";
  ASSERT_GT(path.size(), kName.size());
  EXPECT_EQ(path.substr(path.size() - kName.size() - 1), "\\" + kName);
  FileIdentity identity;
  EXPECT_TRUE(IdentifyFile(path, identity));
  EXPECT_FALSE(identity.folder);
  bool absolute = path.substr(1, 2) == ":\\" || path.substr(0, 2) == "\\\\";
  EXPECT_TRUE(absolute) << path;
}

TEST(WindowsLongPaths, ALongPathIsHandedOverInTheFormWithoutLimit) {
  const std::string kName = "\\a-folder-name-thirty-characters";
  std::string tail;
  while (tail.size() < 300) tail += kName;
  std::wstring wide_tail = Wide(tail);
  struct Case {
    std::string path;
    std::wstring api_path;
  } cases[] = {
      {"C:\\dos\\c\\autoexec.bat", L"C:\\dos\\c\\autoexec.bat"},  // short: as it was
      {"c/autoexec.bat", L"c/autoexec.bat"},
      {"C:" + tail, L"\\\\?\\C:" + wide_tail},
      {"C:/dos/.." + tail, L"\\\\?\\C:" + wide_tail},
      {"\\\\server\\share" + tail, L"\\\\?\\UNC\\server\\share" + wide_tail},
      {"\\\\?\\C:" + tail, L"\\\\?\\C:" + wide_tail},
  };
  for (const Case& c : cases) EXPECT_TRUE(ApiPath(c.path) == c.api_path) << c.path;
  // A relative path is made absolute from the current folder.
  std::wstring relative = ApiPath(tail.substr(1));
  EXPECT_EQ(relative.substr(0, 4), L"\\\\?\\");
  EXPECT_EQ(relative.substr(relative.size() - wide_tail.size()), wide_tail);
}

TEST(WindowsLongPaths, AFloppyFolderFarPastTheOldLimitWorks) {
  ScopedTempDir dir;
  std::string folder = dir.path().string();
  std::vector<std::string> made;
  while (folder.size() < 400) {
    folder += "\\a-folder-name-thirty-characters";
    ASSERT_TRUE(::CreateDirectoryW(ApiPath(folder).c_str(), nullptr)) << folder.size();
    made.push_back(folder);
  }
  host::DriveMap drives;
  drives.folders['A'] = folder;
  {
    WindowsDosFiles files(drives);
    EXPECT_TRUE(host::IsFolder(folder));
    EXPECT_TRUE(files.LockDrive('A'));
    Handle handle = files.CreateReplacement("a:\\config.sys", "a:\\startwr2.new");
    ASSERT_NE(handle, kNoHandle);
    EXPECT_EQ(files.Write(handle, "long", 4), 4u);
    EXPECT_EQ(files.Commit(handle), CommitResult::kDone);
    EXPECT_TRUE(files.Close(handle));
    EXPECT_TRUE(files.Rename("a:\\startwr2.new", "A:\\CONFIG.SYS"));
    EXPECT_EQ(host::FolderEntries(folder), (std::vector<std::string>{"CONFIG.SYS"}));
    handle = files.OpenExisting("a:\\config.sys");
    ASSERT_NE(handle, kNoHandle);
    char data[8];
    EXPECT_EQ(files.Read(handle, data, sizeof data), 4);
    EXPECT_EQ(std::string(data, 4), "long");
    EXPECT_TRUE(files.Close(handle));
    EXPECT_TRUE(files.Remove("a:\\config.sys"));
    EXPECT_FALSE(files.Exists("a:\\config.sys"));
  }
  for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
    EXPECT_TRUE(::RemoveDirectoryW(ApiPath(*folder).c_str()));
  }
}

TEST_F(WindowsDosFilesTest, OneProgramAtATimeChangesAFloppy) {
  // The floppy's folder as another invocation might spell it.
  host::DriveMap same_floppy = drives_;
  same_floppy.folders['A'] += "\\.";
  host::DriveMap other_floppy = drives_;
  other_floppy.folders['A'] = drives_.folders['C'];

  StandardHandleOnPipe error(STD_ERROR_HANDLE);
  std::atomic<bool> release{false}, second_locked{false};
  // A mutex belongs to a thread: the first holder ends its thread to let go.
  std::thread first([&] {
    WindowsDosFiles files(drives_);
    EXPECT_TRUE(files.LockDrive('A'));
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::thread second([&] {
    WindowsDosFiles files(same_floppy);
    EXPECT_TRUE(files.LockDrive('A'));
    second_locked = true;
  });
  const std::string kWaiting = "startwright: waiting for another startwright to finish with drive A: (" +
                               same_floppy.folders['A'] + ")\n";
  std::string said;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (said.size() < kWaiting.size() && std::chrono::steady_clock::now() < give_up) {
    said += error.Take();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(said, kWaiting);
  EXPECT_FALSE(second_locked);
  {
    WindowsDosFiles files(other_floppy);  // another floppy is free
    EXPECT_TRUE(files.LockDrive('A'));
  }
  release = true;
  first.join();
  second.join();
  EXPECT_TRUE(second_locked);
  EXPECT_EQ(error.Take(), "");
}

// What the floppy guard does when the program is interrupted, reduced to
// one step: it removes the fresh file, and says on standard error that it
// did (the interrupt tests run in a child process, which the interrupt ends).
class RemovingCleanup : public dosfs::InterruptCleanup {
 public:
  RemovingCleanup(dosfs::DosFiles& files, const ScopedTempDir& dir) : files_(files), dir_(dir) {
    files_.Close(files_.CreateReplacement("a:\\autoexec.bat", "a:\\startwr1.new"));
    files_.SetInterruptCleanup(this);
  }
  void CleanUpAfterInterrupt() override {
    bool removed = files_.Remove("a:\\startwr1.new") && !files_.Exists("a:\\startwr1.new");
    std::fprintf(stderr, removed ? "cleanup removed the fresh file\n" : "cleanup failed\n");
    std::error_code ignored;  // the child ends without destructors: its folder goes here
    std::filesystem::remove_all(dir_.path(), ignored);
  }

 private:
  dosfs::DosFiles& files_;
  const ScopedTempDir& dir_;
};

const int kControlExit = static_cast<int>(STATUS_CONTROL_C_EXIT);

TEST_F(WindowsDosFilesTest, AnInterruptIsActedOnAtTheNextFileService) {
  EXPECT_EXIT(
      {
        RemovingCleanup cleanup(*files_, dir_);
        HandleConsoleControl(CTRL_C_EVENT);
        files_->Exists("a:\\autoexec.bat");
        std::exit(0);  // not reached: the interrupt ends the program
      },
      testing::ExitedWithCode(kControlExit), "cleanup removed the fresh file");
}

TEST_F(WindowsDosFilesTest, AClosedConsoleWaitsUntilTheFloppyIsPutBack) {
  EXPECT_EXIT(
      {
        RemovingCleanup cleanup(*files_, dir_);
        std::thread window_closed([] {
          HandleConsoleControl(CTRL_CLOSE_EVENT);
          ::ExitProcess(1);  // as Windows does once the handler returns
        });
        window_closed.detach();
        while (!InterruptPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        files_->Exists("a:\\autoexec.bat");
        std::exit(0);
      },
      testing::ExitedWithCode(kControlExit), "cleanup removed the fresh file");
}

TEST_F(WindowsDosFilesTest, AnInterruptEndsAWaitForConsoleInput) {
  EXPECT_EXIT(
      {
        StandardHandleOnPipe input(STD_INPUT_HANDLE);  // fed by nobody, and never closed
        WindowsDosFiles files(drives_);
        RemovingCleanup cleanup(files, dir_);
        std::thread control_c([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          HandleConsoleControl(CTRL_C_EVENT);
        });
        control_c.detach();
        char data[8];
        files.Read(dosfs::kStandardInput, data, sizeof data);
        std::exit(0);
      },
      testing::ExitedWithCode(kControlExit), "cleanup removed the fresh file");
}

TEST_F(WindowsDosFilesTest, AnInterruptEndsAWaitToWriteTheConsole) {
  EXPECT_EXIT(
      {
        StandardHandleOnPipe output(STD_OUTPUT_HANDLE);  // read by nobody: it fills up
        WindowsDosFiles files(drives_);
        RemovingCleanup cleanup(files, dir_);
        std::thread control_c([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          HandleConsoleControl(CTRL_C_EVENT);
        });
        control_c.detach();
        const std::string lots(1 << 20, 'x');
        files.Write(dosfs::kStandardOutput, lots.data(), lots.size());
        std::exit(0);
      },
      testing::ExitedWithCode(kControlExit), "cleanup removed the fresh file");
}

}  // namespace
}  // namespace windows
