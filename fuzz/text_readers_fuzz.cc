// Arbitrary bytes read as lines and as words, whole and in chunks of any
// size: the reads end, never store a CR, LF or Ctrl-Z, and give exactly what
// the text rules say, whatever the chunking.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialogue/console_reads.h"
#include "dosfs/fake_dos_files.h"
#include "textio/output_stream.h"
#include "textio/text_reading.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> ReadAll(const std::string& bytes, textio::EntryKind kind,
                                 std::size_t chunk) {
  dosfs::FakeDosFiles files;
  files.SetFile("t.txt", bytes);
  files.SetReadChunk(chunk);
  textio::OutputStream console = textio::OutputStream::StandardOutput(files);
  textio::InputStream stream = textio::InputStream::OpenForReading(files, console, "t.txt");
  std::vector<std::string> texts;
  std::string text;
  for (std::size_t reads = 0;; ++reads) {
    Require(reads <= bytes.size() + 1);  // every read takes at least one byte, or ends
    if (kind == textio::EntryKind::kLine) {
      textio::ReadLine(stream, text);
    } else {
      textio::ReadWord(stream, text);
    }
    if (stream.failed()) {
      Require(stream.at_end() && text.empty());
      return texts;
    }
    texts.push_back(text);
  }
}

// The same text rules, written plainly.
std::string Text(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    if (c != '\r' && c != '\x1a') text.push_back(c);
  }
  return text;
}

std::vector<std::string> PlainLines(const std::string& bytes) {
  std::string text = Text(bytes);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    lines.push_back(line.substr(0, line.find('\0')));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> PlainWords(const std::string& bytes) {
  std::vector<std::string> words;
  std::string word;
  for (char c : Text(bytes) + " ") {
    bool separator = c == '\0' || c == ' ' || (c >= '\t' && c <= '\r');
    if (!separator) {
      word.push_back(c);
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

void ReadAsConsole(const std::string& bytes, std::size_t chunk) {
  dosfs::FakeDosFiles files;
  files.SetConsoleInput(bytes, chunk);
  textio::InputStream input = textio::InputStream::StandardInput(files);
  char answer = 0;
  std::int16_t number = 0;
  for (int i = 0; i < 4; ++i) {
    dialogue::ReadAnswer(input, answer);
    dialogue::ReadNumber(input, number);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t chunk = 1 + data[0] % 17;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<std::string> lines = ReadAll(bytes, textio::EntryKind::kLine, 1 << 20);
  Require(lines == PlainLines(bytes));
  Require(ReadAll(bytes, textio::EntryKind::kLine, chunk) == lines);
  for (const std::string& line : lines) {
    Require(line.find_first_of(std::string("\r\n\x1a\0", 4)) == std::string::npos);
  }

  std::vector<std::string> words = ReadAll(bytes, textio::EntryKind::kWord, 1 << 20);
  Require(words == PlainWords(bytes));
  Require(ReadAll(bytes, textio::EntryKind::kWord, chunk) == words);

  ReadAsConsole(bytes, chunk);
  return 0;
}
