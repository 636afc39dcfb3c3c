#ifndef STARTWRIGHT_BUILDER_WORD_LIST_H_
#define STARTWRIGHT_BUILDER_WORD_LIST_H_

#include <string>
#include <string_view>

#include "builder/word_matcher.h"
#include "textio/output_stream.h"

namespace builder {

// Reads the words of a word list (white-space separated, comment words
// skipped) and builds their matcher. A list that cannot be opened ends the
// program with the report of its name. `buffer` is the working storage the
// words are read into.
WordMatcher LoadWordList(dosfs::DosFiles& files, textio::OutputStream& console,
                         std::string_view name, std::string& buffer);

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_WORD_LIST_H_
