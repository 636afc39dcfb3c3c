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
  bool forces_remove2 = false;
};

inline constexpr std::string_view kDefaultSection = "zandor1.dat";

// The menu choice, plus 10 for the system file and 10 more when Windows 95 is
// installed there; kept to 16 bits like the choice itself.
std::int16_t ComputeSectionKey(std::int16_t menu_choice, FileKind kind, char windows95_answer);

// The section for a key; every key without a row of its own gets the default.
SectionChoice ChooseSection(std::int16_t key);

bool IsYes(char answer);

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_SECTION_TABLE_H_
