#ifndef STARTWRIGHT_FATFS_DIR_ENTRY_H_
#define STARTWRIGHT_FATFS_DIR_ENTRY_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fatfs {

inline constexpr std::size_t kEntryBytes = 32;
using EntryBytes = std::array<char, kEntryBytes>;
// A short name as a folder entry holds it: eight and three characters,
// padded with spaces, without the dot.
using ShortName = std::array<char, 11>;

namespace attribute {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolumeLabel = 0x08;
inline constexpr std::uint8_t kFolder = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
inline constexpr std::uint8_t kLongNamePart = 0x0F;
}  // namespace attribute

// The first byte of an entry that was removed, and of the first entry
// never used (every later one is unused too).
inline constexpr unsigned char kRemovedMark = 0xE5;
inline constexpr unsigned char kEndMark = 0x00;

// Little-endian fields, read and written byte by byte.
std::uint32_t Get16(const char* at);
std::uint32_t Get32(const char* at);
void Put16(char* at, std::uint32_t value);
void Put32(char* at, std::uint32_t value);

// A date and time as FAT stores them (local time, two-second steps).
struct DosTimestamp {
  std::uint16_t date = 0x21;  // 1 January 1980
  std::uint16_t time = 0;
};
DosTimestamp MakeTimestamp(int year, int month, int day, int hour, int minute, int second);

// What one short entry says.
struct ShortEntry {
  ShortName name{};
  std::uint8_t attributes = 0;
  std::uint8_t case_bits = 0;  // lower-case base or extension, as later systems mark them
  std::uint32_t cluster = 0;
  std::uint32_t size = 0;
};

enum class SlotKind { kEnd, kRemoved, kLongNamePart, kVolumeLabel, kShort };
SlotKind KindOf(const EntryBytes& bytes);
ShortEntry ReadShortEntry(const EntryBytes& bytes, bool fat32);
// A new entry of a file: its name, attributes and time; no cluster yet.
EntryBytes NewShortEntry(const ShortName& name, std::uint8_t attributes, DosTimestamp stamp);
void SetEntryName(EntryBytes& bytes, const ShortName& name, std::uint8_t case_bits);
void SetEntryData(EntryBytes& bytes, std::uint32_t cluster, std::uint32_t size, bool fat32);

// The short name of a DOS file name ("autoexec.bat" gives "AUTOEXECBAT"),
// matched as DOS matches names: letters folded to upper case. False for a
// name DOS could not have made.
bool ToShortName(std::string_view name, ShortName& out);
// `name` with its letters folded to upper case, as DOS matches names.
ShortName FoldedShortName(const ShortName& name);
// Whether an entry's name is `name`, with letters folded as DOS folds them.
bool SameShortName(const ShortName& entry, const ShortName& name);
// The checksum of a short name that each of its long-name parts carries.
std::uint8_t LongNameChecksum(const ShortName& name);

}  // namespace fatfs

#endif  // STARTWRIGHT_FATFS_DIR_ENTRY_H_
