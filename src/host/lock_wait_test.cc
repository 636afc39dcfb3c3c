// What a run says while it waits for drive A's lock, on a system whose
// pauses only count, so that no test waits: told at once where drive A's
// record names a startwright that runs, by its process id; after some 2 s
// of pauses, where nothing explains the lock, that another program holds it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "builder/record_format.h"
#include "host/folder_drive.h"
#include "host/host_files.h"
#include "host/owner_mark.h"
#include "memory_image_system.h"
#include "scoped_temp_dir.h"

namespace host {
namespace {

// A system on which drive A's folder is locked by someone else until the
// pauses add up to `free_after_ms`; every pause is counted, never slept.
class HeldLockSystem : public memory_image_system::MemoryImageSystem {
 public:
  HeldLockSystem(HostSystem& target, int free_after_ms)
      : MemoryImageSystem(target), free_after_ms_(free_after_ms) {}
  LockResult Lock(const std::string&, bool, std::string&) override {
    // A wait that never pauses would never end: it is let through after
    // many more tries than any wait here needs, for the test to fail.
    const bool given_up = ++tries_ > 100000;
    return paused_ms_ >= free_after_ms_ || given_up ? LockResult::kLocked : LockResult::kHeld;
  }
  void Pause(int milliseconds) override { paused_ms_ += milliseconds; }
  // The test's own process runs, as the owner of a record it wrote.
  bool StillRuns(const ProcessMark& mark) override { return DefaultSystem().StillRuns(mark); }
  int paused_ms() const { return paused_ms_; }

 private:
  int free_after_ms_;
  int paused_ms_ = 0;
  int tries_ = 0;
};

std::string RecordOwnedBy(const ProcessMark& owner) {
  builder::RecordSlot slot;
  slot.owner = FormatMark(owner);
  slot.files[0] = {"AUTOEXEC.BAT", false, "STARTWR1.NEW", "STARTWR1.OLD", {}, {}};
  slot.files[1] = {"CONFIG.SYS", false, "STARTWR2.NEW", "STARTWR2.OLD", {}, {}};
  return builder::EncodeNewRecord(slot);
}

struct Case {
  const char* what;
  int free_after_ms;
  // What drive A's record names: nothing (no record), this test's process
  // (which runs), or one that has ended or is another machine's.
  enum class Owner { kNone, kRunning, kEnded, kForeign } owner;
  std::string said;  // with PATH for drive A's folder, PID for the running one
};

std::string Filled(std::string text, const std::string& path, const std::string& pid) {
  for (auto [from, to] : {std::pair<std::string, std::string>{"PATH", path}, {"PID", pid}}) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), to);
      at += to.size();
    }
  }
  return text;
}

TEST(LockWait, SaysWhoHoldsTheFloppyAsFarAsItsRecordTells) {
  const std::string by_another =
      "startwright: drive A: PATH is locked by another program; waiting (Ctrl-C to stop)\n";
  const std::string by_startwright =
      "startwright: waiting for another startwright (process PID) to finish with drive A: (PATH)\n";
  const Case cases[] = {
      {"free at once", 0, Case::Owner::kNone, ""},
      {"no record, free within 2 s", 1950, Case::Owner::kNone, ""},
      {"no record, held 2 s", 2000, Case::Owner::kNone, ""},
      {"no record, held past 2 s", 2050, Case::Owner::kNone, by_another},
      {"no record, held long", 60000, Case::Owner::kNone, by_another},
      {"a running startwright's record", 50, Case::Owner::kRunning, by_startwright},
      {"a running startwright's record, held long", 60000, Case::Owner::kRunning, by_startwright},
      {"an ended run's record", 60000, Case::Owner::kEnded, by_another},
      {"another machine's record", 60000, Case::Owner::kForeign, by_another},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    dir.Folder("a");
    HostSystem& real = DefaultSystem();
    ProcessMark owner = real.ThisProcess();
    if (c.owner == Case::Owner::kEnded) owner.start = "0";
    if (c.owner == Case::Owner::kEnded && owner.boot.empty()) owner.pid = 0;  // no boot to tell
    if (c.owner == Case::Owner::kForeign) owner.host = "another-machine";
    if (c.owner != Case::Owner::kNone) dir.Write("a/STARTWR.REC", RecordOwnedBy(owner));
    HeldLockSystem system(real, c.free_after_ms);
    const std::string folder = (dir.path() / "a").string();
    Drives drives;
    drives['A'] = std::make_unique<FolderDrive>(system, folder);
    drives[0] = std::make_unique<FolderDrive>(system, dir.path().string());
    HostFiles files(std::move(drives), system);
    EXPECT_TRUE(files.LockDrive('A'));
    EXPECT_EQ(system.err(), Filled(c.said, folder, std::to_string(owner.pid)));
    EXPECT_EQ(system.paused_ms(), c.free_after_ms);
  }
}

// The line is said once a run, whichever it is, and a wait for the drive
// that a running startwright's record explains names that process.
TEST(LockWait, AWaitForTheDriveNamesTheRunningOwnerOnce) {
  ScopedTempDir dir;
  dir.Folder("a");
  HostSystem& real = DefaultSystem();
  HeldLockSystem system(real, 0);
  const std::string folder = (dir.path() / "a").string();
  Drives drives;
  drives['A'] = std::make_unique<FolderDrive>(system, folder);
  HostFiles files(std::move(drives), system);
  const ProcessMark owner = real.ThisProcess();
  ASSERT_EQ(files.JudgeOwner(FormatMark(owner)), dosfs::OwnerState::kRunning);
  files.WaitForDrive('A');
  files.WaitForDrive('A');
  EXPECT_EQ(system.err(), "startwright: waiting for another startwright (process " +
                              std::to_string(owner.pid) + ") to finish with drive A: (" + folder +
                              ")\n");
}

}  // namespace
}  // namespace host
