/*
 * Runs short sequences of file services against the in-memory disk and compares what a power cut
 * leaves with what each case expects. The tests go through FakeDosFiles, which adds handles,
 * faults and crashes, except the one that picks by hand which pending changes survive and so works
 * on a FakeDisk itself. Each table row gets a harness or a crash state of its own, so no row
 * affects the next. CrashState({}) keeps no pending change, so it shows what was committed and
 * nothing else.
 */
#include "dosfs/fake_disk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dosfs/fake_dos_files.h"
#include "fake_run.h"

namespace dosfs {
namespace {

using Drive = std::map<std::string, std::string>;  // upper-case DOS path to contents

constexpr char kNew[] = "a:\\NEW.REC";
constexpr char kOld[] = "a:\\OLD.TXT";

// Makes `path` and writes `bytes` into it; the file stays open.
Handle CreateWith(FakeDosFiles& files, const char* path, std::string_view bytes) {
  // Two services are used here, the create and the write. The write must take all of `bytes` or
  // the test fails, so a fault meant to cut a write short has to strike a later one.
  Handle handle = files.CreateNew(path);
  EXPECT_EQ(files.Write(handle, bytes.data(), bytes.size()), bytes.size());
  return handle;
}

// Commits the file's data, closes it and commits its name.
void CommitAll(FakeDosFiles& files, Handle handle, const char* path) {
  // The data is committed first because that needs the open handle; the folder commit goes by path
  // and can follow the close. The results are ignored, so cases with failing commits can use this
  // too.
  files.Commit(handle);
  files.Close(handle);
  files.CommitFolder(path);
}

TEST(FakeDisk, APowerCutKeepsOnlyWhatWasCommitted) {
  struct Case {
    const char* name;
    void (*run)(FakeDosFiles&);
    Drive left;
  } cases[] = {
      {"data and name committed",
       [](FakeDosFiles& f) { CommitAll(f, CreateWith(f, kNew, "abc"), kNew); },
       {{"A:\\NEW.REC", "abc"}, {"A:\\OLD.TXT", "old"}}},
      {"the name committed, not the data",
       [](FakeDosFiles& f) {
         CreateWith(f, kNew, "abc");
         // This commits the create but not the write, so after the cut the name leads to a file of
         // no bytes.
         f.CommitFolder(kNew);
       },
       {{"A:\\NEW.REC", ""}, {"A:\\OLD.TXT", "old"}}},
      {"the data committed, not the name",
       [](FakeDosFiles& f) { f.Commit(CreateWith(f, kNew, "abc")); },
       {{"A:\\OLD.TXT", "old"}}},
      {"data written after the commits",
       [](FakeDosFiles& f) {
         Handle handle = CreateWith(f, kNew, "abc");
         f.Commit(handle);
         f.CommitFolder(kNew);
         // The handle's position is 3 by now, so the view reads "abcdef". Only this write is
         // pending, and the cut takes the file back to its committed three bytes.
         f.Write(handle, "def", 3);
       },
       {{"A:\\NEW.REC", "abc"}, {"A:\\OLD.TXT", "old"}}},
      {"a rename and a removal not committed",
       [](FakeDosFiles& f) {
         // The removal names OLD.BAK, which exists only in the view. With neither change
         // committed, the cut undoes both and the file is back under its first name.
         f.Rename(kOld, "a:\\OLD.BAK");
         f.Remove("a:\\OLD.BAK");
       },
       {{"A:\\OLD.TXT", "old"}}},
      {"committed data goes with its file to a new name",
       [](FakeDosFiles& f) {
         Handle handle = CreateWith(f, kNew, "abc");
         f.Commit(handle);
         f.Close(handle);
         f.Rename(kNew, "a:\\RENAMED.REC");
         // NEW.REC no longer exists in the view, but the path serves only to name its folder. Both
         // the create and the rename belong to that folder, so this one call commits them in
         // order.
         f.CommitFolder(kNew);
       },
       {{"A:\\OLD.TXT", "old"}, {"A:\\RENAMED.REC", "abc"}}},
      {"a commit that fails",
       [](FakeDosFiles& f) {
         // The fault stops the data commit alone. The folder commit has its own result, so the new
         // name still becomes durable, with an empty file behind it.
         f.FaultsFor(kNew).commit = CommitResult::kFailed;
         CommitAll(f, CreateWith(f, kNew, "abc"), kNew);
       },
       {{"A:\\NEW.REC", ""}, {"A:\\OLD.TXT", "old"}}},
      {"a file that cannot be committed",
       [](FakeDosFiles& f) {
         f.FaultsFor(kNew).commit = CommitResult::kNotSupported;
         CommitAll(f, CreateWith(f, kNew, "abc"), kNew);
       },
       {{"A:\\NEW.REC", ""}, {"A:\\OLD.TXT", "old"}}},
      {"a folder commit that fails",
       [](FakeDosFiles& f) {
         // Neither the create nor the later removal is committed. The data of NEW.REC is, but no
         // committed name leads to it, so it is lost with the cut, while OLD.TXT stays.
         f.SetFolderCommit(CommitResult::kFailed);
         CommitAll(f, CreateWith(f, kNew, "abc"), kNew);
         f.Remove(kOld);
         f.CommitFolder(kOld);
       },
       {{"A:\\OLD.TXT", "old"}}},
  };
  for (const Case& c : cases) {
    FakeDosFiles files;
    files.SetFile(kOld, "old");
    c.run(files);
    EXPECT_EQ(files.disk().CrashState({}).DriveContents('A'), c.left) << c.name;
  }
}

// The faults of a file's writes reach the disk as the running system sees
// it, and what the device took is what is committed.
TEST(FakeDisk, WriteFaultsShapeWhatIsCommitted) {
  struct Case {
    const char* name;
    void (*fault)(FakeDosFiles::Faults&);
    std::string left;
  } cases[] = {
      {"no fault", [](auto&) {}, "abcdefgh"},
      {"a full disk", [](auto& f) { f.capacity = 5; }, "abcde"},
      {"a write cut short",
       [](auto& f) { f.failing_write = 2, f.bytes_taken_by_failing_write = 1; }, "abcd"},
      {"lost writes", [](auto& f) { f.lost_writes = true; }, ""},
      {"misdirected writes", [](auto& f) { f.misdirected_writes = true; }, "defgh"},
  };
  for (const Case& c : cases) {
    FakeDosFiles files;
    // Faults are kept by path, so they can be set before the file is created.
    c.fault(files.FaultsFor(kNew));
    Handle handle = CreateWith(files, kNew, "abc");
    // The second write starts at position 3. A capacity of 5 leaves room for "de", and the failing
    // write takes only "d". Misdirected writes both land at offset 0, so "defgh" covers "abc". The
    // count is not checked, since two of the cases cut it short.
    files.Write(handle, "defgh", 5);
    EXPECT_EQ(files.Contents(kNew), c.left) << c.name;
    CommitAll(files, handle, kNew);
    EXPECT_EQ(files.disk().CrashState({}).Contents(kNew), c.left) << c.name;
  }
}

TEST(FakeDisk, ACrashCutsThePowerAndAKillLeavesTheCacheToBeWritten) {
  // The third service, the commit, is where the process stops.
  for (bool power_cut : {true, false}) {
    FakeDosFiles files;
    (power_cut ? files.CrashAt(3) : files.KillAt(3));
    // The create is service 1, the write 2 and the commit 3. The stop comes before the commit does
    // anything, so the create and the write are both still pending at that moment.
    const int status =
        RunUntilEnd(files, [&] { CommitAll(files, CreateWith(files, kNew, "abc"), kNew); });
    EXPECT_EQ(status, FakeDosFiles::kCrashed);
    // A power cut drops the pending changes, while a kill leaves them: the create and one write,
    // as three bytes touch a single sector.
    EXPECT_EQ(files.disk().pending_count(), power_cut ? 0u : 2u);
    EXPECT_EQ(files.Contents(kNew), power_cut ? std::nullopt : std::optional<std::string>("abc"));
  }
}

TEST(FakeDisk, AMarkLeftOnTheDiskNamesNoProcessOfTheNextHarness) {
  FakeDosFiles first;
  std::string left_mark;
  RunUntilEnd(first, [&] { left_mark = first.OwnerMark(); });
  FakeDosFiles next;
  // The count of started processes is part of the disk and goes along with the copy, so the next
  // harness does not give out the first one's number again.
  next.SetDisk(first.disk());
  RunUntilEnd(next, [&] {
    EXPECT_NE(next.OwnerMark(), left_mark);
    EXPECT_EQ(next.JudgeOwner(left_mark), OwnerState::kGone);
  });
}

// A file of 600 committed bytes, then these pending changes: 0 writes
// into sector 0; 1 and 2 are the sectors of one write beyond the committed
// end, to 1100 bytes; 3 creates a name and 4 renames it.
FakeDisk WithFivePendingChanges() {
  FakeDisk disk;
  // SetFile commits at once, so nothing is pending yet. The 600 bytes fill sector 0 and 88 bytes
  // of sector 1.
  disk.SetFile("a:\\F", std::string(600, 'a'));
  const FakeDisk::FileId file = disk.Find("a:\\F")->file;
  disk.Write(file, 0, std::string(10, 'b'));
  // Bytes 600 to 1099 touch sector 1 (512 to 1023) and sector 2 (from 1024), which makes two
  // changes. The first carries 424 of the bytes and the second the last 76.
  disk.Write(file, 600, std::string(500, 'c'));
  disk.Create("a:\\X");
  disk.Rename("a:\\X", "a:\\Y");
  return disk;
}

TEST(FakeDisk, ACrashStateKeepsTheChangesChosenWhereTheyStillApply) {
  const std::string committed(600, 'a');
  const std::string unwritten(424, '\0');  // sector 1 beyond the committed end
  struct Case {
    const char* name;
    // Flag i stands for pending change i as numbered above, and flags left off the end count as
    // false.
    std::vector<bool> kept;
    std::optional<std::size_t> torn;
    Drive left;
  } cases[] = {
      {"none kept", {}, {}, {{"A:\\F", committed}}},
      {"every one kept",
       {true, true, true, true, true},
       {},
       {{"A:\\F", std::string(10, 'b') + std::string(590, 'a') + std::string(500, 'c')},
        {"A:\\Y", ""}}},
      {"the first write alone",
       {true},
       {},
       {{"A:\\F", std::string(10, 'b') + std::string(590, 'a')}}},
      {"the first sector of the last write alone: the length that write gives",
       {false, true},
       {},
       {{"A:\\F", committed + std::string(424, 'c') + std::string(76, '\0')}}},
      {"the last sector alone: the sectors before as committed",
       {false, false, true},
       {},
       {{"A:\\F", committed + unwritten + std::string(76, 'c')}}},
      {"the create alone", {false, false, false, true}, {}, {{"A:\\F", committed}, {"A:\\X", ""}}},
      {"the rename without the create it needs",
       {false, false, false, false, true},
       {},
       {{"A:\\F", committed}}},
      {"a torn last sector",
       {},
       2,
       {{"A:\\F", committed + unwritten + FakeDisk::TornBytes(2, 76)}}},
  };
  const FakeDisk disk = WithFivePendingChanges();
  ASSERT_EQ(disk.pending_count(), 5u);
  for (const Case& c : cases) {
    const FakeDisk left = disk.CrashState(c.kept, c.torn);
    EXPECT_EQ(left.DriveContents('A'), c.left) << c.name;
    EXPECT_EQ(left.pending_count(), 0u) << c.name;
  }
  // A torn sector holds the same bytes every time, and not what was written.
  EXPECT_EQ(FakeDisk::TornBytes(2, 76), FakeDisk::TornBytes(2, 76));
  // The bytes depend on the index of the change, so two torn sectors can be told apart.
  EXPECT_NE(FakeDisk::TornBytes(2, 76), FakeDisk::TornBytes(3, 76));
  EXPECT_NE(FakeDisk::TornBytes(2, 76), std::string(76, 'c'));
}

TEST(FakeDisk, EachCommitIsSeenWithWhatIsPendingBeforeIt) {
  FakeDosFiles files;
  files.SetFile(kOld, "old");
  std::vector<std::vector<std::string>> seen;
  // The hook runs before the commit takes effect, so each list still holds what that commit is
  // about to make durable.
  files.OnCommit([&] { seen.push_back(files.disk().DescribePending()); });
  files.Rename(kOld, "a:\\OLD.BAK");
  // 700 bytes reach into sector 1, hence two writes. The file commit clears those two, and the
  // folder commit then sees only the rename and the create, which share a folder and are committed
  // together.
  CommitAll(files, CreateWith(files, kNew, std::string(700, 'x')), kNew);
  const std::vector<std::vector<std::string>> expected = {
      {"rename A:\\OLD.TXT to A:\\OLD.BAK", "create A:\\NEW.REC", "write A:\\NEW.REC sector 0",
       "write A:\\NEW.REC sector 1"},
      {"rename A:\\OLD.TXT to A:\\OLD.BAK", "create A:\\NEW.REC"},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(files.disk().pending_count(), 0u);
}

}  // namespace
}  // namespace dosfs
