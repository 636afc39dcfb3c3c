// Damaged images are never made worse: a damaged file of drive C is a read
// error that leaves drive C as it was, and a drive A whose table, root or root files' chains are damaged
// is a write error before a byte of it changes.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "expected_console.h"
#include "floppy_bytes.h"
#include "image_machine.h"

namespace {

using floppy_bytes::EntryOf;
using floppy_bytes::FirstCluster;
using floppy_bytes::kFirstFat;
using floppy_bytes::kSector;
using floppy_bytes::SetCluster;
using floppy_bytes::SetFat;
using floppy_bytes::SetSize;

using Damage = std::function<void(std::string& bytes)>;

struct Case {
  const char* what;
  Damage damage;
};

// What is damaged in the file AUTOEXEC.BAT, or in the table around it.
const Case kDamages[] = {
    {"the table's first entry", [](std::string& b) { b[kFirstFat] = 0; }},
    {"a chain that loops",
     [](std::string& b) {
       const std::size_t entry = EntryOf(b, "AUTOEXECBAT");
       SetSize(b, entry, 3 * kSector);
       SetFat(b, FirstCluster(b, entry), FirstCluster(b, entry));
     }},
    {"a chain that leaves the disk",
     [](std::string& b) {
       const std::size_t entry = EntryOf(b, "AUTOEXECBAT");
       SetSize(b, entry, 3 * kSector);
       SetFat(b, FirstCluster(b, entry), 0xF00);
     }},
    {"a size larger than its chain", [](std::string& b) { SetSize(b, EntryOf(b, "AUTOEXECBAT"), 5000); }},
    {"a first cluster past the disk", [](std::string& b) { SetCluster(b, EntryOf(b, "AUTOEXECBAT"), 0xF00); }},
    {"two files sharing a chain",
     [](std::string& b) {
       SetCluster(b, EntryOf(b, "CONFIG  SYS"), FirstCluster(b, EntryOf(b, "AUTOEXECBAT")));
     }},
};

void Spoil(const DiskImage& image, const Damage& damage) {
  std::string bytes = image.Bytes();
  damage(bytes);
  std::ofstream(image.path(), std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(ImageTest, AFloppyWithDamagedStructuresIsAWriteErrorBeforeAnyByteChanges) {
  for (const Case& c : kDamages) {
    SCOPED_TRACE(c.what);
    ImageMachine machine;
    machine.PutOldFloppy();
    Spoil(machine.floppy(), c.damage);
    const std::string bytes = machine.floppy().Bytes();
    ProcessResult result = RunProgram(machine.ImageArguments(), kAnswers);
    EXPECT_EQ(result.status, 255);
    EXPECT_TRUE(result.out.starts_with(expected::kQuestions)) << result.out;
    EXPECT_TRUE(result.out.ends_with(expected::kWritingStartup + expected::WriteError("a:\\autoexec.bat")))
        << result.out.substr(expected::kQuestions.size());
    EXPECT_NE(result.err.find("the file system in the image is damaged"), std::string::npos) << result.err;
    EXPECT_TRUE(machine.floppy().Bytes() == bytes) << "the damaged image changed";
  }
}

TEST_F(ImageTest, ADamagedFileOfDriveCIsAReadErrorAndTheFloppyStaysAsItWas) {
  for (const Case& c : kDamages) {
    if (std::string(c.what) == "the table's first entry") continue;  // reading needs no whole table
    SCOPED_TRACE(c.what);
    ImageMachine machine(ImageLayout::Floppy(1440), ImageLayout::Floppy(1440));
    machine.PutOldFloppy();
    Spoil(machine.disk(), c.damage);
    const std::string disk = machine.disk().Bytes();
    const Kept before(machine.floppy());
    ProcessResult result = RunProgram(machine.ImageArguments(), kAnswers);
    EXPECT_EQ(result.status, 255);
    EXPECT_NE(result.out.find("***Error reading file: c:\\autoexec.bat***"), std::string::npos)
        << result.out.substr(expected::kQuestions.size());
    // The floppy is as a failed run leaves it; drive C is only read.
    ExpectKept(machine.floppy(), before);
    EXPECT_TRUE(machine.disk().Bytes() == disk) << "drive C changed";
  }
}

}  // namespace
