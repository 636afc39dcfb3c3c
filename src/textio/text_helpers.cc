#include "textio/text_helpers.h"

#include <cstring>

namespace textio {

void ToUpper(std::string& text) {
  // Branch-free, so that the compiler can change many bytes at a time.
  for (char& c : text) {
    auto byte = static_cast<unsigned char>(c);
    c = static_cast<char>(byte ^ ((static_cast<unsigned char>(byte - 'a') < 26) << 5));
  }
}

void CutAtNul(std::string& text) {
  std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
}

}  // namespace textio
