#include "builder/word_list.h"

#include <vector>

#include "textio/input_stream.h"
#include "textio/memory_report.h"
#include "textio/text_helpers.h"
#include "textio/text_reading.h"

namespace builder {

template <typename Take>
bool WordList::ScanWords(textio::InputStream& list, Take take) {
  std::string word;
  for (textio::ReadEntry(list, word, textio::EntryKind::kWord); !list.failed();
       textio::ReadEntry(list, word, textio::EntryKind::kWord)) {
    if (take(word)) return true;
  }
  list.Close();
  return false;
}

template <typename Take>
bool WordList::ScanWordsAgain(Take take) const {
  textio::InputStream list = Open(files_, console_, name_);
  return ScanWords(list, take);
}

textio::InputStream WordList::Open(dosfs::DosFiles& files, textio::OutputStream& console,
                                   std::string_view name) {
  textio::FileInUse in_use(name);
  return textio::InputStream::OpenOrReport(files, console, name);
}

WordList::WordList(dosfs::DosFiles& files, textio::OutputStream& console, std::string_view name)
    : files_(files), console_(console), name_(name) {
  textio::InputStream list = Open(files, console, name);
  Load(list);
}

WordList::WordList(dosfs::DosFiles& files, textio::OutputStream& console, std::string_view name,
                   textio::InputStream& opened)
    : files_(files), console_(console), name_(name) {
  Load(opened);
}

void WordList::Load(textio::InputStream& opened) {
  textio::FileInUse in_use(name_);
  const dosfs::Sizes& sizes = files_.platform().sizes;
  const bool plain = sizes.held_words == dosfs::HeldWords::kPlainWords;
  // Plain words are counted on the first reading, so that a second one can
  // place them; the matcher's words are collected on the first.
  if (plain) plain_words_.emplace();
  // The far list is filled beside the near form's first reading, so that a
  // far list that runs out of memory leaves that reading to go on.
  far_lists_ = files_.platform().far_word_lists;
  if (far_lists_ != nullptr) far_list_ = far_lists_->Begin();
  std::vector<std::string> words;
  std::size_t bytes = 0;
  bool held = true;
  ScanWords(opened, [&](const std::string& word) {
    empty_ = false;
    if (word.size() > longest_word_) longest_word_ = word.size();
    if (far_list_ != dosfs::FarWordLists::kNoList && !far_lists_->Add(far_list_, word)) {
      far_list_ = dosfs::FarWordLists::kNoList;
    }
    bytes += word.size();
    if (held && bytes > sizes.held_word_bytes) {
      held = false;
      std::vector<std::string>().swap(words);
    }
    if (held && plain) plain_words_->Count(word);
    if (held && !plain) words.push_back(word);
    return false;
  });
  if (FinishFar() || empty_) {
    plain_words_.reset();  // nothing more to read
  } else if (!held) {
    plain_words_.reset();  // read again for every test
  } else if (plain) {
    ScanWordsAgain([&](const std::string& word) {
      plain_words_->Add(word);
      return false;
    });
  } else if constexpr (dosfs::kMatchersLinked) {
    matcher_.emplace(words, sizes.matcher_table_cells);
  }  // else read again for every test, as the platform has no matcher
}

WordList::~WordList() {
  if (far_list_ != dosfs::FarWordLists::kNoList) far_lists_->Release(far_list_);
}

bool WordList::FinishFar() {
  if (far_list_ == dosfs::FarWordLists::kNoList) return false;
  if (!empty_ && far_lists_->Finish(far_list_)) return true;
  // An empty list needs no memory; one that ran out has been released.
  if (empty_) far_lists_->Release(far_list_);
  far_list_ = dosfs::FarWordLists::kNoList;
  return false;
}

bool WordList::FoundOtherwise(std::string_view text) {
  if (far_list_ != dosfs::FarWordLists::kNoList) return far_lists_->FoundIn(far_list_, text);
  if constexpr (dosfs::kMatchersLinked) {
    if (matcher_) return matcher_->FoundIn(text);
  }
  if (plain_words_) return plain_words_->FoundIn(text);
  return ScanWordsAgain([text](const std::string& word) { return textio::Contains(text, word); });
}

}  // namespace builder
