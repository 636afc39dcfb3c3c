#ifndef STARTWRIGHT_BUILDER_SECTION_TABLE_H_
#define STARTWRIGHT_BUILDER_SECTION_TABLE_H_

#include <cstdint>
#include <string_view>

namespace builder {

enum class FileKind : std::int16_t { kStartup = 0, kSystem = 1 };

struct SectionChoice {
  std::string_view name;
  // The gostar sections always go with the list that also removes CD-ROM
  // drivers, whatever the user asked for.
  bool removes_cd_rom_drivers = false;
};

inline constexpr std::string_view kDefaultSection = "zandor1.dat";

// The menu choice, plus 10 for the system file and 10 more when Windows 95 is
// installed there; kept to 16 bits like the choice itself.
std::int16_t ComputeSectionKey(std::int16_t menu_choice, FileKind kind, bool windows95);

// The section for a key; every key without a row of its own gets the default.
SectionChoice ChooseSection(std::int16_t key);

// The removal list of a run: the one that also removes CD-ROM drivers unless
// the user wants them and the section allows them.
std::string_view RemovalListFor(const SectionChoice& section, bool cd_rom_drivers_wanted);

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_SECTION_TABLE_H_
