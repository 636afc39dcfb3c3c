/*
 * Simulates a disk in memory by keeping two states: what running code sees (view_) and what the
 * device holds (committed_). Changes made through Make reach the view at once and wait in
 * pending_, in order, until CommitFile or CommitFolder carries them over. Writes belong to a
 * file's number, while creates, renames and removes belong to a folder, so contents and names
 * become durable separately. CrashState takes a chosen part of the pending changes and builds the
 * disk a power cut would leave. The Set calls fill both states directly, so what they place is
 * durable from the start.
 */
#include "dosfs/fake_disk.h"

#include <algorithm>
#include <utility>

#include "dosfs/dos_path.h"
#include "dosfs/fixed_random.h"

namespace dosfs {

namespace {

// Keeps the caller's letter case, unlike the keys: "a:\Dos\x.sys" gives "x.sys", and "a:x" gives
// "x".
std::string LastName(std::string_view path) {
  std::size_t last = path.find_last_of("\\/:");
  return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

// The key of the folder that holds the entry `key`: "A:" for "A:\X", empty
// for a name in the current directory.
std::string FolderKey(const std::string& key) {
  std::size_t last = key.rfind('\\');
  return last == std::string::npos ? "" : key.substr(0, last);
}

}  // namespace

// Both the entries and the pending changes are looked up by this form, so "c:/dos/x" and
// "C:\DOS\X" are one entry. A path without a drive stays without one and never matches a key that
// has one.
std::string FakeDisk::Key(std::string_view path) {
  std::string key = UpperCaseName(path);
  std::replace(key.begin(), key.end(), '/', '\\');
  return key;
}

// The index goes into the starting state, so two torn sectors at different places in the pending
// list start from different states.
std::string FakeDisk::TornBytes(std::size_t index, std::size_t size) {
  std::uint64_t state = 0x5354415254575249u ^ index;
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(dosfs::NextFixedRandom(state));
  return bytes;
}

void FakeDisk::Set(std::string_view path, Entry entry, const std::string& contents) {
  const std::string key = Key(path);
  const std::uint64_t number = ++changes_;
  // One number serves both states, so later writes and commits find the same file in each. Setting
  // a path again gives it a new number, and the old bytes stay under the old one.
  if (LeadsToFile(entry.kind)) entry.file = next_file_++;
  for (State* state : {&committed_, &view_}) {
    // Skips the drive's own backslash, so that "A:" does not become a folder entry. For
    // "C:\DOS\SUB\X" the search starts at 3 and adds "C:\DOS", then "C:\DOS\SUB".
    const std::size_t names = key.size() > 1 && key[1] == ':' ? 3 : 0;  // after the drive
    for (std::size_t at = key.find('\\', names); at != std::string::npos;
         at = key.find('\\', at + 1)) {
      // Leaves an entry that is already there as it is, so an earlier folder keeps its spelling.
      state->entries.emplace(key.substr(0, at),
                             Entry{Kind::kFolder, LastName(key.substr(0, at)), 0});
    }
    state->entries[key] = entry;
    if (LeadsToFile(entry.kind)) state->files[entry.file] = FileData{contents, number};
  }
}

void FakeDisk::SetFile(std::string_view path, std::string contents) {
  Set(path, Entry{Kind::kFile, LastName(path), 0}, contents);
}

void FakeDisk::SetFolder(std::string_view path) {
  Set(path, Entry{Kind::kFolder, LastName(path), 0}, "");
}

void FakeDisk::SetDevice(std::string_view path) {
  Set(path, Entry{Kind::kDevice, LastName(path), 0}, "");
}

void FakeDisk::SetLink(std::string_view path, std::string contents) {
  Set(path, Entry{Kind::kLink, LastName(path), 0}, contents);
}

const FakeDisk::Entry* FakeDisk::Find(std::string_view path) const {
  auto found = view_.entries.find(Key(path));
  return found == view_.entries.end() ? nullptr : &found->second;
}

bool FakeDisk::FolderOfExists(std::string_view path) const {
  const std::string key = Key(path);
  std::size_t last = key.rfind('\\');
  // A name alone lives in the current directory.
  if (last == std::string::npos) return key.find(':') == std::string::npos;
  // A drive's root has no entry to find, so the drive letter decides: only A and C exist here. The
  // length test refuses the bare root "A:\", which names no entry.
  if (last == 2 && key[1] == ':') return (key[0] == 'A' || key[0] == 'C') && key.size() > 3;
  const Entry* folder = Find(key.substr(0, last));
  return folder != nullptr && folder->kind == Kind::kFolder;
}

const std::string& FakeDisk::Bytes(FileId file) const {
  // The function returns a reference, so the empty answer must outlive the call.
  static const std::string kNone;
  auto found = view_.files.find(file);
  return found == view_.files.end() ? kNone : found->second.bytes;
}

std::uint64_t FakeDisk::Modified(FileId file) const {
  auto found = view_.files.find(file);
  return found == view_.files.end() ? 0 : found->second.modified;
}

// An empty file gives an empty string; a missing entry, folder, device or link gives no value.
std::optional<std::string> FakeDisk::Contents(std::string_view path) const {
  const Entry* entry = Find(path);
  if (entry == nullptr || entry->kind != Kind::kFile) return std::nullopt;
  return Bytes(entry->file);
}

std::string FakeDisk::SpellingOf(std::string_view path) const {
  const Entry* entry = Find(path);
  return entry == nullptr ? "" : entry->spelling;
}

std::map<std::string, std::string> FakeDisk::DriveContents(char drive) const {
  // Keys are upper case, so `drive` must be too: 'a' would match nothing.
  const std::string prefix = std::string(1, drive) + ":";
  std::map<std::string, std::string> contents;
  for (const auto& [key, entry] : view_.entries) {
    if (!key.starts_with(prefix)) continue;
    contents[key] = entry.kind == Kind::kFolder   ? "<folder>"
                    : entry.kind == Kind::kDevice ? "<device>"
                    : entry.kind == Kind::kLink   ? "<link to " + Bytes(entry.file) + ">"
                                                  : Bytes(entry.file);
  }
  return contents;
}

// Returns false, with the state unchanged, when the change does not fit it. The same change may
// fit one state and not another: a rename fails where the create before it was not kept.
bool FakeDisk::Apply(State& state, const Change& change) {
  switch (change.type) {
    case Change::Type::kWrite: {
      auto file = state.files.find(change.file);
      if (file == state.files.end()) return false;
      std::string& bytes = file->second.bytes;
      // The length is that of the whole write, not of this sector. If only the first sector of a
      // two-sector write to an empty file is kept, the file still has its full length, with zeros
      // in the second.
      bytes.resize(change.length);
      bytes.replace(change.sector * kSectorSize, change.sector_bytes.size(), change.sector_bytes);
      file->second.modified = change.number;
      return true;
    }
    case Change::Type::kCreate:
      if (!state.entries.try_emplace(change.key, Entry{Kind::kFile, change.spelling, change.file})
               .second) {
        return false;
      }
      // In the committed state the file may already hold bytes from CommitFile. try_emplace leaves
      // them, where an assignment would empty the file as its name is committed.
      state.files.try_emplace(change.file, FileData{"", change.number});
      return true;
    case Change::Type::kRename: {
      auto from = state.entries.find(change.key);
      // A target that exists is refused rather than replaced, so the old file has to be removed or
      // renamed first. A rename that alters only letter case has equal keys and is refused too.
      if (from == state.entries.end() || state.entries.count(change.new_key) != 0) return false;
      Entry moved = std::move(from->second);
      moved.spelling = change.spelling;
      state.entries.erase(from);
      state.entries.emplace(change.new_key, std::move(moved));
      return true;
    }
    case Change::Type::kRemove:
      // Only the name goes. The bytes stay under the file's number, so a writer that still holds
      // the number can go on.
      return state.entries.erase(change.key) != 0;
  }
  return false;
}

// A rename between folders waits for the commit of the folder it moves into; committing the old
// folder alone leaves it pending.
std::string FakeDisk::FolderOfChange(const Change& change) {
  return FolderKey(change.type == Change::Type::kRename ? change.new_key : change.key);
}

bool FakeDisk::Make(Change change) {
  change.number = ++changes_;
  // A refused change is never queued, so every pending change has succeeded in the view. It still
  // uses up a change number.
  if (!Apply(view_, change)) return false;
  pending_.push_back(std::move(change));
  return true;
}

std::optional<FakeDisk::FileId> FakeDisk::Create(std::string_view path) {
  if (!FolderOfExists(path)) return std::nullopt;
  Change create{.type = Change::Type::kCreate,
                .file = next_file_,
                .key = Key(path),
                .spelling = LastName(path)};
  // `next_file_` moves on only after success, so a refused create uses up no file number.
  if (!Make(std::move(create))) return std::nullopt;
  // The file itself is there on the device at once; only its name waits
  // for the folder's commit.
  committed_.files.try_emplace(next_file_, FileData{"", changes_});
  return next_file_++;
}

void FakeDisk::Write(FileId file, std::size_t offset, std::string_view bytes) {
  auto data = view_.files.find(file);
  if (bytes.empty() || data == view_.files.end()) return;
  // The name serves the description of the change; the write itself goes by file number. It stays
  // empty once the file has been removed.
  std::string name;
  for (const auto& [key, entry] : view_.entries) {
    if (entry.kind == Kind::kFile && entry.file == file) name = key;
  }
  const std::string& now = data->second.bytes;
  const std::size_t end = offset + bytes.size();
  const std::size_t length = std::max(now.size(), end);
  // Each touched sector becomes a change of its own, so a crash can keep some sectors of one write
  // and lose others. For 4 bytes at offset 8 of a 10-byte file, within the first sector, `length`
  // is 12 and `after` grows to 12 bytes, of which 8 to 11 are replaced.
  for (std::size_t sector = offset / kSectorSize; sector * kSectorSize < end; ++sector) {
    // The sector as it stands after the write: what it held, with the
    // bytes written over their part of it.
    const std::size_t start = sector * kSectorSize;
    std::string after = start < now.size() ? now.substr(start, kSectorSize) : "";
    after.resize(std::min(kSectorSize, length - start));
    const std::size_t from = std::max(start, offset);
    const std::size_t to = std::min(start + after.size(), end);
    after.replace(from - start, to - from, bytes.substr(from - offset, to - from));
    Make(Change{.type = Change::Type::kWrite,
                .file = file,
                .key = name,
                .sector = sector,
                .sector_bytes = std::move(after),
                .length = length});
  }
}

bool FakeDisk::Rename(std::string_view from, std::string_view to) {
  return Make(Change{.type = Change::Type::kRename,
                     .key = Key(from),
                     .new_key = Key(to),
                     .spelling = LastName(to)});
}

bool FakeDisk::Remove(std::string_view path) {
  return Make(Change{.type = Change::Type::kRemove, .key = Key(path)});
}

// Changes are applied in the order they were made, and those left behind keep theirs. A create
// followed by a rename of the same file works only that way round.
void FakeDisk::CommitWhere(const std::function<bool(const Change&)>& commits) {
  std::vector<Change> still_pending;
  for (Change& change : pending_) {
    if (commits(change)) {
      Apply(committed_, change);
    } else {
      still_pending.push_back(std::move(change));
    }
  }
  pending_ = std::move(still_pending);
}

// Makes contents durable but not the name: a new file whose folder is not committed as well is
// lost in a crash.
void FakeDisk::CommitFile(FileId file) {
  CommitWhere([&](const Change& change) {
    return change.type == Change::Type::kWrite && change.file == file;
  });
}

// `path` names an entry in the folder, not the folder itself: "A:\X" commits every pending name
// change in the root of A.
void FakeDisk::CommitFolder(std::string_view path) {
  const std::string folder = FolderKey(Key(path));
  CommitWhere([&](const Change& change) {
    return change.type != Change::Type::kWrite && FolderOfChange(change) == folder;
  });
}

// `kept` and `torn` count positions in pending_. Positions past the end of `kept` are lost. A torn
// write lands with noise in its sector even if `kept` leaves it out; for other kinds of change
// `torn` has no effect.
FakeDisk FakeDisk::CrashState(const std::vector<bool>& kept,
                              std::optional<std::size_t> torn) const {
  FakeDisk left = *this;
  left.pending_.clear();
  for (std::size_t index = 0; index < pending_.size(); ++index) {
    const bool torn_here = torn == index && pending_[index].type == Change::Type::kWrite;
    if (!torn_here && !(index < kept.size() && kept[index])) continue;
    Change change = pending_[index];
    if (torn_here) change.sector_bytes = TornBytes(index, change.sector_bytes.size());
    Apply(left.committed_, change);
  }
  // Files no name leads to are gone with the power.
  std::erase_if(left.committed_.files, [&](const auto& file) {
    return std::none_of(
        left.committed_.entries.begin(), left.committed_.entries.end(), [&](const auto& entry) {
          return LeadsToFile(entry.second.kind) && entry.second.file == file.first;
        });
  });
  // After the restart there is nothing uncommitted, so both states agree.
  left.view_ = left.committed_;
  return left;
}

// The lines stand in pending order, so a line's position is the index that CrashState takes.
std::vector<std::string> FakeDisk::DescribePending() const {
  std::vector<std::string> lines;
  for (const Change& change : pending_) {
    switch (change.type) {
      case Change::Type::kWrite:
        lines.push_back("write " + change.key + " sector " + std::to_string(change.sector));
        break;
      case Change::Type::kCreate:
        lines.push_back("create " + change.key);
        break;
      case Change::Type::kRename:
        lines.push_back("rename " + change.key + " to " + change.new_key);
        break;
      case Change::Type::kRemove:
        lines.push_back("remove " + change.key);
        break;
    }
  }
  return lines;
}

}  // namespace dosfs
