// The contract of the DOS file services, held to every implementation a
// build has: the in-memory fake the core's tests run on, and this host's
// folder drives. Where implementations may differ, the difference is written
// as data beside the case that shows it.
#include "dosfs/dos_files.h"
#include "dosfs/drive_coordination.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dosfs/fake_dos_files.h"
#include "host/host_files.h"
#include "read_through.h"
#include "scoped_temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace dosfs {
namespace {

// Names the implementation under test, so that a case can look up the result expected of it. The
// two folder layers are separate values because POSIX and Windows hosts differ in some results.
enum class Layer { kFake, kPosixFolders, kWindowsFolders };

// What holds for each layer, where they differ.
struct PerLayer {
  bool fake;
  bool posix;
  bool windows;

  // The Windows case leaves the switch for the last return, which gives the function a result on
  // every path while each layer still has its own case.
  bool For(Layer layer) const {
    switch (layer) {
      case Layer::kFake: return fake;
      case Layer::kPosixFolders: return posix;
      case Layer::kWindowsFolders: break;
    }
    return windows;
  }
};

// The fake, set up through its own test interface.
class FakeLayer {
 public:
  static constexpr Layer kLayer = Layer::kFake;

  // One fake object serves both interfaces, so what a test does through one is seen through the
  // other.
  DosFiles& files() { return files_; }
  DriveCoordination& drive() { return files_; }
  void PutFile(const std::string& path, const std::string& contents) {
    files_.SetFile(path, contents);
  }
  void PutFolder(const std::string& path) { files_.SetFolder(path); }
  // Something at `path` that is neither a file nor a folder.
  void PutDevice(const std::string& path) { files_.SetDevice(path); }
  // A link that reads as what it leads to.
  bool PutLink(const std::string& path, const std::string& target) {
    // Hands over the target's contents, not its path, so the fake's link cannot follow later
    // changes of the target. A target without contents gives a link that reads as empty.
    files_.SetLink(path, files_.Contents(target).value_or(""));
    return true;
  }
  // From now on, files on drive A hold at most `bytes` bytes.
  bool LimitRoom(const std::string& path, std::size_t bytes) {
    files_.FaultsFor(path).capacity = bytes;
    return true;
  }
  // The bytes stored at `path`, seen from outside the file services.
  std::optional<std::string> Stored(const std::string& path) const { return files_.Contents(path); }

 private:
  FakeDosFiles files_;
};

// This host's folder drives on a temporary machine: drives A and C and the
// data folder, each a folder of its own.
class FolderLayer {
 public:
#ifdef _WIN32
  static constexpr Layer kLayer = Layer::kWindowsFolders;
#else
  static constexpr Layer kLayer = Layer::kPosixFolders;
#endif

  // Drive D is mapped to a folder that is not made here, while drive E gets no mapping, so tests
  // can tell a missing folder from an unknown drive. Names without a drive fall into the data
  // folder. The file services are built last, once the map is complete.
  FolderLayer() {
    host::DriveMap drives;
    drives.folders['A'] = dir_.Folder("a").string();
    drives.folders['C'] = dir_.Folder("c").string();
    drives.folders['D'] = (dir_.path() / "not there").string();
    drives.current_folder = dir_.Folder("data").string();
    files_.emplace(host::OpenDrives(drives, host::DefaultSystem()), host::DefaultSystem());
  }
  // The size limit belongs to the whole process, so it has to be lifted here or it would also bind
  // the tests that run afterwards.
  ~FolderLayer() { RestoreRoom(); }
  // A copy would restore the process limit a second time from its own saved value, so copying is
  // ruled out.
  FolderLayer(const FolderLayer&) = delete;
  FolderLayer& operator=(const FolderLayer&) = delete;

