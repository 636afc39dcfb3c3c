#include "builder/replacement_record.h"

#include <utility>

#include "builder/whole_file.h"

namespace builder {

namespace {

// The record's path with the name as the drive spells it.
std::string SpelledAsFound(dosfs::DosFiles& files) {
  std::string name = files.FoundName(kRecordPath);
  return name.empty() ? std::string(kRecordPath) : "a:\\" + name;
}

}  // namespace

FoundRecord ReadRecord(dosfs::DosFiles& files) {
  FoundRecord found;
  std::string bytes;
  switch (ReadWholeFile(files, kRecordPath, kLongestRecord, bytes)) {
    case WholeFile::kMissing:
      if (!files.Exists(kRecordPath)) return found;
      [[fallthrough]];
    case WholeFile::kUnreadable:
      found.kind = FoundRecord::Kind::kUnreadable;
      return found;
    case WholeFile::kTooLong:
      found.kind = FoundRecord::Kind::kNotARecord;
      return found;
    case WholeFile::kRead:
      break;
  }
  found.path = SpelledAsFound(files);
  DecodedRecord decoded = DecodeRecord(bytes);
  switch (decoded.kind) {
    case RecordKind::kValid:
      found.kind = FoundRecord::Kind::kValid;
      found.slot = std::move(decoded.slot);
      break;
    case RecordKind::kTorn: found.kind = FoundRecord::Kind::kTorn; break;
    case RecordKind::kNotARecord: found.kind = FoundRecord::Kind::kNotARecord; break;
  }
  return found;
}

ReplacementRecord::Made ReplacementRecord::Create(const RecordSlot& slot) {
  handle_ = files_.CreateNew(kRecordPath);
  position_ = 0;
  position_known_ = true;
  if (handle_ == dosfs::kNoHandle) {
    return files_.Exists(kRecordPath) ? Made::kTaken : Made::kFailed;
  }
  made_ = true;
  slot_ = slot;
  slot_size_ = SlotSizeFor(slot_);
  // Both slots are written at once, so that the record's size tells theirs.
  slot_.sequence = 1;
  const std::string bytes = EncodeNewRecord(slot_);
  if (!WriteAndCommit(bytes, 0) ||
      files_.CommitFolder(kRecordPath) == dosfs::CommitResult::kFailed || !ReadsBackAs(bytes)) {
    GiveUp();
    return Made::kFailed;
  }
  return Made::kMade;
}

bool ReplacementRecord::Advance(Phase phase, int swapped) {
  RecordSlot next = slot_;
  next.sequence = slot_.sequence + 1;
  next.phase = phase;
  next.swapped = swapped;
  if (!WriteAndCommit(EncodeSlot(next, slot_size_), SlotOffset(next.sequence, slot_size_))) {
    return false;
  }
  slot_ = std::move(next);
  return true;
}

bool ReplacementRecord::Remove() {
  if (handle_ != dosfs::kNoHandle) files_.Close(std::exchange(handle_, dosfs::kNoHandle));
  if (!files_.Remove(kRecordPath)) return false;
  made_ = false;
  return files_.CommitFolder(kRecordPath) != dosfs::CommitResult::kFailed;
}

void ReplacementRecord::Keep() {
  made_ = false;
  if (handle_ != dosfs::kNoHandle) files_.Close(std::exchange(handle_, dosfs::kNoHandle));
}

bool ReplacementRecord::WriteAndCommit(std::string_view bytes, std::size_t offset) {
  const bool placed = (position_known_ && position_ == offset) ||
                      files_.Seek(handle_, static_cast<std::uint32_t>(offset));
  // A failed or short write leaves the position unknown.
  position_known_ = placed && files_.Write(handle_, bytes.data(), bytes.size()) == bytes.size();
  position_ = offset + bytes.size();
  return position_known_ && files_.Commit(handle_) != dosfs::CommitResult::kFailed;
}

bool ReplacementRecord::ReadsBackAs(std::string_view bytes) {
  std::string read;
  return ReadWholeFile(files_, kRecordPath, kLongestRecord, read) == WholeFile::kRead &&
         read == bytes;
}

void ReplacementRecord::GiveUp() {
  files_.Close(std::exchange(handle_, dosfs::kNoHandle));
  if (files_.Remove(kRecordPath)) made_ = false;
  files_.CommitFolder(kRecordPath);
}

}  // namespace builder
