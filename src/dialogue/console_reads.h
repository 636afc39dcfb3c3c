#ifndef STARTWRIGHT_DIALOGUE_CONSOLE_READS_H_
#define STARTWRIGHT_DIALOGUE_CONSOLE_READS_H_

#include <cstdint>

#include "textio/input_stream.h"

namespace dialogue {

// Both reads skip white space first and leave what they do not take queued
// for the next read. Once a read fails or meets the end of input, the stream
// stays failed: every later read returns false at once and consumes nothing.
// A read that returns false leaves its target unchanged.

// Takes exactly one byte, whatever it is.
bool ReadAnswer(textio::InputStream& input, char& answer);

// Reads a number: an optional sign that must be followed by a digit, then
// hexadecimal after "0x" or "0X" and a hexadecimal digit, octal after any
// other leading "0", decimal otherwise. The magnitude may be 0 to 65535, or 0
// to 32768 after a minus; the target receives the low 16 bits. Digits that
// run up to the end of input still make a number.
bool ReadNumber(textio::InputStream& input, std::int16_t& number);

}  // namespace dialogue

#endif  // STARTWRIGHT_DIALOGUE_CONSOLE_READS_H_
