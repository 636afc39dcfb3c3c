#ifndef STARTWRIGHT_TEXTIO_NUMBER_TEXT_H_
#define STARTWRIGHT_TEXTIO_NUMBER_TEXT_H_

#include <cstdint>
#include <string>

namespace textio {

// The remainder of `number` divided by 10, which it becomes the quotient
// of. Done 16 bits at a time because 64-bit division needs a run-time
// helper that the DOS build does not link.
inline unsigned DivideByTen(std::uint64_t& number) {
  std::uint64_t quotient = 0;
  std::uint32_t remainder = 0;
  for (int shift = 48; shift >= 0; shift -= 16) {
    const std::uint32_t part = (remainder << 16) | static_cast<std::uint16_t>(number >> shift);
    quotient = (quotient << 16) | part / 10;
    remainder = part % 10;
  }
  number = quotient;
  return remainder;
}

// A number in decimal for a message or a record. Written here because the
// DOS build has no C library to format numbers with.
inline std::string Decimal(std::uint64_t number) {
  char digits[20];
  std::size_t at = sizeof digits;
  do {
    digits[--at] = static_cast<char>('0' + DivideByTen(number));
  } while (number != 0);
  return std::string(digits + at, sizeof digits - at);
}

// A 32-bit value as eight upper-case hexadecimal digits.
inline std::string Hex(std::uint32_t value) {
  std::string text(8, '0');
  for (std::size_t at = 8; at-- > 0; value >>= 4) text[at] = "0123456789ABCDEF"[value & 15];
  return text;
}

}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_NUMBER_TEXT_H_
