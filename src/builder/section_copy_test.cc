#include "builder/section_copy.h"

#include <gtest/gtest.h>

#include "dosfs/fake_dos_files.h"
#include "fake_run.h"

namespace builder {
namespace {

using namespace std::string_literals;

struct Copied {
  int status;
  std::string destination;
  std::string console;
};

Copied CopyFrom(const std::string& boot_dat, std::string_view section, bool with_file = true) {
  dosfs::FakeDosFiles files;
  if (with_file) files.SetFile("boot.dat", boot_dat);
  int status = CopySectionOnFake(files, section, "a:\\config.sys");
  return {status, files.Contents("a:\\config.sys").value_or("<none>"), files.console_output()};
}

TEST(CopySection, CopiesTheBodyOfTheFirstMatchingSection) {
  const std::string long_line(5000, 'L');
  struct Case {
    const char* name;
    std::string boot_dat;
    std::string expected;
  } cases[] = {
      {"plain section",
       "zandor1.dat\r\nX\r\n*BREAK*\r\nzandor2.dat\r\n// memory managers\r\n"
       "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n*BREAK*\r\nAFTER\r\n",
       "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n"},
      {"header by substring", "zandor2.dat, used by the second table\nA\n*BREAK*\n", "A\r\n"},
      {"first match only", "zandor2.dat\nFIRST\n*BREAK*\nzandor2.dat\nSECOND\n*BREAK*\n",
       "FIRST\r\n"},
      {"comment before the header opens it", "// see zandor2.dat\nA\n*BREAK*\nzandor2.dat\nB\n",
       "A\r\n"},
      {"commented end marker does not end", "zandor2.dat\nA\n// *BREAK*\nB\nREM *BREAK* here\nC\n",
       "A\r\nB\r\n"},
      {"no end marker runs to the end", "zandor2.dat\nA\n// c\n\nB", "A\r\n\r\nB\r\n"},
      {"empty body", "zandor2.dat\n*BREAK*\nA\n", ""},
      {"header on the last line", "A\nzandor2.dat", ""},
      {"no header", "zandor1.dat\nA\n*BREAK*\n", ""},
      {"case and blanks kept", "zandor2.dat\n  device=c:\\x.sys  \t\nZANDOR2.DAT\n",
       "  device=c:\\x.sys  \t\r\nZANDOR2.DAT\r\n"},
      {"long lines whole", "zandor2.dat\n" + long_line + "\n*BREAK*\n", long_line + "\r\n"},
      {"the name in a long line", long_line + "zandor2.dat\nA\n", "A\r\n"},
      {"NUL ends a line", "zandor2.dat\nAB\0CD\n*BR\0EAK*\n"s, "AB\r\n*BR\r\n"},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    Copied copied = CopyFrom(c.boot_dat, "zandor2.dat");
    EXPECT_EQ(copied.status, 0) << c.name;
    EXPECT_EQ(copied.destination, c.expected) << c.name;
    EXPECT_EQ(copied.console, "") << c.name;
  }
}

TEST(CopySection, AMissingSectionFileIsReported) {
  Copied copied = CopyFrom("", "zandor2.dat", false);
  EXPECT_EQ(copied.status, 255);
  EXPECT_EQ(copied.console, "\r\n***Error opening file: boot.dat***\r\n");
  EXPECT_EQ(copied.destination, "");
}

}  // namespace
}  // namespace builder
