// Disk images as the Windows host opens, reads, writes and locks them.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "scoped_temp_dir.h"
#include "windows/test_child.h"
#include "windows/windows_paths.h"
#include "windows/windows_system.h"
#include "windows/windows_text.h"

namespace windows {
namespace {

using host::ImageRefusal;
using host::LockResult;

// The test program, started again with this argument and a path, is a child
// that opens the image at the path for writing and locks it, as a run does,
// tells on standard output whether each worked ("opened 1 locked 1"), and
// ends once its standard input ends.
constexpr std::wstring_view kHoldImage = L" --hold-image ";

[[maybe_unused]] const bool kIsChild = [] {
  const std::wstring_view command = ::GetCommandLineW();
  const std::size_t flag = command.find(kHoldImage);
  if (flag == std::wstring_view::npos) return false;
  const std::string path = Utf8(command.substr(flag + kHoldImage.size()));
  WindowsSystem system;
  ImageRefusal refusal;
  std::string reason;
  const bool opened = system.OpenImage(path, true, refusal, reason).has_value();
  const bool locked = system.Lock(path, false, reason) == LockResult::kLocked;
  const std::string line =
      "opened " + std::to_string(opened) + " locked " + std::to_string(locked) + "\n";
  TellAndHoldUntilInputEnds(line);
}();

// That child, held by the test: it holds the image until it is ended.
class ImageHoldingChild {
 public:
  ImageHoldingChild() = default;
  ~ImageHoldingChild() {
    End();
    Close(process_);
    Close(output_);
  }
  ImageHoldingChild(const ImageHoldingChild&) = delete;
  ImageHoldingChild& operator=(const ImageHoldingChild&) = delete;

  // Starts it on `image` and returns the line it tells once it holds it
  // ("" when it could not be started).
  std::string Start(const std::string& image) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE child_input = nullptr, child_output = nullptr;
    if (!::CreatePipe(&child_input, &input_, &inherited, 0)) return "";
    if (!::CreatePipe(&output_, &child_output, &inherited, 0)) return "";
    ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input;
    startup.hStdOutput = child_output;
    std::wstring command = L"\"" + Wide(WindowsSystem().RunningProgramPath(nullptr)) + L"\"" +
                           std::wstring(kHoldImage) + Wide(image);
    PROCESS_INFORMATION started = {};
    const bool created = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &started);
    Close(child_input);
    Close(child_output);  // so that the read below ends if the child does
    if (!created) return "";
    ::CloseHandle(started.hThread);
    process_ = started.hProcess;
    return ReadLine();
  }

  // Lets it end, by closing its input, and waits until it has.
  void End() {
    Close(input_);
    if (process_ != nullptr) ::WaitForSingleObject(process_, INFINITE);
  }

 private:
  static void Close(HANDLE& handle) {
    if (handle != nullptr) ::CloseHandle(handle);
    handle = nullptr;
  }

  std::string ReadLine() {
    std::string line;
    char byte;
    DWORD count = 0;
    while (::ReadFile(output_, &byte, 1, &count, nullptr) && count > 0 && byte != '\n') {
      line += byte;
    }
    return line;
  }

  HANDLE process_ = nullptr;
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
};

// Bytes no two nearby offsets share, so that a byte read from the wrong
// place shows.
std::string Pattern(std::size_t size, unsigned seed = 0) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 251 + seed) & 0xff);
  }
  return bytes;
}

constexpr std::size_t kImageSize = 64 * 1024;

// An image file in a fresh folder, and the system that opens it.
class WindowsImageTest : public testing::Test {
 protected:
  WindowsImageTest() : image_(dir_.Write("boot.img", Pattern(kImageSize)).string()) {}

  // Opens the image; the refusal and the reason go to `refusal_` and `reason_`.
  std::optional<host::ImageFile> Open(bool writable, const std::string& path = "") {
    refusal_ = ImageRefusal::kNoMedium;  // never the answer here: shows it was set
    reason_.clear();
    return system_.OpenImage(path.empty() ? image_ : path, writable, refusal_, reason_);
  }

  testing::AssertionResult Close(const std::optional<host::ImageFile>& image) {
    std::string reason;
    if (!image) return testing::AssertionFailure() << "not open";
    if (!system_.Close(image->handle, reason)) return testing::AssertionFailure() << reason;
    return testing::AssertionSuccess();
  }

