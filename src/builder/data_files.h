#ifndef STARTWRIGHT_BUILDER_DATA_FILES_H_
#define STARTWRIGHT_BUILDER_DATA_FILES_H_

#include <string_view>

namespace builder {

// The data files beside the program, in the current directory.
inline constexpr std::string_view kSectionFile = "boot.dat";
inline constexpr std::string_view kInclusionList = "include.lst";
// The removal list when CD-ROM drivers are wanted, and when they are not.
inline constexpr std::string_view kRemovalList = "remove.lst";
inline constexpr std::string_view kRemovalListWithoutCdRom = "remove2.lst";

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_DATA_FILES_H_
