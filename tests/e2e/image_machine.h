#ifndef STARTWRIGHT_TESTS_E2E_IMAGE_MACHINE_H_
#define STARTWRIGHT_TESTS_E2E_IMAGE_MACHINE_H_

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "disk_images.h"
#include "dos_floppies.h"
#include "program_under_test.h"
#include "scoped_temp_dir.h"

// What a run did: its console and status, and drive A's files after it.
struct Outcome {
  int status = -1;
  int signal = 0;
  std::string out;
  std::string err;
  Floppy floppy;
};

// The hard disk drive C is by default: a small FAT16 partition at sector
// 63, as DOS's FDISK made them.
ImageLayout MachineDisk();

// A machine whose drives C and A are disk images: drive C holding an
// example machine's start-up files, drive A a floppy; and beside it the
// same files in folders, so that a run on the images can be compared with
// the same run on folders, which the program has long got right.
class ImageMachine {
 public:
  explicit ImageMachine(const ImageLayout& floppy = ImageLayout::Floppy(1440),
                        const ImageLayout& disk = MachineDisk(),
                        const std::string& example = "plain-dos");

  const DiskImage& floppy() const { return floppy_; }
  const DiskImage& disk() const { return disk_; }
  std::string Path(const std::string& relative) const { return (dir_.path() / relative).string(); }

  // A file on drive A, on the image and in the folder. A read-only one is
  // read-only in the folder too.
  void Put(const std::string& name, const std::string& contents,
           const std::string& attributes = "") const;
  // A file of the machine's drive C, on the image and in the folder.
  void PutOnMachine(const std::string& name, const std::string& contents) const;
  // A hidden system file IO.SYS, as a floppy made with format /s holds.
  void PutSystemFile() const;
  // The old boot files and a file of the user's.
  void PutOldFloppy() const;

  std::vector<std::string> ImageArguments() const;
  std::vector<std::string> FolderArguments() const;
  Outcome RunOnImages(const std::string& input, const ProcessLimits& limits = {}) const;
  Outcome RunOnFolders(const std::string& input) const;

 private:
  ScopedTempDir dir_;
  DiskImage disk_;
  DiskImage floppy_;
};

// Runs `machine` on folders and on images and expects the same status,
// console output and files; gives the run on images.
Outcome ExpectSameAsOnFolders(const ImageMachine& machine, const std::string& input);

// What a failed run must leave as it was: every file, every entry's names
// and the free space.
struct Kept {
  Floppy files;
  std::vector<ShownEntry> shown;
  long free_bytes;
  explicit Kept(const DiskImage& image);
};
// Expects all of `before` as it was, and fsck.fat to find nothing wrong.
void ExpectKept(const DiskImage& image, const Kept& before);

// Expects fsck.fat to find nothing wrong, and the image's root to hold
// exactly `before`'s names and the two boot files.
void ExpectCleanWithBootFiles(const DiskImage& image, const Floppy& before);

// The lines of fsck.fat's output that are more than a crash between two
// writes may leave: anything but lost clusters, a wrong free cluster
// summary and FATs that differ.
std::string WorseThanACrashLeaves(const std::string& fsck_output);

// The program under test run by strace, for POSIX builds.
std::string WhyCannotTrace();
ProcessResult RunTraced(const std::vector<std::string>& strace_options,
                        const std::vector<std::string>& arguments, const std::string& input);
// How often each of the calls that write or commit (pwrite64, write,
// fsync, fdatasync, ...) was made in a run with `arguments`: to `image`, and
// in all.
struct CallCounts {
  std::map<std::string, int> to_image;
  std::map<std::string, int> in_all;
  // Of `names`, the call made most often to the image, and only to it;
  // empty when there is none.
  std::string OnlyToImage(const std::vector<std::string>& names) const;
};
CallCounts ImageCalls(const std::vector<std::string>& arguments, const std::string& input,
                      const std::string& image);
// The calls of `names` that a run with `arguments` made, in order, each
// as strace shows it, data up to 1,024 bytes ("renameat2(AT_FDCWD,
// \"/tmp/x/a/STARTWR1.NEW\", AT_FDCWD, ...) = 0"); `strace_options` may
// narrow them (-P PATH). The run must succeed.
std::vector<std::string> CallsMade(const std::vector<std::string>& names,
                                   const std::vector<std::string>& arguments,
                                   const std::string& input,
                                   const std::vector<std::string>& strace_options = {});

// The image tests run the host builds (POSIX, and Windows under Wine); the
// DOS build's own runner takes only floppies, checked in the DOS image
// tests. They skip where a tool that makes the images is missing.
class ImageTest : public testing::Test {
 protected:
  void SetUp() override;
};

#define SKIP_UNLESS_MADE(layout)                                             \
  do {                                                                       \
    if (std::string why = WhyCannotMake(layout); !why.empty()) GTEST_SKIP() << why; \
  } while (0)

inline const std::string kAnswers = "n\nn\n2\n";

#endif  // STARTWRIGHT_TESTS_E2E_IMAGE_MACHINE_H_
