#ifndef STARTWRIGHT_TESTS_E2E_ROOT_ENTRIES_H_
#define STARTWRIGHT_TESTS_E2E_ROOT_ENTRIES_H_

#include "disk_images.h"

// Puts one-byte files in the root of `image` (DiskImage::PutMany) until
// exactly `free_entries` of its entries are left free, whatever it holds
// already (a short name takes an entry, a long name its parts beside it).
void LeaveFreeRootEntries(const DiskImage& image, int free_entries);

#endif  // STARTWRIGHT_TESTS_E2E_ROOT_ENTRIES_H_
