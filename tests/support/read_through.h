#ifndef STARTWRIGHT_TESTS_SUPPORT_READ_THROUGH_H_
#define STARTWRIGHT_TESTS_SUPPORT_READ_THROUGH_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dosfs/dos_files.h"

// The whole of `dos_path` as the file services read it, a few bytes at a
// time; "<refused>" when they refuse to open it.
inline std::string ReadThrough(dosfs::DosFiles& files, std::string_view dos_path) {
  dosfs::Handle handle = files.OpenExisting(dos_path);
  if (handle == dosfs::kNoHandle) return "<refused>";
  std::string contents;
  char chunk[7];
  for (long n; (n = files.Read(handle, chunk, sizeof chunk)) > 0;) contents.append(chunk, n);
  EXPECT_TRUE(files.Close(handle));
  return contents;
}

#endif  // STARTWRIGHT_TESTS_SUPPORT_READ_THROUGH_H_
