#include "textio/text_reading.h"

#include "textio/memory_report.h"
#include "textio/text_helpers.h"

namespace textio {

namespace {

bool IsWordSeparator(int c) { return IsWhiteSpace(c) || c == 0; }

// Every read on a stream that already has a flag yields the empty text.
bool RefuseFlaggedStream(InputStream& stream, std::string& text) {
  text.clear();
  if (stream.state().flags() == 0) return false;
  stream.state().Add(kFailed);
  return true;
}

}  // namespace

void ReadLine(InputStream& stream, std::string& line) {
  if (RefuseFlaggedStream(stream, line)) return;
  if (!stream.TakeLine(line) && line.empty()) stream.state().Add(kAtEnd | kFailed);
  if (stream.may_hold_nul()) CutAtNul(line);
}

void ReadWord(InputStream& stream, std::string& word) {
  if (RefuseFlaggedStream(stream, word)) return;
  FileInUse in_use(stream.path());
  while (IsWordSeparator(stream.Peek())) stream.Get();
  if (stream.Peek() == InputStream::kEnd) {
    stream.state().Add(kAtEnd | kFailed);
    return;
  }
  for (int c = stream.Peek(); c != InputStream::kEnd && !IsWordSeparator(c); c = stream.Peek()) {
    word.push_back(static_cast<char>(stream.Get()));
  }
}

void ReadEntry(InputStream& stream, std::string& entry, EntryKind kind) {
  do {
    if (kind == EntryKind::kLine) {
      ReadLine(stream, entry);
    } else {
      ReadWord(stream, entry);
    }
  } while (Contains(entry, kCommentMark));
}

}  // namespace textio

