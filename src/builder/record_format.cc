#include "builder/record_format.h"

#include <optional>

#include "textio/checksum.h"

namespace builder {

namespace {

constexpr std::string_view kCheckLine = "check ";
constexpr std::size_t kCheckLineSize = 6 + 8 + 2;  // "check ", 8 hex digits, CR LF
constexpr std::string_view kDigits = "0123456789ABCDEF";

std::string Hex(std::uint32_t value) {
  std::string text(8, '0');
  for (int at = 7; at >= 0; --at, value >>= 4) text[at] = kDigits[value & 15];
  return text;
}

std::string Decimal(std::uint32_t value) {
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value % 10]);
    value /= 10;
  } while (value != 0);
  return text;
}

std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t base) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    std::size_t digit = kDigits.find(c);
    if (digit == std::string_view::npos || digit >= base) return std::nullopt;
    value = value * base + digit;
  }
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::string_view PhaseName(Phase phase) {
  switch (phase) {
    case Phase::kWriting: return "writing";
    case Phase::kSwapping: return "swapping";
    case Phase::kDone: break;
  }
  return "done";
}

// The slot's lines before its padding, with the phase as `phase` says.
std::string SlotBody(const RecordSlot& slot, std::string_view phase_line) {
  std::string body = "slot " + Decimal(slot.sequence) + "\r\n";
  for (std::size_t at = 0; at < slot.owner.size();) {
    std::size_t end = slot.owner.find('\n', at);
    if (end == std::string::npos) end = slot.owner.size();
    body += "owner ";
    body.append(slot.owner, at, end - at);
    body += "\r\n";
    at = end + 1;
  }
  body += phase_line;
  for (const ReplacedNames& file : slot.files) {
    body += std::string("file ") + (file.replaces ? "replace " : "new ") + file.destination + " " +
            file.fresh + " " + file.kept + "\r\n";
  }
  return body;
}

std::string PhaseLine(const RecordSlot& slot) {
  std::string line = "phase ";
  line += PhaseName(slot.phase);
  if (slot.phase == Phase::kSwapping) {
    line.append(" ").append(Decimal(static_cast<std::uint32_t>(slot.swapped)));
  }
  return line + "\r\n";
}

// Splits off the next CR LF line of `text`.
std::optional<std::string_view> NextLine(std::string_view& text) {
  std::size_t end = text.find("\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 2);
  return line;
}

// Splits off the next word of `line`, up to a space.
std::string_view NextWord(std::string_view& line) {
  std::size_t end = line.find(' ');
  std::string_view word = line.substr(0, end);
  line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
  return word;
}

bool ParsePhase(std::string_view words, RecordSlot& slot) {
  std::string_view name = NextWord(words);
  if (name == "writing" || name == "done") {
    slot.phase = name == "done" ? Phase::kDone : Phase::kWriting;
    return words.empty();
  }
  std::optional<std::uint32_t> swapped = ParseNumber(words, 10);
  if (name != "swapping" || !swapped || *swapped > 2) return false;
  slot.phase = Phase::kSwapping;
  slot.swapped = static_cast<int>(*swapped);
  return true;
}

bool ParseFile(std::string_view words, ReplacedNames& file) {
  std::string_view how = NextWord(words);
  file.replaces = how == "replace";
  file.destination = std::string(NextWord(words));
  file.fresh = std::string(NextWord(words));
  file.kept = std::string(NextWord(words));
  return (file.replaces || how == "new") && words.empty() && !file.destination.empty() &&
         !file.fresh.empty() && !file.kept.empty();
}

// The slot of `slot_size` bytes at the start of `text`, when it is whole.
std::optional<RecordSlot> DecodeSlot(std::string_view text, std::size_t slot_size) {
  if (slot_size <= kCheckLineSize || text.size() < slot_size) return std::nullopt;
  text = text.substr(0, slot_size);
  std::string_view check = text.substr(slot_size - kCheckLineSize);
  std::string_view body = text.substr(0, slot_size - kCheckLineSize);
  textio::Checksum sum;
  sum.Add(body);
  if (!check.starts_with(kCheckLine) || !check.ends_with("\r\n") ||
      ParseNumber(check.substr(6, 8), 16) != sum.value()) {
    return std::nullopt;
  }
  RecordSlot slot;
  int files = 0;
  bool phase_seen = false;
  std::optional<std::string_view> line = NextLine(body);
  if (!line || !line->starts_with("slot ")) return std::nullopt;
  std::optional<std::uint32_t> sequence = ParseNumber(line->substr(5), 10);
  if (!sequence) return std::nullopt;
  slot.sequence = *sequence;
  while ((line = NextLine(body)) && !line->empty() && line->front() != ' ') {
    std::string_view words = *line;
    std::string_view key = NextWord(words);
    if (key == "owner") {
      slot.owner.append(words.data(), words.size());
      slot.owner += '\n';
    } else if (key == "phase" && !phase_seen) {
      phase_seen = ParsePhase(words, slot);
      if (!phase_seen) return std::nullopt;
    } else if (key == "file" && files < 2) {
      if (!ParseFile(words, slot.files[files++])) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!phase_seen || files != 2) return std::nullopt;
  return slot;
}

}  // namespace

std::size_t SlotSizeFor(const RecordSlot& slot) {
  RecordSlot longest = slot;
  longest.sequence = 0xFFFFFFFFu;
  // Room for the longest phase line and the padding's line break.
  return SlotBody(longest, "phase swapping 2\r\n").size() + 2 + kCheckLineSize;
}

std::string EncodeSlot(const RecordSlot& slot, std::size_t slot_size) {
  std::string text = SlotBody(slot, PhaseLine(slot));
  text.append(slot_size - kCheckLineSize - 2 - text.size(), ' ');
  text += "\r\n";
  textio::Checksum sum;
  sum.Add(text);
  return text + std::string(kCheckLine) + Hex(sum.value()) + "\r\n";
}

std::string EncodeNewRecord(const RecordSlot& slot) {
  const std::size_t size = SlotSizeFor(slot);
  RecordSlot written = slot;
  written.sequence = 0;
  std::string bytes(kRecordMagic);
  bytes.append(EncodeSlot(written, size));
  written.sequence = 1;
  return bytes.append(EncodeSlot(written, size));
}

std::size_t SlotOffset(std::uint32_t sequence, std::size_t slot_size) {
  return kRecordMagic.size() + (sequence % 2) * slot_size;
}

DecodedRecord DecodeRecord(std::string_view bytes) {
  DecodedRecord record;
  if (!bytes.starts_with(kRecordMagic)) {
    record.kind = kRecordMagic.starts_with(bytes) ? RecordKind::kTorn : RecordKind::kNotARecord;
    return record;
  }
  record.kind = RecordKind::kTorn;
  std::string_view slots = bytes.substr(kRecordMagic.size());
  // Both slots are written when the record is made and keep their size:
  // a record of any other size is a creation cut short.
  if (slots.size() % 2 != 0) return record;
  std::size_t slot_size = slots.size() / 2;
  std::optional<RecordSlot> candidates[2] = {DecodeSlot(slots, slot_size),
                                             DecodeSlot(slots.substr(slot_size), slot_size)};
  for (std::optional<RecordSlot>& candidate : candidates) {
    if (!candidate || (record.kind == RecordKind::kValid &&
                       candidate->sequence <= record.slot.sequence)) {
      continue;
    }
    record.kind = RecordKind::kValid;
    record.slot = std::move(*candidate);
    record.slot_size = slot_size;
  }
  return record;
}

}  // namespace builder
