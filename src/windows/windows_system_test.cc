#include "windows/windows_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "dosfs/program_end.h"
#include "host/host_files.h"
#include "read_through.h"
#include "scoped_temp_dir.h"
#include "windows/windows_console.h"
#include "windows/windows_paths.h"
#include "windows/windows_text.h"

namespace windows {
namespace {

using dosfs::Action;
using dosfs::CommitResult;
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

DWORD Attributes(const std::string& path) { return ::GetFileAttributesW(ApiPath(path).c_str()); }

// The DOS file services of this host on a temporary machine: drives C and
// A, a drive D whose folder is missing, and the data folder.
class WindowsFilesTest : public testing::Test {
 protected:
  WindowsFilesTest() {
    drives_.folders['C'] = dir_.Folder("c").string();
    drives_.folders['A'] = dir_.Folder("a").string();
    drives_.folders['D'] = (dir_.path() / "not there").string();
    drives_.current_folder = dir_.Folder("data").string();
    files_ = Open(drives_);
  }

  // The file services on `drives`, with the standard handles as they are now.
  std::unique_ptr<host::HostFiles> Open(const host::DriveMap& drives) {
    return std::make_unique<host::HostFiles>(host::OpenDrives(drives, system_), system_);
  }

  // The host path of a name in a drive's folder, as the file services spell it.
  std::string OnDrive(char drive, const std::string& name) {
    return drives_.folders[drive] + "\\" + name;
  }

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

  // The line on standard error that explains `what` of `dos_path`, refused
  // by the call just made.
  std::string Explanation(Action what, std::string_view dos_path) {
    const dosfs::Failure failure = files_->TakeFailure(what, dos_path);
    StandardHandleOnPipe error(STD_ERROR_HANDLE);
    files_->Explain(failure);
    return error.Take();
  }

  static std::string OpenLine(const std::string& dos_path, const std::string& host_path,
                              const std::string& reason) {
    std::string shown = host_path.empty() ? dos_path : dos_path + " (" + host_path + ")";
    return "startwright: cannot open " + shown + ": " + reason + "\r\n";
  }

