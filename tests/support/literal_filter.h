#ifndef STARTWRIGHT_TESTS_SUPPORT_LITERAL_FILTER_H_
#define STARTWRIGHT_TESTS_SUPPORT_LITERAL_FILTER_H_

#include <string>
#include <string_view>

#include "dosfs/fake_dos_files.h"
#include "textio/output_stream.h"
#include "textio/text_helpers.h"
#include "textio/text_reading.h"

// The line filter written out step by step, for tests to check the program
// against: the inclusion list opened anew for every source line, the removal
// list for every inclusion word tried, and each word tested with its own
// substring search. The program reads each list once per boot file and
// matches all words in one pass; the two must agree byte for byte.
struct LiteralFilterResult {
  std::string kept;  // the kept lines, each with CR LF
  bool menu_found = false;
};

inline LiteralFilterResult LiteralFilter(dosfs::FakeDosFiles& files, std::string_view source_path,
                                         std::string_view removal_list) {
  LiteralFilterResult result;
  textio::OutputStream console = textio::OutputStream::StandardOutput(files);
  auto open = [&](std::string_view path) {
    return textio::InputStream::OpenForReading(files, console, path);
  };
  textio::InputStream source = open(source_path);
  std::string line, inclusion, removal;
  textio::ReadLine(source, line);
  while (!source.at_end()) {
    textio::ToUpper(line);
    if (textio::Contains(line, "MENUITEM")) result.menu_found = true;
    textio::InputStream inclusions = open("include.lst");
    textio::ReadEntry(inclusions, inclusion, textio::EntryKind::kWord);
    bool written = false;
    while (!inclusions.at_end() && !written) {
      bool allowed = true;
      textio::InputStream removals = open(removal_list);
      textio::ReadEntry(removals, removal, textio::EntryKind::kWord);
      bool found = false;
      while (!removals.at_end() && !found) {
        if (textio::Contains(line, removal)) allowed = false, found = true;
        textio::ReadEntry(removals, removal, textio::EntryKind::kWord);
      }
      if (textio::Contains(line, inclusion) && allowed) {
        result.kept += line + "\r\n";
        written = true;
      }
      textio::ReadEntry(inclusions, inclusion, textio::EntryKind::kWord);
    }
    textio::ReadLine(source, line);
  }
  return result;
}

#endif  // STARTWRIGHT_TESTS_SUPPORT_LITERAL_FILTER_H_
