#ifndef STARTWRIGHT_BUILDER_WORD_LIST_H_
#define STARTWRIGHT_BUILDER_WORD_LIST_H_

#include <optional>
#include <string>
#include <string_view>

#include "builder/plain_words.h"
#include "builder/word_matcher.h"
#include "textio/input_stream.h"
#include "textio/output_stream.h"

namespace builder {

// The words of a word list (white-space separated, comment words skipped),
// ready to be looked for in lines. A list whose words fit the platform's
// sizes is read once and held, in the form the platform chose (a matcher or
// plain words); a larger one is read again from its file for every test. A
// list that cannot be opened or read ends the program with its report.
class WordList {
 public:
  WordList(dosfs::DosFiles& files, textio::OutputStream& console, std::string_view name);
  // The same, the first reading from `opened`, the list's file as just
  // opened (and closed by it).
  WordList(dosfs::DosFiles& files, textio::OutputStream& console, std::string_view name,
           textio::InputStream& opened);

  // Opens the list's file for a first reading, its name the one in use
  // for a memory report; a refused open ends the program with its report.
  static textio::InputStream Open(dosfs::DosFiles& files, textio::OutputStream& console,
                                  std::string_view name);

  bool empty() const { return empty_; }
  // True when some word of the list occurs in `text`.
  bool FoundIn(std::string_view text);

 private:
  // Reads the list from `list` and calls `take` with each word until it
  // returns true; returns whether it did.
  template <typename Take>
  static bool ScanWords(textio::InputStream& list, Take take);
  // The same, from the list's file opened afresh.
  template <typename Take>
  bool ScanWordsAgain(Take take) const;
  void Load(textio::InputStream& opened);

  dosfs::DosFiles& files_;
  textio::OutputStream& console_;
  std::string_view name_;
  bool empty_ = true;
  std::optional<WordMatcher> matcher_;
  std::optional<PlainWords> plain_words_;
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_WORD_LIST_H_
