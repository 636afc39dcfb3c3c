#ifndef STARTWRIGHT_DOSFS_FAR_WORD_LISTS_H_
#define STARTWRIGHT_DOSFS_FAR_WORD_LISTS_H_

#include <string_view>

namespace dosfs {

// Word lists held in memory beyond the program's own, where a platform has
// such memory (a DOS program's conventional memory past its 64 KB segment),
// and tested against lines there. A list is read once: its words go in one
// at a time, then it is finished and can be asked about.
class FarWordLists {
 public:
  using List = int;
  static constexpr List kNoList = -1;

  virtual ~FarWordLists() = default;

  // Starts an empty list; kNoList when there is no memory for one.
  virtual List Begin() = 0;
  // Adds a word of a list that is not finished. Returns false when the
  // memory ran out; the list is then released.
  virtual bool Add(List list, std::string_view word) = 0;
  // Ends the adding. Returns false when the memory ran out; the list is
  // then released.
  virtual bool Finish(List list) = 0;
  // True when some word of a finished list occurs in `text`. An empty word
  // occurs in every text.
  virtual bool FoundIn(List list, std::string_view text) = 0;
  // Gives a list's memory back; the list may then be used no more.
  virtual void Release(List list) = 0;
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_FAR_WORD_LISTS_H_