  DosFiles& files() { return *files_; }
  DriveCoordination& drive() { return *files_; }
  void PutFile(const std::string& path, const std::string& contents) {
    dir_.Write(Relative(path), contents);
  }
  void PutFolder(const std::string& path) { dir_.Folder(Relative(path)); }
  void PutDevice(const std::string& path) {
#ifdef _WIN32
    static_cast<void>(path);  // the devices' names stand in every folder
#else
    // A FIFO stands in for a device, since making one needs no special rights. The assertion
    // returns from the function on failure, which is why this function must return void.
    ASSERT_EQ(::mkfifo((dir_.path() / Relative(path)).string().c_str(), 0600), 0);
#endif
  }
  bool PutLink(const std::string& path, const std::string& target) {
    std::error_code error;
    // The first argument is what the link leads to, the second the link itself. The overload with
    // an error code reports a host that refuses links as false instead of throwing, and the tests
    // then skip their link part.
    std::filesystem::create_symlink(dir_.path() / Relative(target), dir_.path() / Relative(path),
                                    error);
    return !error;
  }
  // Call this at most once in a test: a second call would save the lowered limit as the one to
  // restore. The limit counts the length of each file, not the room on a drive, so the path plays
  // no part.
  bool LimitRoom(const std::string&, std::size_t bytes) {
#ifdef _WIN32
    static_cast<void>(bytes);
    return false;  // no way to fill a disk here
#else
    // A file may grow no further: as a full disk, the write takes what fits.
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_limit_);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights. With the signal ignored, a write past the limit fails
    // instead of ending the process.
    rlimit limit = saved_limit_;
    limit.rlim_cur = bytes;
    limited_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    return limited_;
#endif
  }
  // Goes around the file services, so that a fault in them cannot hide itself. The helper reports
  // a missing file by a marker text, which is turned into an empty optional here; a stored but
  // empty file gives an empty string instead.
  std::optional<std::string> Stored(const std::string& path) const {
    std::filesystem::path file = dir_.path() / Relative(path);
    std::string contents = ReadFileAnyCase(file.parent_path(), file.filename().string());
    if (contents == "<none>") return std::nullopt;
    return contents;
  }

 private:
  // "a:\x\y" as a path below the temporary folder: "a/x/y".
  static std::string Relative(const std::string& dos_path) {
    std::string relative = dos_path;
    if (relative.size() > 2 && relative[1] == ':') {
      // Setting bit 0x20 lowers the drive letter, 'A' (0x41) to 'a' (0x61), to match the folder
      // names made in the constructor. The rest keeps its leading backslash, which becomes the
      // separator below.
      relative = std::string(1, static_cast<char>(relative[0] | 0x20)) + relative.substr(2);
    } else {
      // A name without a drive goes to the current folder: "boot.dat" becomes "data/boot.dat".
      relative = "data\\" + relative;
    }
    for (char& c : relative) c = c == '\\' ? '/' : c;
    return relative;
  }
  // Does nothing unless a limit was set, and clears the flag so that a second call changes nothing
  // either.
  void RestoreRoom() {
#ifndef _WIN32
    if (limited_) ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
    limited_ = false;
#endif
  }

  // Declared before the file services so that it is destroyed after them: the folders must outlive
  // the object that works in them.
  ScopedTempDir dir_;
  // Optional because the services can be built only after the constructor has filled in the drive
  // map. It holds a value from then on.
  std::optional<host::HostFiles> files_;
#ifndef _WIN32
  rlimit saved_limit_ = {};
  bool limited_ = false;
#endif
};

// The fixture that every case below runs on, once for each layer type. The test library makes a
// new fixture for each test, so each starts with fresh drives and no files left by another.
// Because the base class depends on the template parameter, the cases must reach its members
// through "this".
template <typename LayerUnderTest>
class DosFilesContract : public testing::Test {
 protected:
  static constexpr Layer kLayer = LayerUnderTest::kLayer;

  DosFiles& files() { return layer_.files(); }
  DriveCoordination& drive() { return layer_.drive(); }

  // Writes `contents` into a fresh `temporary` replacing `path`, commits and
  // closes it; false when the replacement is refused.
  bool WriteReplacement(const std::string& path, const std::string& temporary,
                        const std::string& contents) {
    // Only creates and fills the temporary; putting it at the path is left to the caller's
    // renames. The checks on writing and committing do not stop the function, so the handle is
    // closed even when one of them fails.
    Handle handle = files().CreateReplacement(path, temporary);
    if (handle == kNoHandle) return false;
    EXPECT_EQ(files().Write(handle, contents.data(), contents.size()), contents.size());
    EXPECT_EQ(files().Commit(handle), CommitResult::kDone);
    return files().Close(handle);
  }

  LayerUnderTest layer_;
};

using Layers = testing::Types<FakeLayer, FolderLayer>;
// Supplies the suffix of each test's name. Both kinds of host share one name, since a build holds
// only one of them.
class LayerNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return T::kLayer == Layer::kFake ? "Fake" : "HostFolders";
  }
};
TYPED_TEST_SUITE(DosFilesContract, Layers, LayerNames);

