// Checks the bundled section file against the section table: every section
// name opens its own section, never one of another name.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "builder/section_table.h"
#include "dosfs/fake_dos_files.h"
#include "fake_run.h"

namespace builder {
namespace {

std::string BundledFile(const std::string& name) {
  std::ifstream in(std::string(STARTWRIGHT_SOURCE_DIR) + "/data/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string_view> SectionNames() {
  std::set<std::string_view> names;
  for (int key = -1; key <= 31; ++key) names.insert(ChooseSection(key).name);
  return names;
}

TEST(BundledSections, EveryNameOpensItsOwnSection) {
  const std::string boot_dat = BundledFile("boot.dat");
  ASSERT_FALSE(boot_dat.empty());
  std::set<std::string_view> names = SectionNames();
  EXPECT_EQ(names.size(), 19u);
  for (std::string_view name : names) {
    // The first line that holds the name must be its own header.
    std::size_t at = boot_dat.find(name);
    ASSERT_NE(at, std::string::npos) << name;
    std::size_t line_start = boot_dat.rfind('\n', at) + 1;
    std::string header = boot_dat.substr(line_start, boot_dat.find('\r', at) - line_start);
    EXPECT_EQ(header, std::string("[").append(name).append("]")) << name;

    dosfs::FakeDosFiles files;
    files.SetFile("boot.dat", boot_dat);
    ASSERT_EQ(CopySectionOnFake(files, name, "a:\\x"), 0);
    std::string body = files.Contents("a:\\x").value_or("");
    EXPECT_FALSE(body.empty()) << name;
    EXPECT_EQ(body.find("//"), std::string::npos) << name;
    if (name != kDefaultSection) {
      bool windows95 = name.find("3.dat") != std::string_view::npos;
      EXPECT_NE(body.find(windows95 ? "C:\\WINDOWS\\HIMEM.SYS" : "C:\\DOS\\HIMEM.SYS"),
                std::string::npos)
          << name;
      EXPECT_NE(body.find(windows95 ? "SHELL=C:\\WINDOWS\\COMMAND.COM" : "SHELL=C:\\DOS\\"),
                std::string::npos)
          << name;
    }
  }
}

TEST(BundledSections, WordListsAreUpperCase) {
  for (const char* list : {"include.lst", "remove.lst", "remove2.lst"}) {
    std::string words = BundledFile(list);
    ASSERT_FALSE(words.empty()) << list;
    std::size_t line_start = 0;
    while (line_start < words.size()) {
      std::size_t end = words.find('\n', line_start);
      std::string line = words.substr(line_start, end - line_start);
      line_start = end == std::string::npos ? words.size() : end + 1;
      if (line.find("//") != std::string::npos) continue;
      for (char c : line) EXPECT_FALSE(c >= 'a' && c <= 'z') << list << ": " << line;
    }
  }
}

}  // namespace
}  // namespace builder
