#ifndef STARTWRIGHT_FUZZ_FUZZ_PARTS_H_
#define STARTWRIGHT_FUZZ_FUZZ_PARTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Splits a fuzz input into parts at each separator line; a missing part is
// absent from the result, so the size tells how many were given.
inline constexpr std::string_view kPartSeparator = "\n#--#\n";

inline std::vector<std::string> SplitFuzzInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  for (;;) {
    std::size_t at = rest.find(kPartSeparator);
    parts.emplace_back(rest.substr(0, at));
    if (at == std::string_view::npos) return parts;
    rest.remove_prefix(at + kPartSeparator.size());
  }
}

#endif  // STARTWRIGHT_FUZZ_FUZZ_PARTS_H_
