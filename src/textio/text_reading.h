#ifndef STARTWRIGHT_TEXTIO_TEXT_READING_H_
#define STARTWRIGHT_TEXTIO_TEXT_READING_H_

#include <string>
#include <string_view>

#include "textio/input_stream.h"

namespace textio {

// White space: tab, line feed, vertical tab, form feed, carriage return, blank.
inline bool IsWhiteSpace(int c) { return (c >= 0x09 && c <= 0x0d) || c == 0x20; }

// Reads one line, of any length, into `line`; the line feed is taken and not
// stored. A last line without a line feed is delivered like any other. At the
// end of the text `line` is empty and the stream is at its end and failed; on
// a stream with any flag set nothing is read and failed is added. A NUL byte
// ends the line as the program sees it.
void ReadLine(InputStream& stream, std::string& line);
// The same, but the line is a view, valid until the next read from the
// stream: of the stream's buffer where the line lies whole in it, else of
// `spare`, where it is gathered. Saves copying every line. Gathers no more
// than `limit` bytes of a line: returns false when the line goes on past
// them, its next bytes for ReadMoreOfLine to give.
bool ReadLineView(InputStream& stream, std::string& spare, std::string_view& line,
                  std::size_t limit = dosfs::kAnySize);
// Goes on with a line that ReadLineView left in `piece` unfinished: keeps
// the last `keep` bytes of `piece` and appends the line's next ones, up to
// `limit` bytes in all. Returns false while the line goes on past them. A
// NUL byte ends the line as ReadLineView sees it: the rest is skipped.
bool ReadMoreOfLine(InputStream& stream, std::string& piece, std::size_t keep,
                    std::size_t limit);

// Reads one word, of any length, into `word`: white space and NUL bytes
// separate words and are skipped. At the end of the text `word` is empty and
// the stream is at its end and failed.
void ReadWord(InputStream& stream, std::string& word);

enum class EntryKind { kLine, kWord };

// Reads lines or words until one holds no comment mark "//", and leaves it in
// `entry`. Ends at the end of the text with the empty text.
void ReadEntry(InputStream& stream, std::string& entry, EntryKind kind);

}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_TEXT_READING_H_
