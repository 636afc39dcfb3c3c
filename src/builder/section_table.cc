#include "builder/section_table.h"

#include <array>

#include "builder/data_files.h"

namespace builder {

namespace {

struct Row {
  std::int16_t key;
  SectionChoice choice;
};

constexpr std::array<Row, 19> kSections = {{
    {1, {"zandor1.dat"}},
    {11, {"zandor2.dat"}},
    {12, {"quell2.dat"}},
    {13, {"borvo2.dat"}},
    {14, {"tamsk2.dat"}},
    {15, {"gyre2.dat"}},
    {16, {"pimlo2.dat"}},
    {17, {"dorra2.dat"}},
    {18, {"nerru2.dat"}},
    {19, {"gostar2.dat", true}},
    {21, {"zandor3.dat"}},
    {22, {"quell3.dat"}},
    {23, {"borvo3.dat"}},
    {24, {"tamsk3.dat"}},
    {25, {"gyre3.dat"}},
    {26, {"pimlo3.dat"}},
    {27, {"dorra3.dat"}},
    {28, {"nerru3.dat"}},
    {29, {"gostar3.dat", true}},
}};

}  // namespace

std::int16_t ComputeSectionKey(std::int16_t menu_choice, FileKind kind, bool windows95) {
  int key = menu_choice;
  if (kind != FileKind::kStartup) {
    key += 10;
    if (windows95) key += 10;
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(key));
}

SectionChoice ChooseSection(std::int16_t key) {
  for (const Row& row : kSections) {
    if (row.key == key) return row.choice;
  }
  return {kDefaultSection};
}

std::string_view RemovalListFor(const SectionChoice& section, bool cd_rom_drivers_wanted) {
  return cd_rom_drivers_wanted && !section.removes_cd_rom_drivers ? kRemovalList
                                                                   : kRemovalListWithoutCdRom;
}

}  // namespace builder
