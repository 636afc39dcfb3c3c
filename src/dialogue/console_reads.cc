#include "dialogue/console_reads.h"

#include "textio/text_reading.h"

namespace dialogue {

namespace {

using textio::InputStream;

// Skips white space; false when the stream has failed or the input ends.
bool ReachAnswer(InputStream& input) {
  if (input.state().flags() != 0) {
    input.state().Add(textio::kFailed);
    return false;
  }
  while (textio::IsWhiteSpace(input.Peek())) input.Get();
  if (input.Peek() == InputStream::kEnd) {
    input.state().Add(textio::kAtEnd | textio::kFailed);
    return false;
  }
  return true;
}

int DigitValue(int c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

bool IsDecimalDigit(int c) { return c >= '0' && c <= '9'; }

// Takes a leading "0x" or "0X" that a hexadecimal digit follows and returns
// the base the digits are in; a lone "0" is left for the octal digits.
int TakeBase(InputStream& input) {
  if (input.Peek() != '0') return 10;
  input.Get();
  int x = input.Peek();
  if (x == 'x' || x == 'X') {
    input.Get();
    if (DigitValue(input.Peek(), 16) >= 0) return 16;
    input.PutBack(static_cast<char>(x));
  }
  input.PutBack('0');
  return 8;
}

}  // namespace

bool ReadAnswer(InputStream& input, char& answer) {
  if (!ReachAnswer(input)) return false;
  answer = static_cast<char>(input.Get());
  return true;
}

bool ReadNumber(InputStream& input, std::int16_t& number) {
  if (!ReachAnswer(input)) return false;
  bool negative = false;
  int sign = input.Peek();
  if (sign == '+' || sign == '-') {
    input.Get();
    if (!IsDecimalDigit(input.Peek())) {
      input.PutBack(static_cast<char>(sign));
      input.state().Add(textio::kFailed);
      return false;
    }
    negative = sign == '-';
  }
  if (!IsDecimalDigit(input.Peek())) {
    input.state().Add(textio::kFailed);
    return false;
  }
  int base = TakeBase(input);
  const unsigned long limit = negative ? 32768 : 65535;
  unsigned long magnitude = 0;
  bool too_large = false;
  for (int digit = DigitValue(input.Peek(), base); digit >= 0;
       digit = DigitValue(input.Peek(), base)) {
    input.Get();
    // The base and the digit are never negative.
    magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (magnitude > limit) {
      too_large = true;
      magnitude = limit + 1;  // keeps the sum from overflowing
    }
  }
  if (input.Peek() == InputStream::kEnd) input.state().Add(textio::kAtEnd);
  if (too_large) {
    input.state().Add(textio::kFailed);
    return false;
  }
  unsigned long value = negative ? 65536 - magnitude : magnitude;
  number = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xffff));
  return true;
}

}  // namespace dialogue
