#include "builder/record_format.h"

#include <optional>

#include "textio/checksum.h"
#include "textio/number_text.h"
#include "textio/text_helpers.h"

namespace builder {

namespace {

using namespace std::string_view_literals;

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

// The lines of `slot` as sequence `sequence`, each ended by CR LF.
std::string SlotLines(const RecordSlot& slot, std::uint32_t sequence) {
  std::string body = textio::Joined({"slot ", Decimal(sequence), "\r\n"});
  for (std::size_t at = 0; at < slot.owner.size();) {
    std::size_t end = slot.owner.find('\n', at);
    if (end == std::string::npos) end = slot.owner.size();
    body.append("owner ").append(slot.owner, at, end - at).append("\r\n");
    at = end + 1;
  }
  body.append("phase ").append(PhaseName(slot.phase));
  if (slot.phase == Phase::kSwapping) {
    body.append(" ").append(Decimal(static_cast<std::uint32_t>(slot.swapped)));
  }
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
  file.destination.assign(NextWord(words));
  file.fresh.assign(NextWord(words));
  file.kept.assign(NextWord(words));
  return (file.replaces || how == "new") && words.empty() && NameFits(file.destination) &&
         NameFits(file.fresh) && NameFits(file.kept);
}

bool ParseSum(std::string_view& words, FileSum& sum) {
  std::optional<std::uint64_t> length = ParseNumber(NextWord(words), 10, ~std::uint64_t{0});
  std::string_view checksum = NextWord(words);
  std::optional<std::uint64_t> value =
      checksum.size() == 8 ? ParseNumber(checksum, 16) : std::nullopt;
  if (!length || !value) return false;
  sum = {*length, static_cast<std::uint32_t>(*value)};
  return true;
}

bool ParseSums(std::string_view words, ReplacedNames& file) {
  return ParseSum(words, file.new_sum) && (!file.replaces || ParseSum(words, file.old_sum)) &&
         words.empty();
}

// The sector that holds `slot` as sequence `sequence`, or empty.
std::string SlotSector(const RecordSlot& slot, std::uint32_t sequence) {
  for (const ReplacedNames& file : slot.files) {
    if (!NameFits(file.destination) || !NameFits(file.fresh) || !NameFits(file.kept)) return "";
  }
  std::string text = textio::Joined({kRecordMagic, SlotLines(slot, sequence)});
  if (text.size() + 2 + kCheckLineSize > kSlotBytes) return "";
  text.append(kSlotBytes - kCheckLineSize - 2 - text.size(), ' ');
  text += "\r\n";
  return text.append(CheckLine(text));
}

// The sequence number on the first line of a slot's text.
std::optional<std::uint64_t> SequenceOf(std::string_view text) {
  std::optional<std::string_view> line = NextLine(text);
  if (!line || !line->starts_with("slot "sv)) return std::nullopt;
  return ParseNumber(line->substr(5), 10);
}

// Reads into `slot` what `body`'s lines say, up to its padding: a line that
// is empty or begins with a blank. False where they say no slot.
bool ParseSlot(std::string_view body, RecordSlot& slot) {
  slot = {};
  std::size_t files = 0;
  std::size_t sums = 0;
  bool phase_seen = false;
  std::optional<std::uint64_t> sequence = SequenceOf(body);
  if (!sequence) return false;
  slot.sequence = static_cast<std::uint32_t>(*sequence);
  NextLine(body);
  std::optional<std::string_view> line;
  while ((line = NextLine(body)) && !line->empty() && line->front() != ' ') {
    std::string_view words = *line;
    std::string_view key = NextWord(words);
    bool parsed = false;
    if (key == "owner"sv) {
      slot.owner.append(words).push_back('\n');
      parsed = true;
    } else if (key == "phase"sv && !phase_seen) {
      parsed = phase_seen = ParsePhase(words, slot);
    } else if (key == "file"sv && files < 2 && sums == (slot.summed ? files : 0)) {
      parsed = ParseFile(words, slot.files[files++]);
    } else if (key == "sums"sv && sums + 1 == files && (sums == 0 || slot.summed)) {
      // Each file's sums follow its line, for both files or for neither.
      parsed = ParseSums(words, slot.files[sums++]);
      slot.summed = true;
    }
    if (!parsed) return false;
  }
  return phase_seen && files == 2 && (!slot.summed || sums == 2);
}

// The texts of the record's two slots, each whole by its checksum or
// empty: for this version each sector less its magic line, for the earlier
// one the two halves after the one magic line.
struct SlotTexts {
  std::string_view text[2];
  bool earlier = false;
};

SlotTexts SplitRecord(std::string_view bytes) {
  SlotTexts slots;
  if (bytes.size() == kRecordBytes) {
    for (std::size_t at = 0; at < 2; ++at) {
      std::string_view sector = bytes.substr(at * kSlotBytes, kSlotBytes);
      if (sector.starts_with(kRecordMagic) && Checked(sector)) {
        slots.text[at] = sector.substr(kRecordMagic.size());
      }
    }
    if (!slots.text[0].empty() || !slots.text[1].empty()) return slots;
  }
  if (!bytes.starts_with(kRecordMagic)) return slots;
  const std::string_view halves = bytes.substr(kRecordMagic.size());
  if (halves.size() % 2 != 0 || halves.size() <= 2 * kCheckLineSize) return slots;
  slots.earlier = true;
  for (std::size_t at = 0; at < 2; ++at) {
    std::string_view half = halves.substr(at * (halves.size() / 2), halves.size() / 2);
    if (Checked(half)) slots.text[at] = half;
  }
  return slots;
}

}  // namespace

std::string EncodeSlot(const RecordSlot& slot) { return SlotSector(slot, slot.sequence); }

std::string EncodeNewRecord(const RecordSlot& slot) {
  std::string bytes = SlotSector(slot, 0);
  std::string second = SlotSector(slot, 1);
  return bytes.empty() || second.empty() ? "" : bytes.append(second);
}

std::size_t SlotOffset(std::uint32_t sequence) { return (sequence % 2) * kSlotBytes; }

RecordKind DecodeRecordInto(std::string_view bytes, RecordSlot& slot) {
  const SlotTexts slots = SplitRecord(bytes);
  // The newer whole slot first; the other where the newer says no slot.
  std::optional<std::uint64_t> sequences[2] = {SequenceOf(slots.text[0]),
                                               SequenceOf(slots.text[1])};
  const int newer = sequences[1] && (!sequences[0] || *sequences[1] > *sequences[0]) ? 1 : 0;
  for (int at : {newer, 1 - newer}) {
    if (!sequences[at] || !ParseSlot(slots.text[at], slot)) continue;
    // A record of the earlier version never knows what its files hold.
    slot.summed = slot.summed && !slots.earlier;
    return RecordKind::kValid;
  }
  slot = {};
  return RecordKind::kNotARecord;
}

DecodedRecord DecodeRecord(std::string_view bytes) {
  DecodedRecord record;
  record.kind = DecodeRecordInto(bytes, record.slot);
  return record;
}

}  // namespace builder
