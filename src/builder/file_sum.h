#ifndef STARTWRIGHT_BUILDER_FILE_SUM_H_
#define STARTWRIGHT_BUILDER_FILE_SUM_H_

#include <cstdint>

namespace builder {

// What a file holds, as far as telling it from another goes: its length
// and the checksum of its bytes (textio::StreamSum).
struct FileSum {
  std::uint64_t length = 0;
  std::uint32_t checksum = 0;
  friend bool operator==(const FileSum&, const FileSum&) = default;
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_FILE_SUM_H_
