#include "builder/record_format.h"

#include <optional>

#include "textio/checksum.h"
#include "textio/number_text.h"
#include "textio/text_helpers.h"

namespace builder {

namespace {

constexpr std::string_view kCheckLine = "check ";
constexpr std::size_t kCheckLineSize = 6 + 8 + 2;  // "check ", 8 hex digits, CR LF
constexpr std::string_view kDigits = "0123456789ABCDEF";

using textio::Decimal;
using textio::Hex;

// A number of at most 19 decimal or 8 hexadecimal digits (so that no step
// overflows), no larger than `most`.
std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint32_t base,
                                         std::uint64_t most = 0xFFFFFFFFu) {
  if (text.empty() || text.size() > (base == 16 ? 8u : 19u)) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    std::size_t digit = kDigits.find(c);
    if (digit == std::string_view::npos || digit >= base) return std::nullopt;
    value = value * base + digit;
  }
  if (value > most) return std::nullopt;
  return value;
}

std::string_view PhaseName(Phase phase) {
  switch (phase) {
    case Phase::kWriting: return "writing";
    case Phase::kSwapping: return "swapping";
    case Phase::kDone: break;
  }
  return "done";
}

void AppendSum(std::string& body, const FileSum& sum) {
  body.append(" ").append(Decimal(sum.length)).append(" ").append(Hex(sum.checksum));
}

// The slot's lines, each ended by CR LF.
std::string SlotLines(const RecordSlot& slot) {
  std::string body = textio::Joined({"slot ", Decimal(slot.sequence), "\r\n"});
  for (std::size_t at = 0; at < slot.owner.size();) {
    std::size_t end = slot.owner.find('\n', at);
    if (end == std::string::npos) end = slot.owner.size();
    body.append("owner ").append(slot.owner, at, end - at).append("\r\n");
    at = end + 1;
  }
  body.append("phase ").append(PhaseName(slot.phase));
  if (slot.phase == Phase::kSwapping) body.append(" ").append(Decimal(static_cast<std::uint32_t>(slot.swapped)));
  body.append("\r\n");
  for (const ReplacedNames& file : slot.files) {
    body.append(file.replaces ? "file replace " : "file new ").append(file.destination);
    body.append(" ").append(file.fresh).append(" ").append(file.kept).append("\r\n");
    if (!slot.summed) continue;
    body.append("sums");
    AppendSum(body, file.new_sum);
    if (file.replaces) AppendSum(body, file.old_sum);
    body.append("\r\n");
  }
  return body;
}

std::string CheckLine(std::string_view text) {
  textio::Checksum sum;
  sum.Add(text);
  return textio::Joined({kCheckLine, Hex(sum.value()), "\r\n"});
}

// Whether `text` ends with the check line of what comes before it.
bool Checked(std::string_view text) {
  if (text.size() < kCheckLineSize) return false;
  const std::string_view body = text.substr(0, text.size() - kCheckLineSize);
  return text.substr(body.size()) == CheckLine(body);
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
  std::optional<std::uint64_t> swapped = ParseNumber(words, 10);
  if (name != "swapping" || !swapped || *swapped > 2) return false;
  slot.phase = Phase::kSwapping;
  slot.swapped = static_cast<int>(*swapped);
  return true;
}

bool NameFits(std::string_view name) {
  return !name.empty() && name.size() <= kLongestRecordedName;
}

bool ParseFile(std::string_view words, ReplacedNames& file) {
  std::string_view how = NextWord(words);
  file.replaces = how == "replace";
  file.destination = std::string(NextWord(words));
  file.fresh = std::string(NextWord(words));
  file.kept = std::string(NextWord(words));
  return (file.replaces || how == "new") && words.empty() && NameFits(file.destination) &&
         NameFits(file.fresh) && NameFits(file.kept);
}

bool ParseSum(std::string_view& words, FileSum& sum) {
  std::optional<std::uint64_t> length = ParseNumber(NextWord(words), 10, ~std::uint64_t{0});
  std::string_view checksum = NextWord(words);
  std::optional<std::uint64_t> value = checksum.size() == 8 ? ParseNumber(checksum, 16) : std::nullopt;
  if (!length || !value) return false;
  sum = {*length, static_cast<std::uint32_t>(*value)};
  return true;
}

bool ParseSums(std::string_view words, ReplacedNames& file) {
  return ParseSum(words, file.new_sum) && (!file.replaces || ParseSum(words, file.old_sum)) &&
         words.empty();
}

