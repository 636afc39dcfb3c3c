#ifndef STARTWRIGHT_FATFS_NUMBER_TEXT_H_
#define STARTWRIGHT_FATFS_NUMBER_TEXT_H_

#include <cstdint>
#include <string>

namespace fatfs {

// A number in decimal for a message. Written here because the DOS build has
// no C library to format numbers with.
inline std::string Decimal(std::uint64_t number) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  std::string text;
  while (count > 0) text += digits[--count];
  return text;
}

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_NUMBER_TEXT_H_
