#ifndef STARTWRIGHT_BUILDER_WORD_LIST_SHELF_H_
#define STARTWRIGHT_BUILDER_WORD_LIST_SHELF_H_

#include <memory>
#include <string_view>

#include "builder/word_list.h"
#include "dosfs/dos_files.h"
#include "textio/output_stream.h"

namespace builder {

// What a list is for in the building of a boot file.
enum class ListRole { kInclusion, kRemoval };

// The word lists of one run, one for each role. Each boot file opens the
// lists it needs, as it always does; a list whose file is the one last read
// for its role in this run and is unchanged since (the same stamp) is used
// again as it was read, rather than read and built again. A list read for a
// role takes the place of the one held for it, so no more lists are held
// at once than one boot file needs.
class WordListShelf {
 public:
  WordListShelf(dosfs::DosFiles& files, textio::OutputStream& console)
      : files_(files), console_(console) {}

  // Opens the list `name` (a refused open ends the program with its
  // report) and gives it, read afresh or as read before. `name` must last
  // as long as the shelf.
  WordList& Take(ListRole role, std::string_view name);

 private:
  struct Held {
    std::string_view name;
    bool stamped = false;
    dosfs::FileStamp stamp;
    std::unique_ptr<WordList> list;
  };

  dosfs::DosFiles& files_;
  textio::OutputStream& console_;
  Held held_[2];
};

}  // namespace builder

#endif  // STARTWRIGHT_BUILDER_WORD_LIST_SHELF_H_