// The slot that `body`'s lines say, up to its padding: a line that is empty
// or begins with a blank.
std::optional<RecordSlot> ParseSlot(std::string_view body) {
  RecordSlot slot;
  int files = 0;
  int sums = 0;
  bool phase_seen = false;
  std::optional<std::string_view> line = NextLine(body);
  if (!line || !line->starts_with("slot ")) return std::nullopt;
  std::optional<std::uint64_t> sequence = ParseNumber(line->substr(5), 10);
  if (!sequence) return std::nullopt;
  slot.sequence = static_cast<std::uint32_t>(*sequence);
  while ((line = NextLine(body)) && !line->empty() && line->front() != ' ') {
    std::string_view words = *line;
    std::string_view key = NextWord(words);
    bool parsed = false;
    if (key == "owner") {
      slot.owner.append(words.data(), words.size());
      slot.owner += '\n';
      parsed = true;
    } else if (key == "phase" && !phase_seen) {
      parsed = phase_seen = ParsePhase(words, slot);
    } else if (key == "file" && files < 2 && sums == (slot.summed ? files : 0)) {
      parsed = ParseFile(words, slot.files[files++]);
    } else if (key == "sums" && sums == files - 1 && (sums == 0 || slot.summed)) {
      // Each file's sums follow its line, for both files or for neither.
      parsed = ParseSums(words, slot.files[sums++]);
      slot.summed = true;
    }
    if (!parsed) return std::nullopt;
  }
  if (!phase_seen || files != 2 || (slot.summed && sums != 2)) return std::nullopt;
  return slot;
}

// A slot of this version: one whole sector.
std::optional<RecordSlot> DecodeSector(std::string_view sector) {
  if (!sector.starts_with(kRecordMagic) || !Checked(sector)) return std::nullopt;
  return ParseSlot(sector.substr(kRecordMagic.size()));
}

// A slot of the earlier version: `slot_size` bytes, ended by its check line.
std::optional<RecordSlot> DecodeEarlierSlot(std::string_view text) {
  if (text.size() <= kCheckLineSize || !Checked(text)) return std::nullopt;
  std::optional<RecordSlot> slot = ParseSlot(text);
  if (slot) slot->summed = false;
  return slot;
}

// The newer of two slots that may be whole.
DecodedRecord Newest(std::optional<RecordSlot> first, std::optional<RecordSlot> second) {
  DecodedRecord record;
  for (std::optional<RecordSlot>* candidate : {&first, &second}) {
    if (!*candidate || (record.kind == RecordKind::kValid &&
                        (*candidate)->sequence <= record.slot.sequence)) {
      continue;
    }
    record.kind = RecordKind::kValid;
    record.slot = std::move(**candidate);
  }
  return record;
}

}  // namespace

std::string EncodeSlot(const RecordSlot& slot) {
  for (const ReplacedNames& file : slot.files) {
    if (!NameFits(file.destination) || !NameFits(file.fresh) || !NameFits(file.kept)) return "";
  }
  std::string text = textio::Joined({kRecordMagic, SlotLines(slot)});
  if (text.size() + 2 + kCheckLineSize > kSlotBytes) return "";
  text.append(kSlotBytes - kCheckLineSize - 2 - text.size(), ' ');
  text += "\r\n";
  return text + CheckLine(text);
}

std::string EncodeNewRecord(const RecordSlot& slot) {
  RecordSlot written = slot;
  written.sequence = 0;
  std::string bytes = EncodeSlot(written);
  written.sequence = 1;
  std::string second = EncodeSlot(written);
  return bytes.empty() || second.empty() ? "" : bytes.append(second);
}

std::size_t SlotOffset(std::uint32_t sequence) { return (sequence % 2) * kSlotBytes; }

DecodedRecord DecodeRecord(std::string_view bytes) {
  if (bytes.size() == kRecordBytes) {
    DecodedRecord record =
        Newest(DecodeSector(bytes.substr(0, kSlotBytes)), DecodeSector(bytes.substr(kSlotBytes)));
    if (record.kind == RecordKind::kValid) return record;
  }
  // The earlier version: one magic line, then two slots of one size.
  if (!bytes.starts_with(kRecordMagic)) return {};
  const std::string_view slots = bytes.substr(kRecordMagic.size());
  if (slots.size() % 2 != 0) return {};
  const std::size_t slot_size = slots.size() / 2;
  return Newest(DecodeEarlierSlot(slots.substr(0, slot_size)),
                DecodeEarlierSlot(slots.substr(slot_size)));
}

}  // namespace builder
