/*
 * Opens the list at every call, so that a refused open is reported even when its words are held,
 * and reads it only when its name or stamp differs.
 */
#include "builder/word_list_shelf.h"

namespace builder {

WordList& WordListShelf::Take(ListRole role, std::string_view name) {
  textio::InputStream opened = WordList::Open(files_, console_, name);
  Held& held = held_[role == ListRole::kInclusion ? 0 : 1];
  dosfs::FileStamp stamp;
  const bool stamped = opened.StampOf(stamp);
  // Without a stamp from both openings, the list is read again.
  if (held.list && held.name == name && stamped && held.stamped && held.stamp == stamp) {
    opened.Close();
    return *held.list;
  }
  held.list.reset();  // its memory is free before the new one is read
  held.list = std::make_unique<WordList>(files_, console_, name, opened);
  held.name = name;
  held.stamped = stamped;
  held.stamp = stamp;
  return *held.list;
}

}  // namespace builder
