#include "root_entries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The entries a long name takes: thirteen characters each, counted as
// UTF-8 begins them (every name the tests give is of one UTF-16 unit a
// character).
int LongNameEntries(const std::string& long_name) {
  int characters = 0;
  for (unsigned char c : long_name) characters += (c & 0xC0) != 0x80;
  return (characters + 12) / 13;
}

int RootEntriesInUse(const DiskImage& image) {
  int in_use = 0;
  for (const ShownEntry& entry : image.Shown()) in_use += 1 + LongNameEntries(entry.long_name);
  return in_use;
}

}  // namespace

void LeaveFreeRootEntries(const DiskImage& image, int free_entries) {
  const int fill = image.RootEntries() - RootEntriesInUse(image) - free_entries;
  ASSERT_GE(fill, 0) << "the root has fewer than " << free_entries << " free entries";
  image.PutMany(fill);
}