// Each console handle is closed twice because a first close that really released it would make the
// second one fail. The unknown handle at the end shows that success is not simply given to every
// number.
TYPED_TEST(DosFilesContract, TheConsoleStaysOpenWhenItsHandlesAreClosed) {
  for (Handle console : {kStandardInput, kStandardOutput}) {
    EXPECT_TRUE(this->files().Close(console)) << console;
    EXPECT_TRUE(this->files().Close(console)) << console;
  }
  EXPECT_EQ(this->files().Commit(kStandardOutput), CommitResult::kNotSupported);
  EXPECT_FALSE(this->files().Close(77));  // never opened
}

// The files are put down in mixed case and asked for in other spellings, folders included. One
// path uses forward slashes, which must work as backslashes do, and the name without a drive is
// looked up in the current folder.
TYPED_TEST(DosFilesContract, NamesAreFoundWithoutRegardToCase) {
  this->layer_.PutFile("c:\\AUTOEXEC.BAT", "upper");
  this->layer_.PutFile("c:\\Dos\\Himem.Sys", "himem");
  this->layer_.PutFile("Boot.Dat", "sections");
  EXPECT_EQ(ReadThrough(this->files(), "c:\\autoexec.bat"), "upper");
  EXPECT_EQ(ReadThrough(this->files(), "C:\\DOS\\HIMEM.SYS"), "himem");
  EXPECT_EQ(ReadThrough(this->files(), "c:/dos/himem.sys"), "himem");
  EXPECT_EQ(ReadThrough(this->files(), "boot.dat"), "sections");
  EXPECT_TRUE(this->files().Exists("C:\\Autoexec.Bat"));
  EXPECT_TRUE(this->files().Exists("c:\\dos"));
  EXPECT_FALSE(this->files().Exists("c:\\config.sys"));
}

TYPED_TEST(DosFilesContract, OnlyRegularFilesAreOpenedForReading) {
  this->layer_.PutFolder("c:\\folder.sys");
  this->layer_.PutDevice("c:\\nul");
  // Needed for the path that goes through this file as though it were a folder.
  this->layer_.PutFile("c:\\config.sys", "a file, not a folder");
  // Besides the folder and the device, the list holds a missing file, a missing folder, a file
  // used as a folder, two drives without a folder behind them and the root of a drive.
  for (const char* path : {"c:\\missing.bat", "c:\\folder.sys", "c:\\nul", "c:\\nodir\\x.sys",
                           "c:\\config.sys\\x", "d:\\x.sys", "e:\\x.sys", "c:\\"}) {
    EXPECT_EQ(this->files().OpenExisting(path), kNoHandle) << path;
  }
}

TYPED_TEST(DosFilesContract, ReadingAtTheEndGivesNothingEveryTime) {
  this->layer_.PutFile("c:\\config.sys", "abc");
  this->layer_.PutFile("c:\\empty.sys", "");
  Handle handle = this->files().OpenExisting("c:\\config.sys");
  ASSERT_NE(handle, kNoHandle);
  char data[8];
  // The buffer is larger than the file, so the first read comes back short with 3 of 8 bytes. That
  // is not yet the end: the end is the 0 that follows, and it must repeat.
  EXPECT_EQ(this->files().Read(handle, data, sizeof data), 3);
  EXPECT_EQ(this->files().Read(handle, data, sizeof data), 0);
  EXPECT_EQ(this->files().Read(handle, data, sizeof data), 0);
  EXPECT_TRUE(this->files().Close(handle));
  EXPECT_EQ(ReadThrough(this->files(), "c:\\empty.sys"), "");
}

