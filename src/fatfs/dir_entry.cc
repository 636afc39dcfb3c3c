#include "fatfs/dir_entry.h"

#include <cstring>

namespace fatfs {

namespace {

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The characters DOS refuses in a short name; bytes from 80h on are the
// code page's and allowed.
bool Allowed(char c) {
  if (Byte(c) >= 0x80) return true;
  if (Byte(c) <= 0x20) return false;
  return std::strchr("\"*+,./:;<=>?[\\]|", c) == nullptr;
}

bool CopyPart(std::string_view part, std::size_t most, char* out) {
  if (part.size() > most) return false;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (!Allowed(part[i])) return false;
    out[i] = Upper(part[i]);
  }
  return true;
}

}  // namespace

std::uint32_t Get16(const char* at) { return Byte(at[0]) | (std::uint32_t{Byte(at[1])} << 8); }

std::uint32_t Get32(const char* at) { return Get16(at) | (Get16(at + 2) << 16); }

void Put16(char* at, std::uint32_t value) {
  at[0] = static_cast<char>(value & 0xFF);
  at[1] = static_cast<char>((value >> 8) & 0xFF);
}

void Put32(char* at, std::uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}

DosTimestamp MakeTimestamp(int year, int month, int day, int hour, int minute, int second) {
  DosTimestamp stamp;
  if (year < 1980 || year > 2107) return stamp;
  stamp.date = static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  stamp.time = static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  return stamp;
}

SlotKind KindOf(const EntryBytes& bytes) {
  if (Byte(bytes[0]) == kEndMark) return SlotKind::kEnd;
  if (Byte(bytes[0]) == kRemovedMark) return SlotKind::kRemoved;
  const std::uint8_t attributes = Byte(bytes[11]);
  if ((attributes & 0x3F) == attribute::kLongNamePart) return SlotKind::kLongNamePart;
  if (attributes & attribute::kVolumeLabel) return SlotKind::kVolumeLabel;
  return SlotKind::kShort;
}

ShortEntry ReadShortEntry(const EntryBytes& bytes, bool fat32) {
  ShortEntry entry;
  std::memcpy(entry.name.data(), bytes.data(), entry.name.size());
  // A name that begins with the removed mark's byte is stored with 05h.
  if (Byte(entry.name[0]) == 0x05) entry.name[0] = static_cast<char>(kRemovedMark);
  entry.attributes = Byte(bytes[11]);
  entry.case_bits = Byte(bytes[12]);
  entry.cluster = Get16(&bytes[26]) | (fat32 ? Get16(&bytes[20]) << 16 : 0);
  entry.size = Get32(&bytes[28]);
  return entry;
}

EntryBytes NewShortEntry(const ShortName& name, std::uint8_t attributes, DosTimestamp stamp) {
  EntryBytes bytes{};
  SetEntryName(bytes, name, 0);
  bytes[11] = static_cast<char>(attributes);
  Put16(&bytes[14], stamp.time);  // created
  Put16(&bytes[16], stamp.date);
  Put16(&bytes[18], stamp.date);  // last opened
  Put16(&bytes[22], stamp.time);  // written
  Put16(&bytes[24], stamp.date);
  return bytes;
}

void SetEntryName(EntryBytes& bytes, const ShortName& name, std::uint8_t case_bits) {
  std::memcpy(bytes.data(), name.data(), name.size());
  if (Byte(bytes[0]) == kRemovedMark) bytes[0] = 0x05;
  bytes[12] = static_cast<char>(case_bits);
}

void SetEntryData(EntryBytes& bytes, std::uint32_t cluster, std::uint32_t size, bool fat32) {
  Put16(&bytes[26], cluster & 0xFFFF);
  if (fat32) Put16(&bytes[20], cluster >> 16);
  Put32(&bytes[28], size);
}

bool ToShortName(std::string_view name, ShortName& out) {
  out.fill(' ');
  if (name.empty() || name == "." || name == "..") return false;
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty()) return false;
  return CopyPart(base, 8, out.data()) && CopyPart(extension, 3, out.data() + 8);
}

ShortName FoldedShortName(const ShortName& name) {
  ShortName folded;
  for (std::size_t i = 0; i < name.size(); ++i) folded[i] = Upper(name[i]);
  return folded;
}

bool SameShortName(const ShortName& entry, const ShortName& name) {
  for (std::size_t i = 0; i < entry.size(); ++i) {
    if (Upper(entry[i]) != Upper(name[i])) return false;
  }
  return true;
}

std::uint8_t LongNameChecksum(const ShortName& name) {
  std::uint8_t sum = 0;
  for (char c : name) {
    sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + Byte(c));
  }
  return sum;
}

}  // namespace fatfs