  HANDLE OpenOther(DWORD access, DWORD share) {
    return ::CreateFileW(ApiPath(image_).c_str(), access, share, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  }

  ScopedTempDir dir_;
  const std::string image_;
  WindowsSystem system_;
  ImageRefusal refusal_ = ImageRefusal::kFailed;
  std::string reason_;
};

TEST_F(WindowsImageTest, AnImageOpensWithItsSizeForReadingOrWriting) {
  const std::string empty = dir_.Write("empty.img", "").string();
  const std::string odd = dir_.Write("odd.img", Pattern(1475)).string();
  struct Case {
    std::string path;
    std::uint64_t size;
  } cases[] = {{image_, kImageSize}, {empty, 0}, {odd, 1475}};
  for (const Case& c : cases) {
    for (bool writable : {false, true}) {
      std::optional<host::ImageFile> image = Open(writable, c.path);
      ASSERT_TRUE(image) << c.path << ": " << reason_;
      EXPECT_EQ(image->size, c.size) << c.path;
      EXPECT_FALSE(image->block_device);
      EXPECT_NE(image->handle, reinterpret_cast<host::SystemHandle>(INVALID_HANDLE_VALUE));
      EXPECT_TRUE(Close(image));
    }
  }
}

TEST_F(WindowsImageTest, WhatIsNoImageIsRefusedWithTheReason) {
  dir_.Folder("floppy");
  const std::string protected_image = dir_.Write("protected.img", "x").string();
  ASSERT_TRUE(::SetFileAttributesW(ApiPath(protected_image).c_str(), FILE_ATTRIBUTE_READONLY));
  // Windows refuses to write a read-only file, but Wine run by root lets it
  // be written, as the Unix file beneath it lets root: the image follows
  // the system.
  HANDLE probe = ::CreateFileW(ApiPath(protected_image).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  const bool write_protected = probe == INVALID_HANDLE_VALUE;
  if (!write_protected) ::CloseHandle(probe);
  struct Case {
    std::string path;
    bool writable;
    std::string reason;  // empty: it opens
  } cases[] = {
      {dir_.path().string() + "\\missing.img", false, ErrorText(ERROR_FILE_NOT_FOUND)},
      {dir_.path().string() + "\\missing\\boot.img", true, ErrorText(ERROR_PATH_NOT_FOUND)},
      {dir_.path().string() + "\\floppy", false, "neither a folder nor a disk image"},
      {dir_.path().string() + "\\floppy", true, "neither a folder nor a disk image"},
      {"NUL", false, "neither a folder nor a disk image"},
      {protected_image, true, write_protected ? ErrorText(ERROR_ACCESS_DENIED) : ""},
      {protected_image, false, ""},
  };
  for (const Case& c : cases) {
    std::optional<host::ImageFile> image = Open(c.writable, c.path);
    EXPECT_EQ(image.has_value(), c.reason.empty()) << c.path;
    if (image) {
      EXPECT_TRUE(Close(image));
      continue;
    }
    EXPECT_EQ(refusal_, ImageRefusal::kFailed) << c.path;
    EXPECT_EQ(reason_, c.reason) << c.path;
  }
  ::SetFileAttributesW(ApiPath(protected_image).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsImageTest, AnImageFarPastTheOldPathLimitOpens) {
  std::string folder = dir_.path().string();
  std::vector<std::string> made;
  while (folder.size() < 400) {
    folder += "\\a-folder-name-thirty-characters";
    ASSERT_TRUE(::CreateDirectoryW(ApiPath(folder).c_str(), nullptr)) << folder.size();
    made.push_back(folder);
  }
  const std::string path = folder + "\\boot.img";
  ASSERT_TRUE(::CopyFileW(ApiPath(image_).c_str(), ApiPath(path).c_str(), TRUE));
  for (bool writable : {false, true}) {
    std::optional<host::ImageFile> image = Open(writable, path);
    ASSERT_TRUE(image) << reason_;
    EXPECT_EQ(image->size, kImageSize);
    EXPECT_TRUE(Close(image));
  }
  EXPECT_EQ(system_.Lock(path, false, reason_), LockResult::kLocked);
  EXPECT_TRUE(::DeleteFileW(ApiPath(path).c_str()));
  for (auto made_folder = made.rbegin(); made_folder != made.rend(); ++made_folder) {
    EXPECT_TRUE(::RemoveDirectoryW(ApiPath(*made_folder).c_str()));
  }
}

TEST_F(WindowsImageTest, AnImageThatOthersWriteOrKeepWritersFromIsInUse) {
  // Another program's handle on the image, and whether each open is refused
  // while it is there; an image open for reading is shared with anyone who
  // does not keep readers out.
  struct Case {
    const char* other;
    DWORD access;
    DWORD share;
    bool writing_refused;
    bool reading_refused;
  } cases[] = {
      {"writing, sharing everything", GENERIC_READ | GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false, false},
      {"writing, sharing reading and writing, as a run does", GENERIC_READ | GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE, false, false},
      {"writing, sharing reading", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, true, false},
      {"writing only, sharing nothing", GENERIC_WRITE, 0, true, true},
      {"reading, sharing everything", GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false, false},
      {"reading, sharing reading", GENERIC_READ, FILE_SHARE_READ, true, false},
      {"reading, sharing nothing", GENERIC_READ, 0, true, true},
  };
  for (const Case& c : cases) {
    HANDLE other = OpenOther(c.access, c.share);
    ASSERT_NE(other, INVALID_HANDLE_VALUE) << c.other;
    for (bool writable : {true, false}) {
      const bool refused = writable ? c.writing_refused : c.reading_refused;
      std::optional<host::ImageFile> image = Open(writable, image_);
      EXPECT_EQ(!image, refused) << c.other << (writable ? ", writing" : ", reading");
      if (image) {
        EXPECT_TRUE(Close(image));
      } else {
        EXPECT_EQ(refusal_, ImageRefusal::kInUse) << c.other;
        EXPECT_EQ(reason_, ErrorText(ERROR_SHARING_VIOLATION)) << c.other;
      }
    }
    ::CloseHandle(other);
  }
  // Once the others are gone, it opens for writing again.
  EXPECT_TRUE(Close(Open(true)));
}

TEST_F(WindowsImageTest, AnImageWithBytesLockedByAnotherProgramIsInUseForWriting) {
  struct Case {
    const char* lock;
    DWORD flags;
    std::uint64_t offset;
    DWORD length;
  } cases[] = {
      {"the boot sector, exclusively", LOCKFILE_EXCLUSIVE_LOCK, 0, 512},
      {"one byte at the end, shared", 0, kImageSize - 1, 1},
      {"bytes past the end", LOCKFILE_EXCLUSIVE_LOCK, kImageSize * 2, 16},
  };
  for (const Case& c : cases) {
    HANDLE other = OpenOther(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(other, INVALID_HANDLE_VALUE) << c.lock;
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(c.offset);
    ASSERT_TRUE(::LockFileEx(other, c.flags | LOCKFILE_FAIL_IMMEDIATELY, 0, c.length, 0, &at))
        << c.lock;
    EXPECT_FALSE(Open(true)) << c.lock;
    EXPECT_EQ(refusal_, ImageRefusal::kInUse) << c.lock;
    EXPECT_EQ(reason_, "locked by another program") << c.lock;
    EXPECT_TRUE(Close(Open(false))) << c.lock << ": " << reason_;  // reading looks at no lock
    ::CloseHandle(other);  // which lets the lock go
    EXPECT_TRUE(Close(Open(true))) << c.lock << ": " << reason_;
  }
}

TEST_F(WindowsImageTest, RunsOnOneImageOpenItTogetherAndTakeTurnsAtTheLock) {
  // Two runs open the image for writing at once: the lock, not the open,
  // lets one of them write at a time.
  std::optional<host::ImageFile> writing = Open(true);
  ASSERT_TRUE(writing) << reason_;
  std::optional<host::ImageFile> second = Open(true);
  EXPECT_TRUE(second) << reason_;
  EXPECT_TRUE(Close(second));
  std::optional<host::ImageFile> reading = Open(false);
  EXPECT_TRUE(reading) << reason_;
  EXPECT_TRUE(Close(reading));

  // Another run, in a process of its own, which holds the image and its
  // lock while the test looks.
  ImageHoldingChild child;
  EXPECT_EQ(child.Start(image_), "opened 1 locked 1");
  EXPECT_TRUE(Close(writing));
  EXPECT_EQ(system_.Lock(image_, false, reason_), LockResult::kHeld);
  child.End();
  EXPECT_EQ(system_.Lock(image_, false, reason_), LockResult::kLocked);

  ImageHoldingChild writer;
  EXPECT_EQ(writer.Start(dir_.Write("other.img", "x").string()), "opened 1 locked 1");
  const std::string other = (dir_.path() / "other.img").string();
  EXPECT_TRUE(Close(Open(true, other))) << reason_;
  EXPECT_TRUE(Close(Open(false, other))) << reason_;
  EXPECT_EQ(system_.Lock(other, false, reason_), LockResult::kHeld);
  EXPECT_EQ(system_.Lock(other, true, reason_), LockResult::kHeld);  // waits a while, then tells
  writer.End();
  EXPECT_TRUE(Close(Open(true, other))) << reason_;
}

TEST_F(WindowsImageTest, BytesAreReadAndWrittenAtTheirOffsets) {
  std::optional<host::ImageFile> image = Open(true);
  ASSERT_TRUE(image) << reason_;
  std::string expected = Pattern(kImageSize);
  struct Case {
    std::uint64_t offset;
    std::size_t size;
  } cases[] = {
      {0, 512},                 // the boot sector
      {511, 2},                 // across a sector's end
      {4097, 3000},             // nowhere in particular
      {kImageSize - 1, 1},      // the last byte
      {0, kImageSize},          // all of it
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    const std::string bytes = Pattern(c.size, seed++ * 37);
    EXPECT_TRUE(system_.WriteAt(image->handle, c.offset, bytes.data(), bytes.size(), reason_))
        << c.offset << ": " << reason_;
    expected.replace(c.offset, c.size, bytes);
    std::string read(c.size, '\0');
    EXPECT_TRUE(system_.ReadAt(image->handle, c.offset, read.data(), read.size(), reason_))
        << c.offset << ": " << reason_;
    EXPECT_EQ(read, bytes) << c.offset;
    // What another reader sees, and that nothing else moved.
    EXPECT_EQ(ReadWholeFile(image_), expected) << c.offset;
  }
  EXPECT_EQ(system_.Commit(image->handle, reason_), dosfs::CommitResult::kDone) << reason_;
  EXPECT_TRUE(Close(image));
}

TEST_F(WindowsImageTest, AReadPastTheEndFails) {
  std::optional<host::ImageFile> image = Open(false);
  ASSERT_TRUE(image) << reason_;
  struct Case {
    std::uint64_t offset;
    std::size_t size;
    bool read;
  } cases[] = {
      {kImageSize - 512, 512, true},
      {kImageSize - 511, 512, false},  // one byte short
      {kImageSize, 1, false},
      {kImageSize * 4, 512, false},
      {std::uint64_t{1} << 40, 1, false},
  };
  const std::string whole = Pattern(kImageSize);
  for (const Case& c : cases) {
    std::string read(c.size, '\0');
    reason_.clear();
    EXPECT_EQ(system_.ReadAt(image->handle, c.offset, read.data(), c.size, reason_), c.read)
        << c.offset;
    if (c.read) {
      EXPECT_EQ(read, whole.substr(c.offset, c.size)) << c.offset;
    } else {
      EXPECT_EQ(reason_, "the image ends early") << c.offset;
    }
  }
  // An image open for reading has nothing to commit, which is no failure.
  EXPECT_EQ(system_.Commit(image->handle, reason_), dosfs::CommitResult::kNotSupported) << reason_;
  EXPECT_TRUE(Close(image));
}

TEST_F(WindowsImageTest, AWriteThroughAnImageOpenForReadingFails) {
  std::optional<host::ImageFile> image = Open(false);
  ASSERT_TRUE(image) << reason_;
  EXPECT_FALSE(system_.WriteAt(image->handle, 0, "x", 1, reason_));
  EXPECT_EQ(reason_, ErrorText(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(Close(image));
  EXPECT_EQ(ReadWholeFile(image_), Pattern(kImageSize));
}

TEST_F(WindowsImageTest, AnImageFileIsLockedForOneRunAtATime) {
  // The image as another run might spell it.
  std::string upper = image_;
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  std::string slashed = image_;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::string other = dir_.Write("other.img", "x").string();

  std::optional<host::ImageFile> image = Open(true);  // a run locks the image it has open
  ASSERT_TRUE(image) << reason_;
  EXPECT_EQ(system_.Lock(image_, false, reason_), LockResult::kLocked);
  EXPECT_EQ(system_.Lock(image_, true, reason_), LockResult::kLocked);  // this run's already
  EXPECT_EQ(system_.Lock(dir_.path().string() + "\\missing.img", false, reason_), LockResult::kFailed);
  EXPECT_TRUE(Close(image));

  // A mutex belongs to a thread: another run has its own.
  struct Case {
    std::string path;
    LockResult result;
  } cases[] = {
      {image_, LockResult::kHeld},
      {upper, LockResult::kHeld},
      {slashed, LockResult::kHeld},
      {other, LockResult::kLocked},
      {dir_.path().string(), LockResult::kLocked},  // the folder is not the image
  };
  for (const Case& c : cases) {
    std::atomic<int> result{-1};
    std::thread([&] {
      WindowsSystem another;
      std::string why;
      result = static_cast<int>(another.Lock(c.path, false, why));
    }).join();
    EXPECT_EQ(result, static_cast<int>(c.result)) << c.path;
  }
}

}  // namespace
}  // namespace windows
