#include "builder/section_table.h"

#include <gtest/gtest.h>

namespace builder {
namespace {

TEST(SectionTable, TurnsAnswersIntoSections) {
  struct Case {
    std::int16_t choice;
    FileKind kind;
    bool windows95;
    std::int16_t key;
    const char* section;
    bool removes_cd_rom_drivers;
  } cases[] = {
      {5, FileKind::kStartup, true, 5, "zandor1.dat", false},
      {1, FileKind::kStartup, false, 1, "zandor1.dat", false},
      {5, FileKind::kSystem, false, 15, "gyre2.dat", false},
      {5, FileKind::kSystem, true, 25, "gyre3.dat", false},
      {1, FileKind::kSystem, false, 11, "zandor2.dat", false},
      {2, FileKind::kSystem, true, 22, "quell3.dat", false},
            {4, FileKind::kSystem, true, 24, "tamsk3.dat", false},
      {6, FileKind::kSystem, false, 16, "pimlo2.dat", false},
      {7, FileKind::kSystem, true, 27, "dorra3.dat", false},
      {8, FileKind::kSystem, false, 18, "nerru2.dat", false},
      {9, FileKind::kSystem, false, 19, "gostar2.dat", true},
      {9, FileKind::kSystem, true, 29, "gostar3.dat", true},
      {9, FileKind::kStartup, false, 9, "zandor1.dat", false},
      {0, FileKind::kSystem, false, 10, "zandor1.dat", false},
      {10, FileKind::kSystem, false, 20, "zandor1.dat", false},
      {0, FileKind::kSystem, true, 20, "zandor1.dat", false},
      {10, FileKind::kSystem, true, 30, "zandor1.dat", false},
      {12, FileKind::kStartup, false, 12, "quell2.dat", false},
      {12, FileKind::kSystem, false, 22, "quell3.dat", false},
      {12, FileKind::kSystem, true, 32, "zandor1.dat", false},
      {-1, FileKind::kSystem, false, 9, "zandor1.dat", false},
      {-1, FileKind::kSystem, true, 19, "gostar2.dat", true},
      {-7, FileKind::kStartup, false, -7, "zandor1.dat", false},
      {32767, FileKind::kSystem, true, -32749, "zandor1.dat", false},
        };
  for (const Case& c : cases) {
    std::int16_t key = ComputeSectionKey(c.choice, c.kind, c.windows95);
    EXPECT_EQ(key, c.key) << c.choice << " " << c.windows95;
    SectionChoice section = ChooseSection(key);
    EXPECT_EQ(section.name, c.section) << key;
    EXPECT_EQ(section.removes_cd_rom_drivers, c.removes_cd_rom_drivers) << key;
  }
}

TEST(SectionTable, TheRemovalListFollowsTheCdRomAnswerUnlessTheSectionForbids) {
  const SectionChoice plain = ChooseSection(15);
  const SectionChoice gostar = ChooseSection(19);
  EXPECT_EQ(RemovalListFor(plain, true), "remove.lst");
  EXPECT_EQ(RemovalListFor(plain, false), "remove2.lst");
  EXPECT_EQ(RemovalListFor(gostar, true), "remove2.lst");
  EXPECT_EQ(RemovalListFor(gostar, false), "remove2.lst");
}

TEST(SectionTable, NoSectionNameIsContainedInAnother) {
  std::vector<std::string_view> names;
  for (int key = -5; key <= 40; ++key) names.push_back(ChooseSection(key).name);
  for (std::string_view a : names) {
    for (std::string_view b : names) {
      if (a != b) {
        EXPECT_EQ(b.find(a), std::string_view::npos) << a << " in " << b;
      }
    }
  }
}

}  // namespace
}  // namespace builder
