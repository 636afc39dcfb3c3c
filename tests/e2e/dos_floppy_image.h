#ifndef STARTWRIGHT_TESTS_E2E_DOS_FLOPPY_IMAGE_H_
#define STARTWRIGHT_TESTS_E2E_DOS_FLOPPY_IMAGE_H_

#include <filesystem>
#include <string>

#include "dos_floppies.h"

// A 1.44 MB FAT12 floppy image in a file, made, filled and read back with
// mtools and checked with fsck.fat: tools that are not ours, so that the
// image is judged as any DOS would see it. Each call runs the tool; a tool
// that fails fails the test.
class FloppyImage {
 public:
  static constexpr long kClusterBytes = 512;  // one sector a cluster, as mformat -f 1440 makes it
  static constexpr int kRootEntries = 224;

  // Formats a new image at `file`.
  explicit FloppyImage(std::filesystem::path file);

  const std::filesystem::path& path() const { return file_; }

  // Puts a file in the root, then sets its attributes as mattrib takes them
  // ("+h +s", "+r", "-a"; empty for none).
  void Put(const std::string& name, const std::string& contents,
           const std::string& attributes = "") const;
  void MakeFolder(const std::string& name) const;
  // Fills the data area up to `clusters` free clusters with one file.
  void FillUpTo(long clusters, const std::string& name = "FILL.BIN") const;
  // Puts `count` one-byte files F0.TXT, F1.TXT, ... in the root.
  void PutMany(int count) const;

  // Every entry of the root, hidden and system files too.
  Floppy Files() const;
  // The attribute letters mattrib shows for the file (A, R, S, H), sorted:
  // "A", "AHS", "" for none.
  std::string Attributes(const std::string& name) const;
  long FreeBytes() const;
  // What fsck.fat -n finds wrong with the image; empty when nothing.
  std::string Problems() const;

 private:
  std::string Tool(const std::string& name, const std::vector<std::string>& arguments) const;

  std::filesystem::path file_;
  std::filesystem::path scratch_;  // host copies of files on their way in and out
};

#endif  // STARTWRIGHT_TESTS_E2E_DOS_FLOPPY_IMAGE_H_