// Both lists hold the same five bytes, so neither size nor contents can tell them apart, and the
// stamps must still differ. Asking for the same file in another case must give an equal stamp.
TYPED_TEST(DosFilesContract, AFileKeepsItsStampUntilItChanges) {
  this->layer_.PutFile("include.lst", "HIMEM");
  this->layer_.PutFile("remove.lst", "HIMEM");  // the same size, another file
  auto stamp_of = [this](const char* path) {
    FileStamp stamp;
    Handle handle = this->files().OpenExisting(path);
    EXPECT_TRUE(this->files().StampOf(handle, stamp)) << path;
    EXPECT_TRUE(this->files().Close(handle));
    return stamp;
  };
  const FileStamp first = stamp_of("include.lst");
  EXPECT_EQ(first.size, 5u);
  EXPECT_EQ(stamp_of("INCLUDE.LST"), first);
  EXPECT_NE(stamp_of("remove.lst"), first);
  // The new contents are 12 bytes instead of 5, so the stamp changes by its size even if both
  // writes fall within one tick of the file system's clock.
  this->layer_.PutFile("include.lst", "HIMEM EMM386");
  EXPECT_NE(stamp_of("include.lst"), first);
  FileStamp console;
  // The console is no file with a state to compare, so it has no stamp.
  EXPECT_FALSE(this->files().StampOf(kStandardInput, console));
}

TYPED_TEST(DosFilesContract, AReplacementIsANewFileBesideTheOldOne) {
  this->layer_.PutFile("a:\\CONFIG.SYS", "old");
  ASSERT_TRUE(this->WriteReplacement("a:\\config.sys", "a:\\startwr2.new", "new"));
  // Preparing a replacement must leave the old bytes readable under their own name; the two files
  // stand side by side until someone renames them.
  EXPECT_EQ(this->layer_.Stored("a:\\config.sys"), "old");
  EXPECT_EQ(this->layer_.Stored("a:\\startwr2.new"), "new");
  // Where nothing stood, the replacement is made all the same.
  ASSERT_TRUE(this->WriteReplacement("a:\\autoexec.bat", "a:\\startwr1.new", ""));
  EXPECT_EQ(this->layer_.Stored("a:\\startwr1.new"), "");
}

