#include "builder/section_table.h"

#include <gtest/gtest.h>

namespace builder {
namespace {

TEST(SectionTable, TurnsAnswersIntoSections) {
  struct Case {
    std::int16_t choice;
    FileKind kind;
    char windows95;
    std::int16_t key;
    const char* section;
    bool remove2;
  } cases[] = {
      {5, FileKind::kStartup, 'y', 5, "zandor1.dat", false},
      {1, FileKind::kStartup, 'n', 1, "zandor1.dat", false},
      {5, FileKind::kSystem, 'n', 15, "gyre2.dat", false},
      {5, FileKind::kSystem, 'Y', 25, "gyre3.dat", false},
      {1, FileKind::kSystem, 'n', 11, "zandor2.dat", false},
      {2, FileKind::kSystem, 'y', 22, "quell3.dat", false},
      {3, FileKind::kSystem, 'n', 13, "borvo2.dat", false},
      {4, FileKind::kSystem, 'y', 24, "tamsk3.dat", false},
      {6, FileKind::kSystem, 'n', 16, "pimlo2.dat", false},
      {7, FileKind::kSystem, 'y', 27, "dorra3.dat", false},
      {8, FileKind::kSystem, 'n', 18, "nerru2.dat", false},
      {9, FileKind::kSystem, 'n', 19, "gostar2.dat", true},
      {9, FileKind::kSystem, 'y', 29, "gostar3.dat", true},
      {9, FileKind::kStartup, 'n', 9, "zandor1.dat", false},
      {0, FileKind::kSystem, 'n', 10, "zandor1.dat", false},
      {10, FileKind::kSystem, 'n', 20, "zandor1.dat", false},
      {0, FileKind::kSystem, 'y', 20, "zandor1.dat", false},
      {10, FileKind::kSystem, 'Y', 30, "zandor1.dat", false},
      {12, FileKind::kStartup, 'n', 12, "quell2.dat", false},
      {12, FileKind::kSystem, 'n', 22, "quell3.dat", false},
      {12, FileKind::kSystem, 'y', 32, "zandor1.dat", false},
      {-1, FileKind::kSystem, 'n', 9, "zandor1.dat", false},
      {-1, FileKind::kSystem, 'y', 19, "gostar2.dat", true},
      {-7, FileKind::kStartup, 'n', -7, "zandor1.dat", false},
      {32767, FileKind::kSystem, 'y', -32749, "zandor1.dat", false},
      {3, FileKind::kSystem, 'x', 13, "borvo2.dat", false},
  };
  for (const Case& c : cases) {
    std::int16_t key = ComputeSectionKey(c.choice, c.kind, c.windows95);
    EXPECT_EQ(key, c.key) << c.choice << " " << c.windows95;
    SectionChoice section = ChooseSection(key);
    EXPECT_EQ(section.name, c.section) << key;
    EXPECT_EQ(section.forces_remove2, c.remove2) << key;
  }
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
