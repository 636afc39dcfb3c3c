// A regular file given for a drive that holds nothing of a disk image: the
// program says it is a file, and offers a fresh floppy image only where one
// was plausibly meant, never inside a drive's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_under_test.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;

void Write(const std::string& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(NotAnImage, AFileGivenForADriveIsSaidToBeOneWithItsDrive) {
  SKIP_ON(Platform::kDos, "the DOS build takes no drives");
  Machine machine;
  const std::string a = "a=" + machine.Path("a");
  const std::string c = "c=" + machine.Path("c");
  Write(machine.Path("empty.img"), "");
  Write(machine.Path("c/notes.img"), "REM not a floppy\r\n");
  Write(machine.Path("hd.img"), "REM not a hard disk\r\n");
  const std::string autoexec = AsProgramSeesIt(machine.Path("c/AUTOEXEC.BAT"));
  const std::string empty = AsProgramSeesIt(machine.Path("empty.img"));
  const std::string notes = AsProgramSeesIt(machine.Path("c/notes.img"));
  const std::string hd = AsProgramSeesIt(machine.Path("hd.img"));
  struct Case {
    std::vector<std::string> drives;
    std::string line;
  } cases[] = {
      // The machine's own file, given where its folder was meant: no image
      // was meant, and none is offered inside the machine's folder.
      {{"--drive", "c=" + machine.Path("c/AUTOEXEC.BAT"), "--drive", a},
       "startwright: drive C: '" + autoexec + "' is a file, not a folder or a disk image\n"},
      // An empty file named as an image: made in its place.
      {{"--drive", c, "--drive", "a=" + machine.Path("empty.img")},
       "startwright: drive A: '" + empty +
           "' is a file, not a folder or a disk image; make a fresh floppy image for drive A "
           "in its place: mformat -f 1440 -C -i " + empty + " ::\n"},
      // Named as an image, for the machine: a fresh floppy would not serve.
      {{"--drive", "c=" + machine.Path("hd.img"), "--drive", a},
       "startwright: drive C: '" + hd +
           "' is a file, not a folder or a disk image; make an image of the machine's files as "
           "doc/manual.md's \"Making disk images for an emulator\" shows\n"},
      // Named as an image, but beside it is the machine's folder: nothing offered.
      {{"--drive", c, "--drive", "a=" + machine.Path("c/notes.img")},
       "startwright: drive A: '" + notes + "' is a file, not a folder or a disk image\n"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.line);
    std::vector<std::string> arguments = each.drives;
    arguments.insert(arguments.end(), {"--data", machine.Path("data")});
    const ProcessResult result = RunProgram(arguments, "n\nn\n1\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, each.line);
  }
  EXPECT_EQ(ReadWholeFile(machine.Path("empty.img")), "");
  EXPECT_FALSE(fs::exists(machine.Path("c/notes-floppy.img")));
}

}  // namespace