// Each row is refused for a different cause: a folder or a device at the name, a temporary that is
// taken, a missing folder on either side, and an unknown drive.
TYPED_TEST(DosFilesContract, WhatCannotBeReplacedIsRefusedAndNothingIsCreated) {
  this->layer_.PutFolder("a:\\folder.sys");
  this->layer_.PutDevice("a:\\nul");
  this->layer_.PutFile("a:\\config.sys", "old");
  this->layer_.PutFile("a:\\TAKEN.NEW", "a file of the user's");
  struct Case {
    const char* path;
    const char* temporary;
  } cases[] = {
      {"a:\\folder.sys", "a:\\fresh.new"},
      {"a:\\nul", "a:\\fresh.new"},
      {"a:\\config.sys", "a:\\taken.new"},  // the temporary stands already, in another case
      {"a:\\config.sys", "a:\\nodir\\fresh.new"},
      {"a:\\nodir\\config.sys", "a:\\fresh.new"},
      {"e:\\config.sys", "e:\\fresh.new"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(this->files().CreateReplacement(c.path, c.temporary), kNoHandle) << c.path;
    // Checked after every row, so that a leftover is reported with the row that made it and cannot
    // spoil the next one.
    EXPECT_FALSE(this->files().Exists("a:\\fresh.new")) << c.path;
  }
  EXPECT_EQ(this->layer_.Stored("a:\\taken.new"), "a file of the user's");
  EXPECT_EQ(this->layer_.Stored("a:\\config.sys"), "old");
}

// Walks through the full swap: write the new file, move the link aside, move the new file in,
// remove the link. A step that followed the link would move or delete the file on drive C, which
// the last check would show.
TYPED_TEST(DosFilesContract, ALinkIsReplacedAsAnEntryAndMovedAsOne) {
  this->layer_.PutFile("c:\\config.sys", "the machine's own");
  if (!this->layer_.PutLink("a:\\config.sys", "c:\\config.sys")) {
    GTEST_SKIP() << "no links here";
  }
  ASSERT_TRUE(this->WriteReplacement("a:\\config.sys", "a:\\startwr2.new", "new"));
  ASSERT_TRUE(this->files().Rename("a:\\config.sys", "a:\\startwr2.old"));
  ASSERT_TRUE(this->files().Rename("a:\\startwr2.new", "a:\\config.sys"));
  ASSERT_TRUE(this->files().Remove("a:\\startwr2.old"));
  EXPECT_EQ(this->layer_.Stored("a:\\config.sys"), "new");
  EXPECT_EQ(this->layer_.Stored("c:\\config.sys"), "the machine's own");
}

// DOS names ignore case; on a host, renames and removals take exactly the
// name spelled, so that a user's case variant is never taken for the file.
constexpr PerLayer kIgnoresCase = {.fake = true, .posix = false, .windows = false};

TYPED_TEST(DosFilesContract, AFileIsUpdatedInPlaceAndALinkIsNeverOpenedSo) {
  this->layer_.PutFile("a:\\STARTWR.REC", "0123456789");
  // Remembered rather than skipped on at once, so that the part about plain files runs on hosts
  // without links too.
  const bool linked = this->layer_.PutLink("a:\\LINK.REC", "a:\\STARTWR.REC");
  Handle handle = this->files().OpenForUpdate("a:\\STARTWR.REC");
  ASSERT_NE(handle, kNoHandle);
  // Position 4 is the character '4', so writing two bytes replaces "45" and must leave the length
  // at ten.
  ASSERT_TRUE(this->files().Seek(handle, 4));
  EXPECT_EQ(this->files().Write(handle, "ab", 2), 2u);
  EXPECT_EQ(this->files().Commit(handle), CommitResult::kDone);
  EXPECT_TRUE(this->files().Close(handle));
  EXPECT_EQ(this->layer_.Stored("a:\\STARTWR.REC"), "0123ab6789");
  EXPECT_EQ(this->files().OpenForUpdate("a:\\STARTWR.RE_"), kNoHandle);  // never made
  // A plain file and a name where nothing stands must both give false.
  EXPECT_FALSE(this->drive().IsLink("a:\\STARTWR.REC"));
  EXPECT_FALSE(this->drive().IsLink("a:\\STARTWR.RE_"));
  if (!linked) GTEST_SKIP() << "no links here";
  EXPECT_TRUE(this->drive().IsLink("a:\\LINK.REC"));
  EXPECT_EQ(this->files().OpenForUpdate("a:\\LINK.REC"), kNoHandle);
}

// Equal contents must not make two files count as one, because a wrong answer could drop a file
// that is still needed. The second call names a file that does not exist, which is no twin either.
TYPED_TEST(DosFilesContract, TwoFilesAreNeverTakenForTwoNamesOfOne) {
  this->layer_.PutFile("a:\\AUTOEXEC.BAT", "same");
  this->layer_.PutFile("a:\\STARTWR1.NEW", "same");
  EXPECT_EQ(this->drive().DropTwin("a:\\AUTOEXEC.BAT", "a:\\STARTWR1.NEW"), Twins::kNotTwins);
  EXPECT_EQ(this->drive().DropTwin("a:\\AUTOEXEC.BAT", "a:\\STARTWR2.NEW"), Twins::kNotTwins);
  EXPECT_EQ(this->layer_.Stored("a:\\STARTWR1.NEW"), "same");
}

TYPED_TEST(DosFilesContract, ARenameMovesExactlyTheNamedEntryAndNeverReplacesOne) {
  const bool dos = kIgnoresCase.For(this->kLayer);
  this->layer_.PutFile("a:\\from.txt", "from");
  this->layer_.PutFile("a:\\TAKEN.TXT", "taken");
  EXPECT_FALSE(this->files().Rename("a:\\from.txt", "a:\\TAKEN.TXT"));
  EXPECT_FALSE(this->files().Rename("a:\\missing.txt", "a:\\other.txt"));
  EXPECT_FALSE(this->files().Rename("a:\\from.txt", "a:\\nodir\\to.txt"));
  EXPECT_FALSE(this->files().Rename("a:\\from.txt", "c:\\from.txt"));  // another drive
  // Where case is ignored this already moves the file. Elsewhere it must be refused, and the exact
  // spelling below does the move, so both ways go on with the same state.
  EXPECT_EQ(this->files().Rename("a:\\FROM.TXT", "a:\\to.txt"), dos);
  if (!dos) {
    ASSERT_TRUE(this->files().Rename("a:\\from.txt", "a:\\to.txt"));
  }
  EXPECT_FALSE(this->files().Exists("a:\\from.txt"));
  EXPECT_EQ(ReadThrough(this->files(), "a:\\to.txt"), "from");
  // A case variant of the new name stands in the way only where the names
  // of the drive ignore case.
  const PerLayer beside_variant = {.fake = false, .posix = true, .windows = false};
  // On POSIX folders the two spellings can stand side by side, so the rename succeeds. In the
  // other layers the existing entry blocks it.
  EXPECT_EQ(this->files().Rename("a:\\to.txt", "a:\\taken.txt"),
            beside_variant.For(this->kLayer));
  // Holds in both outcomes: the earlier file was not overwritten, and the exact spelling finds it
  // even where a case variant now stands beside it.
  EXPECT_EQ(ReadThrough(this->files(), "a:\\TAKEN.TXT"), "taken");
}

TYPED_TEST(DosFilesContract, ARemovalTakesExactlyTheNamedEntry) {
  const bool dos = kIgnoresCase.For(this->kLayer);
  this->layer_.PutFile("a:\\OLD.TXT", "old");
  EXPECT_FALSE(this->files().Remove("a:\\missing.txt"));
  EXPECT_FALSE(this->files().Remove("a:\\nodir\\old.txt"));
  // Exactly one of the two spellings removes the file. In the fake the lower case one does and the
  // exact one then finds nothing; on a host the first is refused and the second succeeds.
  EXPECT_EQ(this->files().Remove("a:\\old.txt"), dos);
  EXPECT_EQ(this->files().Exists("a:\\old.txt"), !dos);
  EXPECT_EQ(this->files().Remove("a:\\OLD.TXT"), !dos);
  EXPECT_FALSE(this->files().Remove("a:\\OLD.TXT"));
  EXPECT_FALSE(this->files().Exists("a:\\old.txt"));
}

TYPED_TEST(DosFilesContract, NamesAreFoundAsTheDriveSpellsThem) {
  const bool dos = kIgnoresCase.For(this->kLayer);
  this->layer_.PutFile("a:\\AutoExec.Bat", "old");
  // The result is the last name alone, without drive or folder, in the spelling it was stored with
  // and not the one asked for.
  EXPECT_EQ(this->files().FoundName("a:\\AUTOEXEC.BAT"), "AutoExec.Bat");
  EXPECT_EQ(this->files().FoundName("a:\\config.sys"), "");
  EXPECT_TRUE(this->files().ExistsExactly("a:\\AutoExec.Bat"));
  EXPECT_EQ(this->files().ExistsExactly("a:\\autoexec.bat"), dos);
  EXPECT_FALSE(this->files().ExistsExactly("a:\\config.sys"));
}

TYPED_TEST(DosFilesContract, ANewFileIsMadeOnlyWhereNothingStandsAndIsWrittenInPlace) {
  this->layer_.PutFile("a:\\Taken.Rec", "user's");
  // Only the case differs from the file that stands there, and that is enough to refuse on every
  // layer, even where the host could hold both names.
  EXPECT_EQ(this->files().CreateNew("a:\\TAKEN.REC"), kNoHandle);
  EXPECT_EQ(this->files().CreateNew("a:\\nodir\\new.rec"), kNoHandle);
  EXPECT_EQ(this->layer_.Stored("a:\\Taken.Rec"), "user's");
  Handle handle = this->files().CreateNew("a:\\NEW.REC");
  ASSERT_NE(handle, kNoHandle);
  EXPECT_EQ(this->files().Write(handle, "0123456789", 10), 10u);
  // Moving back to position 3 and writing three bytes replaces "345", so the file reads
  // "012abc6789" and keeps its length.
  EXPECT_TRUE(this->files().Seek(handle, 3));
  EXPECT_EQ(this->files().Write(handle, "abc", 3), 3u);
  // A layer that cannot commit may say so; only a reported failure breaks the contract. The same
  // holds for the folder below.
  EXPECT_NE(this->files().Commit(handle), CommitResult::kFailed);
  EXPECT_TRUE(this->files().Close(handle));
  EXPECT_NE(this->files().CommitFolder("a:\\NEW.REC"), CommitResult::kFailed);
  EXPECT_EQ(ReadThrough(this->files(), "a:\\new.rec"), "012abc6789");
  EXPECT_EQ(this->files().CreateNew("a:\\new.rec"), kNoHandle);
}

// The file is removed while its handle is open. Where that is allowed, closing the handle must
// succeed and must not bring the name back; where it is refused, the file must still stand after
// the close.
TYPED_TEST(DosFilesContract, AFileBeingWrittenIsRemovedOnlyWhereTheSystemAllows) {
  // DOS would write the entry of a file that is gone back when it is closed.
  const PerLayer removable = {.fake = false, .posix = true, .windows = true};
  Handle handle = this->files().CreateReplacement("a:\\config.sys", "a:\\startwr2.new");
  ASSERT_NE(handle, kNoHandle);
  EXPECT_EQ(this->files().Write(handle, "abc", 3), 3u);
  EXPECT_EQ(this->files().Remove("a:\\startwr2.new"), removable.For(this->kLayer));
  EXPECT_TRUE(this->files().Close(handle));
  EXPECT_EQ(this->files().Exists("a:\\startwr2.new"), !removable.For(this->kLayer));
}

TYPED_TEST(DosFilesContract, AWriteThatRunsOutOfRoomSaysHowMuchWasTaken) {
  Handle handle = this->files().CreateReplacement("a:\\config.sys", "a:\\startwr2.new");
  ASSERT_NE(handle, kNoHandle);
  EXPECT_EQ(this->files().Write(handle, "0123456789", 10), 10u);
  // The limit comes after ten bytes are in the file, leaving room for six. No other file stands on
  // drive A, so a limit per drive and a limit per file come to the same here.
  if (!this->layer_.LimitRoom("a:\\config.sys", 16)) {
    this->files().Close(handle);  // Windows removes no folder that holds an open file
    GTEST_SKIP() << "no way to fill a disk here";
  }
  const std::string more(100, 'x');
  // Of the 100 bytes only 16 - 10 = 6 fit, and the count has to say so. The next write finds no
  // room and takes none.
  EXPECT_EQ(this->files().Write(handle, more.data(), more.size()), 6u);
  EXPECT_EQ(this->files().Write(handle, more.data(), more.size()), 0u);
  // The result is not checked: only what the file holds afterwards matters here.
  this->files().Close(handle);
  EXPECT_EQ(this->layer_.Stored("a:\\startwr2.new"), "0123456789xxxxxx");
}

TYPED_TEST(DosFilesContract, ARefusalGivesItsOwnReasonOnceAndSpeaksOfItsPath) {
  this->layer_.PutFolder("c:\\FOLDER");
  ASSERT_EQ(this->files().OpenExisting("c:\\MISSING.TXT"), kNoHandle);
  // Taken directly after the refused call, because a later refusal would put its own reason in
  // this one's place.
  const Reason missing = this->files().TakeReason();
  EXPECT_FALSE(missing.why.empty());
  EXPECT_EQ(missing.places[0].path, "c:\\MISSING.TXT");
  // Handed over once: nothing is left for a later caller to take for its own.
  EXPECT_TRUE(this->files().TakeReason().why.empty());
  // Another refusal of the same path for another cause gives its own reason.
  ASSERT_EQ(this->files().OpenExisting("c:\\FOLDER"), kNoHandle);
  // The reason for the refused open is deliberately left untaken. The rename must replace it, so
  // the first place has to name the missing file and not the folder, and the second the new name.
  ASSERT_FALSE(this->files().Rename("c:\\MISSING.TXT", "c:\\OTHER.TXT"));
  const Reason rename = this->files().TakeReason();
  EXPECT_FALSE(rename.why.empty());
  EXPECT_EQ(rename.places[0].path, "c:\\MISSING.TXT");
  EXPECT_EQ(rename.places[1].path, "c:\\OTHER.TXT");
}

TYPED_TEST(DosFilesContract, TheFloppyIsLockedAndItsOwnerToldFromOthers) {
  EXPECT_TRUE(this->drive().LockDrive('A'));
  const std::string mark = this->drive().OwnerMark();
  ASSERT_FALSE(mark.empty());
  // The mark is a line of text that ends with its own line break.
  EXPECT_EQ(mark.back(), '\n');
  // This process runs: a record it made is waited for, not finished.
  EXPECT_EQ(this->drive().JudgeOwner(mark), OwnerState::kRunning);
  Reason why;
  for (DriveWork work : {DriveWork::kCheck, DriveWork::kCheckAfterCut, DriveWork::kRepair}) {
    // The drive must be ready for each kind of work even though the named file is only written
    // further down.
    EXPECT_TRUE(this->drive().PrepareDrive("a:\\AUTOEXEC.BAT", work, why));
  }
  this->layer_.PutFile("a:\\AUTOEXEC.BAT", "x");
  EXPECT_TRUE(this->drive().MatchesOneEntry("a:\\AUTOEXEC.BAT"));
  // A name that matches nothing passes as well: the check is against several entries matching, not
  // for one being there.
  EXPECT_TRUE(this->drive().MatchesOneEntry("a:\\NOTHING.BAT"));
}

}  // namespace
}  // namespace dosfs
