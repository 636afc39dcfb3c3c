#include "textio/text_reading.h"

#include <algorithm>
#include <cstring>

#include "textio/memory_report.h"
#include "textio/text_helpers.h"

namespace textio {

namespace {

// kEnd is -1 and no separator, which stops the skipping loop at the end.
bool IsWordSeparator(int c) { return IsWhiteSpace(c) || c == 0; }

// How many bytes at the start of `text` are plain word bytes: no
// separator, and none that a stream drops (carriage return, Ctrl-Z).
std::size_t PlainWordBytes(std::string_view text) {
  std::size_t count = 0;
  while (count < text.size()) {
    auto c = static_cast<unsigned char>(text[count]);
    if (IsWordSeparator(c) || c == '\r' || c == '\x1a') break;
    ++count;
  }
  return count;
}

// Every read on a stream that already has a flag yields the empty text.
bool RefuseFlaggedStream(InputStream& stream, std::string& text) {
  text.clear();
  if (stream.state().flags() == 0) return false;
  stream.state().Add(kFailed);
  return true;
}

// Where `piece`, a part of a line that the stream gave up to `end`, holds
// a NUL, cuts it there and skips the rest of the line; returns whether it did.
bool CutAtNulOfLine(InputStream& stream, std::string& piece, LineEnd end) {
  const std::size_t size = piece.size();
  if (stream.may_hold_nul()) CutAtNul(piece);
  if (piece.size() == size) return false;
  if (end == LineEnd::kLimit) stream.SkipLine();
  return true;
}

}  // namespace

void ReadLine(InputStream& stream, std::string& line) {
  if (RefuseFlaggedStream(stream, line)) return;
  if (stream.TakeLine(line) == LineEnd::kTextEnd && line.empty()) {
    stream.state().Add(kAtEnd | kFailed);
  }
  if (stream.may_hold_nul()) CutAtNul(line);
}

bool ReadLineView(InputStream& stream, std::string& spare, std::string_view& line,
                  std::size_t limit) {
  if (RefuseFlaggedStream(stream, spare)) {
    line = spare;
    return true;
  }
  const LineEnd end = stream.TakeLineView(spare, line, limit);
  if (end == LineEnd::kTextEnd && line.empty()) stream.state().Add(kAtEnd | kFailed);
  if (end != LineEnd::kLimit) {
    if (stream.may_hold_nul()) line = line.substr(0, line.find('\0'));
    return true;
  }
  // Gathered in `spare`, as a line that does not lie whole in the buffer.
  const bool cut = CutAtNulOfLine(stream, spare, end);
  line = spare;
  return cut;
}

bool ReadMoreOfLine(InputStream& stream, std::string& piece, std::size_t keep,
                    std::size_t limit) {
  const std::size_t kept = std::min(keep, piece.size());
  std::memmove(piece.data(), piece.data() + piece.size() - kept, kept);
  piece.erase(kept);
  const LineEnd end = stream.TakeLine(piece, limit);
  return CutAtNulOfLine(stream, piece, end) || end != LineEnd::kLimit;
}

void ReadWord(InputStream& stream, std::string& word) {
  if (RefuseFlaggedStream(stream, word)) return;
  FileInUse in_use(stream.path());
  while (IsWordSeparator(stream.Peek())) stream.Get();
  if (stream.Peek() == InputStream::kEnd) {
    stream.state().Add(kAtEnd | kFailed);
    return;
  }
  // A run of the buffer at a time; Peek and Get see to the bytes that are
  // dropped, the buffer's end and what was put back.
  for (;;) {
    const std::string_view buffered = stream.Buffered();
    const std::size_t run = PlainWordBytes(buffered);
    word.append(buffered.data(), run);
    stream.Skip(run);
    int c = stream.Peek();
    if (c == InputStream::kEnd || IsWordSeparator(c)) return;
    word.push_back(static_cast<char>(stream.Get()));
  }
}

void ReadEntry(InputStream& stream, std::string& entry, EntryKind kind) {
  // The end stops the loop too, since empty text holds no mark.
  do {
    if (kind == EntryKind::kLine) {
      ReadLine(stream, entry);
    } else {
      ReadWord(stream, entry);
    }
  } while (Contains(entry, kCommentMark));
}

}  // namespace textio

