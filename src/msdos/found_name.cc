#include "msdos/found_name.h"

#include <cstdint>

#include "msdos/int21.h"

namespace msdos {

namespace {

constexpr std::uint16_t kHidden = 0x02;
constexpr std::uint16_t kSystem = 0x04;
constexpr std::uint16_t kDirectory = 0x10;

// What find-first (4Eh) leaves in the disk transfer area.
struct FindResult {
  char reserved[21];
  std::uint8_t attributes;
  std::uint16_t time;
  std::uint16_t date;
  std::uint32_t size;
  char name[13];  // NUL-ended
} __attribute__((packed));
static_assert(sizeof(FindResult) == 43);

}  // namespace

std::string FindFirstName(const DosName& name) {
  // DOS's own transfer area is in the program segment prefix, over the
  // command tail and outside the data segment: the search gets its own.
  FindResult found{};
  Registers call;
  call.ax = 0x1a00;
  call.dx = OffsetOf(&found);
  CallDos(call);
  call = Registers{};
  call.ax = 0x4e00;
  call.cx = kHidden | kSystem | kDirectory;
  call.dx = name.offset();
  if (!CallDos(call)) return {};
  std::size_t length = 0;
  while (length < sizeof found.name && found.name[length] != '\0') ++length;
  return std::string(found.name, length);
}

}  // namespace msdos
