#ifndef STARTWRIGHT_TEXTIO_TEXT_HELPERS_H_
#define STARTWRIGHT_TEXTIO_TEXT_HELPERS_H_

#include <initializer_list>
#include <string>
#include <string_view>

namespace textio {

// True when `word` occurs in `text` as a contiguous run of bytes; case
// matters, and the empty word occurs in every text.
bool Contains(std::string_view text, std::string_view word);
// Where `word` first occurs in `text`, or std::string_view::npos.
std::size_t Find(std::string_view text, std::string_view word);

// Changes "a" to "z" into "A" to "Z" in place; every other byte stays.
void ToUpper(std::string& text);
void ToUpper(char* text, std::size_t size);

// The parts one after the other, as one text: one allocation, and one
// place in the program that joins texts, which the DOS build's size needs.
std::string Joined(std::initializer_list<std::string_view> parts);

// The text as the program sees it: a NUL byte ends it.
void CutAtNul(std::string& text);

inline constexpr std::string_view kCommentMark = "//";

}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_TEXT_HELPERS_H_
