#ifndef STARTWRIGHT_BUILDER_WORD_LIST_H_
#define STARTWRIGHT_BUILDER_WORD_LIST_H_

#include <optional>
#include <string>
#include <string_view>

#include "builder/plain_words.h"
#include "builder/word_matcher.h"
#include "dosfs/far_word_lists.h"
#include "textio/input_stream.h"
#include "textio/output_stream.h"

namespace builder {

// The words of a word list (white-space separated, comment words skipped),
// ready to be looked for in lines. Where the platform has memory beyond its
// own for word lists, the list is held there from its first reading while
// that memory lasts. Otherwise a list whose words fit the platform's sizes
// is held in the form the platform chose (a matcher, collected on the first
// reading, or plain words, counted on the first and placed on a second); a
// larger one is read again from its file for every test. A list that
// cannot be opened or read ends the program with its report.
class WordList {
 public:
  WordList(dosfs::DosFiles& files, textio::OutputStream& console, std::string_view name);
  // The same, the first reading from `opened`, the list's file as just
  // opened (and closed by it).
  WordList(dosfs::DosFiles& files, textio::OutputStream& console, std::string_view name,
           textio::InputStream& opened);
  WordList(const WordList&) = delete;
  WordList& operator=(const WordList&) = delete;
  ~WordList();

  // Opens the list's file for a first reading, its name the one in use
  // for a memory report; a refused open ends the program with its report.
  static textio::InputStream Open(dosfs::DosFiles& files, textio::OutputStream& console,
                                  std::string_view name);

  bool empty() const { return empty_; }
  // The length of the list's longest word; 0 for an empty list.
  std::size_t longest_word() const { return longest_word_; }
  // True when some word of the list occurs in `text`. Inline where a host
  // asks its matcher, since it is asked at every source line.
  bool FoundIn(std::string_view text) {
    if (empty_) return false;
    if constexpr (dosfs::kMatchersLinked) {
      if (matcher_ && far_list_ == dosfs::FarWordLists::kNoList) return matcher_->FoundIn(text);
    }
    return FoundOtherwise(text);
  }

 private:
  bool FoundOtherwise(std::string_view text);
  // Reads the list from `list` and calls `take` with each word until it
  // returns true; returns whether it did.
  template <typename Take>
  static bool ScanWords(textio::InputStream& list, Take take);
  // The same, from the list's file opened afresh.
  template <typename Take>
  bool ScanWordsAgain(Take take) const;
  void Load(textio::InputStream& opened);
  // Finishes the far list after the first reading; false when the list is
  // not held there (no far memory, too little of it, or no word to hold).
  bool FinishFar();

  dosfs::DosFiles& files_;
  textio::OutputStream& console_;
  std::string_view name_;
  bool empty_ = true;
  std::size_t longest_word_ = 0;
  dosfs::FarWordLists* far_lists_ = nullptr;
  dosfs::FarWordLists::List far_list_ = dosfs::FarWordLists::kNoList;
  std::optional<WordMatcher> matcher_;
  std::optional<PlainWords> plain_words_;
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_WORD_LIST_H_
