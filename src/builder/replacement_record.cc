#include "builder/replacement_record.h"

#include <utility>

#include "builder/whole_file.h"
#include "textio/text_helpers.h"

namespace builder {

namespace {

// Renames the record at `path` to the pending name (or, where that is
// refused, removes it there), then removes it and commits the removal.
// `moved` is told once the record stands at the pending name, `gone` once
// it stands nowhere.
template <typename Moved, typename Gone>
dosfs::Failure RemoveByWayOfPending(dosfs::DosFiles& files, std::string_view path, Moved moved,
                                    Gone gone) {
  if (files.Rename(path, kPendingRecordPath)) {
    moved();
    if (!files.Remove(kPendingRecordPath)) {
      return files.TakeFailure(dosfs::Action::kRemove, kPendingRecordPath);
    }
  } else if (!files.Remove(path)) {
    return files.TakeFailure(dosfs::Action::kRemove, path);
  }
  gone();
  if (files.CommitFolder(path) == dosfs::CommitResult::kFailed) {
    return files.TakeFailure(dosfs::Action::kRemove, path);
  }
  return {};
}

}  // namespace

dosfs::Failure RemoveRecord(dosfs::DosFiles& files, std::string_view path) {
  return RemoveByWayOfPending(files, path, [] {}, [] {});
}

FoundRecord ReadRecord(dosfs::DosFiles& files, dosfs::DriveCoordination& drive,
                       std::string_view path) {
  FoundRecord found;
  const std::string name = files.FoundName(path);
  if (name.empty()) return found;
  found.path = textio::Joined({"a:\\", name});
  if (dosfs::kSharedDrives && drive.IsLink(found.path)) {
    found.kind = FoundRecord::Kind::kLink;
    return found;
  }
  const WholeFile read =
      ReadWholeFile(files, found.path, kLongestRecord, found.bytes, &found.reason);
  // Where the drive is shared, the invocation that made it may have just
  // removed it.
  if (dosfs::kSharedDrives && read == WholeFile::kMissing && !files.Exists(found.path)) {
    found.kind = FoundRecord::Kind::kNone;
    return found;
  }
  switch (read) {
    case WholeFile::kMissing:
    case WholeFile::kUnreadable:
      found.kind = FoundRecord::Kind::kUnreadable;
      return found;
    case WholeFile::kTooLong:
      found.kind = FoundRecord::Kind::kNotARecord;
      return found;
    case WholeFile::kRead:
      break;
  }
  found.kind = DecodeRecordInto(found.bytes, found.slot) == RecordKind::kValid
                   ? FoundRecord::Kind::kValid
                   : FoundRecord::Kind::kNotARecord;
  return found;
}

RecordSlot& ReplacementRecord::Draft() {
  slot_ = {};
  sums_given_ = false;
  return slot_;
}

ReplacementRecord::Made ReplacementRecord::Create() {
  slot_.sequence = 1;  // both slots are written at once
  const std::string bytes = EncodeNewRecord(slot_);
  if (bytes.empty()) return Fail(kRecordPath, {});
  handle_ = files_.CreateNew(kPendingRecordPath);
  if (handle_ == dosfs::kNoHandle) {
    dosfs::Reason why = files_.TakeReason();
    return files_.Exists(kPendingRecordPath) ? Made::kTaken
                                             : Fail(kPendingRecordPath, std::move(why));
  }
  state_ = State::kPending;
  position_ = 0;
  position_known_ = true;
  if (!WriteAndCommit(bytes, 0)) return Fail(kPendingRecordPath, std::move(write_refusal_));
  if (!files_.Close(std::exchange(handle_, dosfs::kNoHandle))) {
    return Fail(kPendingRecordPath, files_.TakeReason());
  }
  return Placed(bytes);
}

// Gives the whole, committed record the record's name, where no other
// invocation's record stands.
ReplacementRecord::Made ReplacementRecord::Placed(std::string_view bytes) {
  if (files_.Exists(kRecordPath)) {
    GiveUp();
    return Made::kTaken;
  }
  if (!files_.Rename(kPendingRecordPath, kRecordPath)) {
    dosfs::Reason why = files_.TakeReason();
    // A rename that seems to fail may have been made (its commit failed);
    // else another invocation placed its record first, or took ours for a
    // leftover: its turn.
    const bool still_pending = files_.ExistsExactly(kPendingRecordPath);
    if (!still_pending && ReadsBackAs(bytes)) {
      state_ = State::kStanding;
      return Fail(kRecordPath, std::move(why));
    }
    if (still_pending && !files_.Exists(kRecordPath)) return Fail(kRecordPath, std::move(why));
    GiveUp();
    return Made::kTaken;
  }
  state_ = State::kStanding;
  if (files_.CommitFolder(kRecordPath) == dosfs::CommitResult::kFailed) {
    return Fail(kRecordPath, files_.TakeReason());
  }
  handle_ = files_.OpenForUpdate(kRecordPath);
  position_ = 0;
  position_known_ = true;
  if (handle_ == dosfs::kNoHandle) return Fail(kRecordPath, files_.TakeReason());
  dosfs::Reason why;
  if (!ReadsBackAs(bytes, &why)) return Fail(kRecordPath, std::move(why));
  return Made::kMade;
}

ReplacementRecord::Made ReplacementRecord::Fail(std::string_view path, dosfs::Reason why) {
  failure_ = {dosfs::Action::kRecordFailed, path, std::move(why)};
  GiveUp();
  return Made::kFailed;
}

bool ReplacementRecord::Advance(Phase phase, int swapped) {
  const std::uint32_t sequence = slot_.sequence;
  const Phase was_phase = slot_.phase;
  const int was_swapped = slot_.swapped;
  const bool was_summed = slot_.summed;
  ++slot_.sequence;
  slot_.phase = phase;
  slot_.swapped = swapped;
  slot_.summed = slot_.summed || sums_given_;
  const std::string bytes = EncodeSlot(slot_);
  written_ = false;
  if (!bytes.empty() && WriteAndCommit(bytes, SlotOffset(slot_.sequence))) return true;
  failure_ = {dosfs::Action::kWrite, kRecordPath, std::move(write_refusal_)};
  slot_.sequence = sequence;
  slot_.phase = was_phase;
  slot_.swapped = was_swapped;
  slot_.summed = was_summed;
  return false;
}

void ReplacementRecord::SetSums(std::size_t at, const FileSum& new_sum, const FileSum& old_sum) {
  slot_.files[at].new_sum = new_sum;
  slot_.files[at].old_sum = old_sum;
  sums_given_ = true;
}

dosfs::Failure ReplacementRecord::Remove() {
  if (handle_ != dosfs::kNoHandle) files_.Close(std::exchange(handle_, dosfs::kNoHandle));
  return RemoveByWayOfPending(
      files_, kRecordPath, [&] { state_ = State::kPending; }, [&] { state_ = State::kNone; });
}

void ReplacementRecord::Keep() {
  state_ = State::kNone;
  if (handle_ != dosfs::kNoHandle) files_.Close(std::exchange(handle_, dosfs::kNoHandle));
}

void ReplacementRecord::GiveUp() {
  if (handle_ != dosfs::kNoHandle) files_.Close(std::exchange(handle_, dosfs::kNoHandle));
  if (state_ == State::kStanding) {
    Remove();
  } else if (state_ == State::kPending) {
    files_.Remove(kPendingRecordPath);
    files_.CommitFolder(kPendingRecordPath);
  }
  // What could not be removed is a leftover that the next run removes.
  state_ = State::kNone;
}

bool ReplacementRecord::WriteAndCommit(std::string_view bytes, std::size_t offset) {
  write_refusal_ = {};
  const bool placed = (position_known_ && position_ == offset) ||
                      files_.Seek(handle_, static_cast<std::uint32_t>(offset));
  // A failed or short write leaves the position unknown.
  position_known_ = placed && files_.Write(handle_, bytes.data(), bytes.size()) == bytes.size();
  written_ = position_known_;
  position_ = offset + bytes.size();
  if (position_known_ && files_.Commit(handle_) != dosfs::CommitResult::kFailed) return true;
  write_refusal_ = files_.TakeReason();
  return false;
}

bool ReplacementRecord::ReadsBackAs(std::string_view bytes, dosfs::Reason* why) {
  std::string read;
  return ReadWholeFile(files_, kRecordPath, kLongestRecord, read, why) == WholeFile::kRead &&
         read == bytes;
}

}  // namespace builder