  ScopedTempDir dir_;
  WindowsSystem system_;
  host::DriveMap drives_;
  std::unique_ptr<host::HostFiles> files_;
};

TEST_F(WindowsFilesTest, NamesOutsideAsciiKeepTheirLetters) {
  // Host names are UTF-8 inside the program, whatever the code page.
  const std::string folder = dir_.path().string() + "\\J\xc3\xbcrgen \xce\xa9 \xe6\x97\xa5";
  ASSERT_TRUE(::CreateDirectoryW(Wide(folder).c_str(), nullptr));
  const std::string file_name = "Auto\xc3\xa9x.Bat";
  HANDLE file = ::CreateFileW(Wide(folder + "\\" + file_name).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(file, "mine", 4, &written, nullptr);
  ::CloseHandle(file);
  drives_.folders['C'] = folder;
  files_ = Open(drives_);
  EXPECT_EQ(ReadThrough(*files_, "c:\\auto\xc3\xa9x.bat"), "mine");
  EXPECT_EQ(system_.ListFolder(folder), (std::vector<std::string>{file_name}));
  EXPECT_EQ(files_->OpenExisting("c:\\config.sys"), kNoHandle);
  EXPECT_EQ(Explanation(Action::kOpen, "c:\\config.sys"),
            OpenLine("c:\\config.sys", folder + "\\config.sys", ErrorText(ERROR_FILE_NOT_FOUND)));
  ASSERT_TRUE(system_.Identify(folder));
  EXPECT_TRUE(system_.Identify(folder)->folder);
  EXPECT_EQ(system_.FolderOf(folder + "\\" + file_name), folder);
}

TEST_F(WindowsFilesTest, ARefusalIsExplainedWithTheReasonWindowsGives) {
  dir_.Folder("c/config.sys");
  dir_.Folder("a/autoexec.bat");
  dir_.Write("a/config.sys", "keep");
  ASSERT_TRUE(::SetFileAttributesW(ApiPath(OnDrive('A', "config.sys")).c_str(),
                                   FILE_ATTRIBUTE_READONLY));
  struct Case {
    bool replace;  // else read
    const char* dos_path;
    std::string host_path;
    std::string reason;
  } cases[] = {
      {false, "c:\\missing.bat", OnDrive('C', "missing.bat"), ErrorText(ERROR_FILE_NOT_FOUND)},
      {false, "c:\\nodir\\x.sys", OnDrive('C', "nodir\\x.sys"), ErrorText(ERROR_PATH_NOT_FOUND)},
      {false, "c:\\config.sys", OnDrive('C', "config.sys"), "not a regular file"},
      {false, "c:\\nul", OnDrive('C', "nul"), "not a regular file"},  // the device, in any folder
      {false, "d:\\x.sys", OnDrive('D', "x.sys"), ErrorText(ERROR_PATH_NOT_FOUND)},
      {false, "e:\\x.sys", "", "drive E: has no folder"},
      {true, "a:\\config.sys", OnDrive('A', "config.sys"), "the file is read-only"},
      {true, "a:\\autoexec.bat", OnDrive('A', "autoexec.bat"), "not a regular file"},
      {true, "a:\\nul", OnDrive('A', "nul"), "not a regular file"},
  };
  for (const Case& c : cases) {
    Handle handle = c.replace ? files_->CreateReplacement(c.dos_path, "a:\\startwr2.new")
                              : files_->OpenExisting(c.dos_path);
    EXPECT_EQ(handle, kNoHandle) << c.dos_path;
    EXPECT_EQ(Explanation(Action::kOpen, c.dos_path), OpenLine(c.dos_path, c.host_path, c.reason));
    EXPECT_FALSE(system_.PathExists(OnDrive('A', "startwr2.new"))) << c.dos_path;
  }
  ::SetFileAttributesW(ApiPath(OnDrive('A', "config.sys")).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadThrough(*files_, "a:\\config.sys"), "keep");
}

TEST_F(WindowsFilesTest, ADestinationLockedByAnotherProgramIsRefused) {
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
      EXPECT_EQ(Explanation(Action::kOpen, "a:\\config.sys"),
                OpenLine("a:\\config.sys", host_path, ErrorText(ERROR_SHARING_VIOLATION)));
      EXPECT_FALSE(system_.PathExists(OnDrive('A', "startwr2.new"))) << c.held;
    } else {
      EXPECT_TRUE(files_->Close(handle));
      EXPECT_TRUE(files_->Remove("a:\\startwr2.new"));
    }
    ::CloseHandle(other);
  }
}

TEST_F(WindowsFilesTest, TheNewFileKeepsTheAttributesOfTheOldOne) {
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
  EXPECT_EQ(ReadThrough(*files_, "a:\\config.sys"), "new");
}

TEST_F(WindowsFilesTest, EveryByteOfAFileGoesThroughUnchanged) {
  const std::string bytes("line\r\nlf only\nlone cr\r\x1a after ctrl-z\0nul\r\n\x1a", 44);
  ASSERT_TRUE(Replace("a:\\config.sys", "a:\\startwr2.new", bytes));
  EXPECT_EQ(ReadWholeFile(dir_.path() / "a" / "config.sys"), bytes);
  EXPECT_EQ(ReadThrough(*files_, "a:\\config.sys"), bytes);
}

TEST_F(WindowsFilesTest, TheConsolePassesEveryByteAndEndsWithItsWriter) {
  const std::string bytes("y\r\nn\n\x1a\r9\0end", 12);
  {
    StandardHandleOnPipe input(STD_INPUT_HANDLE);
    std::unique_ptr<host::HostFiles> files = Open(drives_);
    input.Feed(bytes);
    input.CloseWriter();
    std::string read;
    char chunk[5];
    for (long n; (n = files->Read(dosfs::kStandardInput, chunk, sizeof chunk)) > 0;) {
      read.append(chunk, n);
    }
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(files->Read(dosfs::kStandardInput, chunk, sizeof chunk), 0);  // the end, no failure
  }
  StandardHandleOnPipe output(STD_OUTPUT_HANDLE);
  std::unique_ptr<host::HostFiles> files = Open(drives_);
  EXPECT_EQ(files->Write(dosfs::kStandardOutput, bytes.data(), bytes.size()), bytes.size());
  EXPECT_EQ(output.Take(), bytes);
  output.CloseReader();
  EXPECT_EQ(files->Write(dosfs::kStandardOutput, "lost", 4), 0u);
}

TEST_F(WindowsFilesTest, AConsoleInputThatIsSlowIsWaitedFor) {
  StandardHandleOnPipe input(STD_INPUT_HANDLE);
  std::unique_ptr<host::HostFiles> files = Open(drives_);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    input.Feed("y\n");
  });
  char data[8];
  EXPECT_EQ(files->Read(dosfs::kStandardInput, data, sizeof data), 2);  // not taken for the end
  writer.join();
  input.CloseWriter();
  EXPECT_EQ(files->Read(dosfs::kStandardInput, data, sizeof data), 0);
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
    WindowsSystem system;
    host::HostFiles files(host::OpenDrives(drives, system), system);
    EXPECT_TRUE(system.Identify(folder)->folder);
    EXPECT_TRUE(files.LockDrive('A'));
    Handle handle = files.CreateReplacement("a:\\config.sys", "a:\\startwr2.new");
    ASSERT_NE(handle, kNoHandle);
    EXPECT_EQ(files.Write(handle, "long", 4), 4u);
    EXPECT_EQ(files.Commit(handle), CommitResult::kDone);
    EXPECT_TRUE(files.Close(handle));
    EXPECT_TRUE(files.Rename("a:\\startwr2.new", "A:\\CONFIG.SYS"));
    EXPECT_EQ(system.ListFolder(folder), (std::vector<std::string>{"CONFIG.SYS"}));
    EXPECT_EQ(ReadThrough(files, "a:\\config.sys"), "long");
    EXPECT_TRUE(files.Remove("A:\\CONFIG.SYS"));  // removed by its exact name
    EXPECT_FALSE(files.Exists("a:\\config.sys"));
  }
  for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
    EXPECT_TRUE(::RemoveDirectoryW(ApiPath(*folder).c_str()));
  }
}

TEST_F(WindowsFilesTest, OneProgramAtATimeChangesAFloppy) {
  // The floppy's folder as another invocation might spell it.
  host::DriveMap same_floppy = drives_;
  same_floppy.folders['A'] += "\\.";
  host::DriveMap other_floppy = drives_;
  other_floppy.folders['A'] = drives_.folders['C'];

  StandardHandleOnPipe error(STD_ERROR_HANDLE);
  std::atomic<bool> release{false}, second_locked{false};
  // A mutex belongs to a thread: each invocation has its own.
  std::thread first([&] {
    WindowsSystem system;
    host::HostFiles files(host::OpenDrives(drives_, system), system);
    EXPECT_TRUE(files.LockDrive('A'));
    EXPECT_TRUE(files.LockDrive('A'));  // the same drive again: this program's already
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::thread second([&] {
    WindowsSystem system;
    host::HostFiles files(host::OpenDrives(same_floppy, system), system);
    EXPECT_TRUE(files.LockDrive('A'));
    second_locked = true;
  });
  // The first holds the lock without a record, as no startwright does for
  // long: after some 2 s the second takes it for another program's.
  const std::string kWaiting = "startwright: drive A: " + same_floppy.folders['A'] +
                               " is locked by another program; waiting (Ctrl-C to stop)\r\n";
  std::string said;
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (said.size() < kWaiting.size() && std::chrono::steady_clock::now() < give_up) {
    said += error.Take();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(said, kWaiting);
  EXPECT_FALSE(second_locked);
  {
    std::unique_ptr<host::HostFiles> files = Open(other_floppy);  // another floppy is free
    EXPECT_TRUE(files->LockDrive('A'));
    EXPECT_FALSE(files->LockDrive('E'));  // no folder: nothing to lock
  }
  release = true;
  first.join();
  second.join();
  EXPECT_TRUE(second_locked);
  EXPECT_EQ(error.Take(), "");
}

// The system calls themselves.
TEST(WindowsSystem, PathsAreTextWithWindowsRules) {
  WindowsSystem system;
  ScopedTempDir dir;
  const std::string root = dir.path().string();
  dir.Folder("floppy");
  const std::string floppy = root + "\\floppy";
  struct Case {
    std::string path;
    std::string folder_of;  // FolderOf(path)
    std::string resolved;   // ResolvePath(path)
  } cases[] = {
      {floppy, root, floppy},
      {root + "/floppy", root, root + "/floppy"},  // the user's spelling is kept
      {floppy + "\\", floppy, floppy + "\\"},
      {floppy + "\\.", floppy, floppy + "\\."},
      // The file calls trim a last name's closing spaces and dots, but not a
      // folder's before further names: such a folder is resolved.
      {floppy + " ", root, floppy},
      {floppy + ". .", root, floppy},
      {"C:\\", "C:\\", "C:\\"},
      {"C:\\autoexec.bat", "C:\\", "C:\\autoexec.bat"},
      {"C:autoexec.bat", "C:", "C:autoexec.bat"},  // in the current folder of drive C
      {"\\\\server\\share\\autoexec.bat", "\\\\server\\share\\", "\\\\server\\share\\autoexec.bat"},
      {"startwright.exe", ".", "startwright.exe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(system.FolderOf(c.path), c.folder_of) << c.path;
    EXPECT_EQ(system.ResolvePath(c.path), c.resolved) << c.path;
  }
  EXPECT_EQ(system.JoinPath("C:\\dos", "himem.sys"), "C:\\dos\\himem.sys");
  EXPECT_EQ(system.JoinPath("C:\\", "config.sys"), "C:\\config.sys");
  EXPECT_EQ(system.JoinPath("C:", "config.sys"), "C:config.sys");
  EXPECT_EQ(system.JoinPath("C:/dos/", "x"), "C:/dos/x");
}

TEST(WindowsSystem, DeviceNamesAreToldInEveryFormWindowsTakes) {
  WindowsSystem system;
  for (const char* device :
       {"CON", "con", "Con.txt", "CON.", "CON. .", "CON ", "con .txt", "PRN", "aux", "NUL.tar.gz",
        "COM1", "com9", "LPT1", "lpt9.log", "COM\xc2\xb9", "LPT\xc2\xb3", "CONIN$", "conout$.x",
        "C:\\games\\CON", "Z:/tmp/nul", "C:CON", "\\\\.\\COM3"}) {
    EXPECT_TRUE(system.NamesDevice(device)) << device;
  }
  for (const char* other :
       {"CONFIG", "CONS", "NULL", "COM0", "COM10", "LPT", "COM\xc2\xb4", "CONIN", "floppy",
        "C:\\CON\\floppy", "A CON", ".con", ""}) {
    EXPECT_FALSE(system.NamesDevice(other)) << other;
  }
}

TEST(WindowsSystem, FoldersAreListedAndToldApartByTheirIdentity) {
  WindowsSystem system;
  ScopedTempDir dir;
  const std::string a = dir.Folder("a").string();
  const std::string empty = dir.Folder("empty").string();
  const std::string file = dir.Write("a/file.txt", "x").string();
  std::string upper = a;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  EXPECT_EQ(system.ListFolder(a), (std::vector<std::string>{"file.txt"}));
  EXPECT_EQ(system.ListFolder(empty), std::vector<std::string>{});
  EXPECT_EQ(system.ListFolder(file), std::nullopt);
  EXPECT_EQ(system.ListFolder(a + "\\missing"), std::nullopt);
  auto same = [&](const std::string& x, const std::string& y) {
    std::optional<host::Identity> first = system.Identify(x), second = system.Identify(y);
    return first && second && first->device == second->device && first->index == second->index;
  };
  EXPECT_TRUE(same(a, upper));
  EXPECT_TRUE(same(a, a + "\\."));
  EXPECT_FALSE(same(a, empty));
  EXPECT_TRUE(system.Identify(a)->folder);
  EXPECT_FALSE(system.Identify(file)->folder);
  EXPECT_EQ(system.Identify(a + "\\missing"), std::nullopt);
  EXPECT_FALSE(system.PathExists(a + "\\missing"));
}

TEST(WindowsSystem, KnowsTheFileItRunsFrom) {
  WindowsSystem system;
  std::string path = system.RunningProgramPath(nullptr);
  const std::string kName = "startwright_host_tests.exe";
  ASSERT_GT(path.size(), kName.size());
  EXPECT_EQ(path.substr(path.size() - kName.size() - 1), "\\" + kName);
  ASSERT_TRUE(system.Identify(path));
  EXPECT_FALSE(system.Identify(path)->folder);
  bool absolute = path.substr(1, 2) == ":\\" || path.substr(0, 2) == "\\\\";
  EXPECT_TRUE(absolute) << path;
}

TEST(WindowsSystem, AFreshFileIsSharedForReadingAndRemovableWhileOpen) {
  WindowsSystem system;
  ScopedTempDir dir;
  const std::string path = system.JoinPath(dir.path().string(), "startwr2.new");
  std::string reason;
  std::optional<host::SystemHandle> file = system.CreateExclusively(path, {}, reason);
  ASSERT_TRUE(file) << reason;
  EXPECT_EQ(system.Write(*file, "abc", 3, true, reason), 3);
  EXPECT_EQ(ReadWholeFile(dir.path() / "startwr2.new"), "abc");  // another reader
  EXPECT_EQ(system.CreateExclusively(path, {}, reason), std::nullopt);  // never replaces
  EXPECT_EQ(reason, ErrorText(ERROR_FILE_EXISTS));
  EXPECT_TRUE(system.Remove(path, reason)) << reason;
  EXPECT_TRUE(system.Close(*file, reason));
  EXPECT_FALSE(system.PathExists(path));
}

// Creates an empty file at `path` as the program creates one, with what it
// takes over from `replaced`.
testing::AssertionResult CreateEmpty(WindowsSystem& system, const std::string& path,
                                     const host::Entry& replaced = {}) {
  std::string reason;
  std::optional<host::SystemHandle> file = system.CreateExclusively(path, replaced, reason);
  if (!file || !system.Close(*file, reason)) return testing::AssertionFailure() << reason;
  return testing::AssertionSuccess();
}

TEST(WindowsSystem, AWriteAfterASeekLandsWhereTheSeekWent) {
  WindowsSystem system;
  ScopedTempDir dir;
  const std::string path = system.JoinPath(dir.path().string(), "startwr.rec");
  std::string reason;
  std::optional<host::SystemHandle> file = system.CreateExclusively(path, {}, reason);
  ASSERT_TRUE(file) << reason;
  ASSERT_EQ(system.Write(*file, "abcdef", 6, false, reason), 6);
  struct Case {
    std::uint64_t offset;
    std::string bytes;
    std::string after;
  } cases[] = {
      {2, "XY", "abXYef"},
      {0, "1", "1bXYef"},
      {6, "gh", "1bXYefgh"},                              // at the end: added
      {10, "z", std::string("1bXYefgh\0\0z", 11)},        // past it: the gap holds zeros
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(system.Seek(*file, c.offset, reason)) << c.offset << ": " << reason;
    EXPECT_EQ(system.Write(*file, c.bytes.data(), c.bytes.size(), false, reason),
              static_cast<long>(c.bytes.size()));
    EXPECT_EQ(ReadWholeFile(dir.path() / "startwr.rec"), c.after) << c.offset;
  }
  EXPECT_FALSE(system.Seek(*file, 1ull << 63, reason));  // before the start, to Windows
  EXPECT_EQ(reason, ErrorText(ERROR_NEGATIVE_SEEK));
  EXPECT_TRUE(system.Close(*file, reason));

  // A read starts where the seek went too.
  std::optional<host::SystemHandle> reading = system.OpenForReading(path, reason);
  ASSERT_TRUE(reading) << reason;
  char read[4] = {};
  EXPECT_TRUE(system.Seek(*reading, 3, reason));
  EXPECT_EQ(system.Read(*reading, read, 3, false, reason), 3);
  EXPECT_STREQ(read, "Yef");
  EXPECT_TRUE(system.Close(*reading, reason));
}

TEST(WindowsSystem, AFolderIsCommittedWhereItCanBe) {
  WindowsSystem system;
  ScopedTempDir dir;
  const std::string folder = dir.Folder("a").string();
  std::string deep = folder;
  while (deep.size() < 300) {
    deep += "\\a-folder-name-thirty-characters";
    ASSERT_TRUE(::CreateDirectoryW(ApiPath(deep).c_str(), nullptr));
  }
  std::string reason;
  ASSERT_TRUE(CreateEmpty(system, system.JoinPath(folder, "startwr.rec")));
  EXPECT_TRUE(system.Rename(system.JoinPath(folder, "startwr.rec"),
                            system.JoinPath(folder, "STARTWR.REC"), reason));
  struct Case {
    const char* name;
    std::string folder;
    bool fails;  // else it is committed, or cannot be here
    std::string reason;
  } cases[] = {
      {"a folder with a new entry", folder, false, ""},
      {"its drive's root", folder.substr(0, 3), false, ""},
      {"a folder past the old path limit", deep, false, ""},
      {"a folder that is not there", folder + "\\missing", true, ErrorText(ERROR_FILE_NOT_FOUND)},
      {"one in a folder that is not there", folder + "\\missing\\x", true,
       ErrorText(ERROR_PATH_NOT_FOUND)},
  };
  for (const Case& c : cases) {
    reason.clear();
    CommitResult result = system.CommitFolder(c.folder, reason);
    if (c.fails) {
      EXPECT_EQ(result, CommitResult::kFailed) << c.name;
    } else {
      EXPECT_NE(result, CommitResult::kFailed) << c.name << ": " << reason;
    }
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

TEST(WindowsSystem, ANewFileHasTheArchiveAttributeAndTheHiddenAndSystemOnesOfTheOldFile) {
  WindowsSystem system;
  ScopedTempDir dir;
  const std::string old_file = system.JoinPath(dir.path().string(), "config.sys");
  const std::string new_file = system.JoinPath(dir.path().string(), "startwr2.new");
  const DWORD kNoFile = 0;
  const DWORD kShown = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_TEMPORARY;
  struct Case {
    const char* name;
    DWORD old_attributes;
    DWORD new_attributes;
  } cases[] = {
      {"nothing replaced", kNoFile, FILE_ATTRIBUTE_ARCHIVE},
      {"a file of no attribute", FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_ARCHIVE},
      {"a hidden file", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
      {"a system file", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE,
       FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM},
      {"a hidden system file", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {"a temporary file", FILE_ATTRIBUTE_TEMPORARY, FILE_ATTRIBUTE_ARCHIVE},
  };
  for (const Case& c : cases) {
    if (c.old_attributes != kNoFile) {
      dir.Write("config.sys", "old");
      ASSERT_TRUE(::SetFileAttributesW(ApiPath(old_file).c_str(), c.old_attributes)) << c.name;
      const DWORD kKeptApart = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
      if ((Attributes(old_file) & kKeptApart) != (c.old_attributes & kKeptApart)) {
        GTEST_SKIP() << "this file system keeps no hidden or system attribute";
      }
    }
    host::Entry replaced;
    std::string reason;
    ASSERT_TRUE(system.Inspect(old_file, replaced, reason)) << c.name << ": " << reason;
    ASSERT_TRUE(CreateEmpty(system, new_file, replaced)) << c.name;
    EXPECT_EQ(Attributes(new_file) & kShown, c.new_attributes) << c.name;
    EXPECT_TRUE(system.Remove(new_file, reason)) << c.name << ": " << reason;
    if (c.old_attributes != kNoFile) {
      EXPECT_TRUE(system.Remove(old_file, reason)) << c.name;
    }
  }
}

TEST(WindowsSystem, AHiddenOrSystemLeftoverIsMovedAndRemovedAReadOnlyOneOnlyMoved) {
  // The program makes files hidden or system as the files they replace
  // were; a read-only file is one someone else made so.
  WindowsSystem system;
  ScopedTempDir dir;
  const std::string left = system.JoinPath(dir.path().string(), "startwr1.new");
  const std::string moved = system.JoinPath(dir.path().string(), "AUTOEXEC.BAT");
  struct Case {
    const char* name;
    DWORD attributes;
    bool removable;
  } cases[] = {
      {"hidden", FILE_ATTRIBUTE_HIDDEN, true},
      {"hidden, system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
      {"read-only", FILE_ATTRIBUTE_READONLY, false},
  };
  for (const Case& c : cases) {
    host::Entry made_as;
    made_as.kind = host::Entry::Kind::kFile;
    made_as.kept_mode = host::WindowsAttributes{c.attributes};
    ASSERT_TRUE(CreateEmpty(system, left, made_as)) << c.name;
    ASSERT_TRUE(::SetFileAttributesW(ApiPath(left).c_str(), c.attributes)) << c.name;
    std::string reason;
    EXPECT_TRUE(system.Rename(left, moved, reason)) << c.name << ": " << reason;
    EXPECT_FALSE(system.PathExists(left)) << c.name;
    EXPECT_EQ(system.Remove(moved, reason), c.removable) << c.name << ": " << reason;
    EXPECT_EQ(system.PathExists(moved), !c.removable) << c.name;
    if (!c.removable) {
      EXPECT_EQ(reason, ErrorText(ERROR_ACCESS_DENIED)) << c.name;
      ::SetFileAttributesW(ApiPath(moved).c_str(), FILE_ATTRIBUTE_NORMAL);
      EXPECT_TRUE(system.Remove(moved, reason)) << c.name << ": " << reason;
    }
  }
}

TEST(WindowsSystem, TextForTheUserGoesToAPipeAsUtf8) {
  WindowsSystem system;
  StandardHandleOnPipe output(STD_OUTPUT_HANDLE);
  StandardHandleOnPipe error(STD_ERROR_HANDLE);
  const std::string text = "default: C:\\Start Wright \xc3\xbc Jos\xc3\xa9\\data\n";
  EXPECT_TRUE(system.WriteStandardOutput(text));
  system.WriteErrorLine("startwright: J\xc3\xbcrgen");
  // The help, the version and the lines on standard error are Windows
  // text: their lines end CR LF.
  EXPECT_EQ(output.Take(), "default: C:\\Start Wright \xc3\xbc Jos\xc3\xa9\\data\r\n");
  EXPECT_EQ(error.Take(), "startwright: J\xc3\xbcrgen\r\n");
  output.CloseReader();
  EXPECT_FALSE(system.WriteStandardOutput(text));
}

// Another program holding `path` open for reading, sharing `share`, from
// the object's making until `milliseconds` later (or its end, for -1).
class HeldBySomeoneElse {
 public:
  HeldBySomeoneElse(const std::string& path, DWORD share, int milliseconds)
      : held_(::CreateFileW(ApiPath(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (milliseconds >= 0) {
      letting_go_ = std::thread([this, milliseconds] {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        LetGo();
      });
    }
  }
  ~HeldBySomeoneElse() {
    if (letting_go_.joinable()) letting_go_.join();
    LetGo();
  }
  HeldBySomeoneElse(const HeldBySomeoneElse&) = delete;
  HeldBySomeoneElse& operator=(const HeldBySomeoneElse&) = delete;

  bool held() const { return held_ != INVALID_HANDLE_VALUE; }

 private:
  void LetGo() {
    HANDLE held = held_.exchange(INVALID_HANDLE_VALUE);
    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
  }

  std::atomic<HANDLE> held_;
  std::thread letting_go_;
};

TEST(WindowsSystem, AFileAnotherProgramHoldsIsWaitedForUntilTheRetriesAreSpent) {
  WindowsSystem system;
  ScopedTempDir dir;
  const std::string held = system.JoinPath(dir.path().string(), "STARTWR1.OLD");
  const std::string other = system.JoinPath(dir.path().string(), "AUTOEXEC.BAT");
  struct Case {
    const char* name;
    DWORD share;
    int held_for;  // milliseconds, or -1: past the retries
    bool (*call)(WindowsSystem& system, const std::string& held, const std::string& other,
                 std::string& reason);
    bool done;
  };
  auto remove = [](WindowsSystem& system, const std::string& held, const std::string&,
                   std::string& reason) { return system.Remove(held, reason); };
  auto rename = [](WindowsSystem& system, const std::string& held, const std::string& other,
                   std::string& reason) { return system.Rename(held, other, reason); };
  const Case cases[] = {
      {"removed, held a moment", FILE_SHARE_READ, 100, remove, true},
      {"removed, held a moment sharing writes", FILE_SHARE_READ | FILE_SHARE_WRITE, 400, remove,
       true},
      {"renamed, held a moment", FILE_SHARE_READ, 100, rename, true},
      {"removed, held past the retries", FILE_SHARE_READ, -1, remove, false},
      {"renamed, held past the retries", FILE_SHARE_READ | FILE_SHARE_WRITE, -1, rename, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(CreateEmpty(system, held)) << c.name;
    std::string reason;
    {
      HeldBySomeoneElse holder(held, c.share, c.held_for);
      ASSERT_TRUE(holder.held()) << c.name;
      EXPECT_EQ(c.call(system, held, other, reason), c.done) << c.name << ": " << reason;
    }
    EXPECT_EQ(reason, c.done ? "" : ErrorText(ERROR_SHARING_VIOLATION)) << c.name;
    EXPECT_EQ(system.PathExists(held), !c.done) << c.name;
    system.Remove(held, reason);
    system.Remove(other, reason);
  }
}

// What the floppy guard does when the program ends, reduced to one step:
// it removes the fresh file, and says on standard error that it did (the
// interrupt tests run in a child process, which the interrupt ends).
class RemovingCleanup : public dosfs::Cleanup {
 public:
  RemovingCleanup(dosfs::DosFiles& files, const ScopedTempDir& dir) : files_(files), dir_(dir) {
    files_.Close(files_.CreateReplacement("a:\\autoexec.bat", "a:\\startwr1.new"));
    dosfs::ProgramEnd::SetCleanup(this);
  }
  void CleanUp() override {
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

TEST_F(WindowsFilesTest, AnInterruptIsActedOnAtTheNextFileService) {
  EXPECT_EXIT(
      {
        dosfs::ProgramEnd end(system_);
        RemovingCleanup cleanup(*files_, dir_);
        HandleConsoleControl(CTRL_C_EVENT);
        files_->Exists("a:\\autoexec.bat");
        std::exit(0);  // not reached: the interrupt ends the program
      },
      testing::ExitedWithCode(kControlExit), "cleanup removed the fresh file");
}

TEST_F(WindowsFilesTest, AClosedConsoleWaitsUntilTheFloppyIsPutBack) {
  EXPECT_EXIT(
      {
        dosfs::ProgramEnd end(system_);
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

// Ctrl-C a moment after `body` has begun to wait for the console.
template <typename Body>
void ControlCDuring(Body body) {
  std::thread control_c([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    HandleConsoleControl(CTRL_C_EVENT);
    // Ended with the process: a thread that is itself ending as the process
    // ends may hold what the run-time's end waits for.
    ::Sleep(INFINITE);
  });
  control_c.detach();
  body();
}

TEST_F(WindowsFilesTest, AnInterruptEndsAWaitForTheConsole) {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE}) {
    EXPECT_EXIT(
        {
          // Fed by nobody and never closed, or read by nobody: it fills up.
          StandardHandleOnPipe console(which);
          std::unique_ptr<host::HostFiles> files = Open(drives_);
          dosfs::ProgramEnd end(system_);
          RemovingCleanup cleanup(*files, dir_);
          ControlCDuring([&] {
            std::string data(1 << 20, 'x');
            if (which == STD_INPUT_HANDLE) files->Read(dosfs::kStandardInput, data.data(), 8);
            else files->Write(dosfs::kStandardOutput, data.data(), data.size());
          });
          std::exit(0);
        },
        testing::ExitedWithCode(kControlExit), "cleanup removed the fresh file")
        << (which == STD_INPUT_HANDLE ? "input" : "output");
  }
}

TEST_F(WindowsFilesTest, AnInterruptEndsAWaitForAHeldFileAndTheCleanupRuns) {
  // Let go before the retries are spent: only an interrupt that ends the
  // waits, and is acted on at once, keeps the removal from going through.
  ASSERT_TRUE(CreateEmpty(system_, OnDrive('A', "STARTWR1.OLD")));
  EXPECT_EXIT(
      {
        dosfs::ProgramEnd end(system_);
        RemovingCleanup cleanup(*files_, dir_);
        HeldBySomeoneElse holder(OnDrive('A', "STARTWR1.OLD"), FILE_SHARE_READ, 400);
        ControlCDuring([&] {
          const bool removed = files_->Remove("a:\\STARTWR1.OLD");
          std::fprintf(stderr, "went on, removed: %d\n", removed);
        });
        std::exit(0);
      },
      testing::ExitedWithCode(kControlExit), "cleanup removed the fresh file");
}

TEST(WindowsSystem, AReadLeftByAnInterruptIsWaitedForWhenAskedAgain) {
  EXPECT_EXIT(
      {
        StandardHandleOnPipe input(STD_INPUT_HANDLE);
        WindowsSystem system;
        HandleConsoleControl(CTRL_C_EVENT);
        char data[8] = {};
        std::string reason;
        const host::SystemHandle console = system.StandardInput();
        long first = system.Read(console, data, sizeof data, true, reason);
        input.Feed("y\n");
        input.CloseWriter();
        long again = system.Read(console, data, sizeof data, false, reason);
        long end = system.Read(console, data + 2, sizeof data - 2, false, reason);
        std::fprintf(stderr, "read %ld, %ld, %ld: %s\n", first, again, end, data);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "read -2, 2, 0: y");
}

TEST(WindowsSystem, APauseEndsWhenAnInterruptComes) {
  EXPECT_EXIT(
      {
        WindowsSystem system;
        for (int milliseconds : {0, 1, -1, INT_MIN}) system.Pause(milliseconds);  // none forever
        ControlCDuring([&] { system.Pause(INT_MAX); });
        std::fprintf(stderr, "paused, interrupted: %d\n", system.InterruptPending());
        std::exit(0);
      },
      testing::ExitedWithCode(0), "paused, interrupted: 1");
}

}  // namespace
}  // namespace windows
