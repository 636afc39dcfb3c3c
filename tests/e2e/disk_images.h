#ifndef STARTWRIGHT_TESTS_E2E_DISK_IMAGES_H_
#define STARTWRIGHT_TESTS_E2E_DISK_IMAGES_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dos_floppies.h"

// Disk images made, filled and read back with mtools, mkfs.fat and sfdisk,
// and checked with fsck.fat: tools that are not ours, so that an image is
// judged as any DOS would see it. Each call runs its tool; a tool that
// fails fails the test.

// How an image is laid out.
struct ImageLayout {
  enum class Kind {
    kFloppy,       // a FAT12 floppy of a standard format (mformat -f), or DMF
    kSuperfloppy,  // one FAT volume over the whole image, no partition table
    kHardDisk,     // an MBR with one FAT primary partition
  };
  std::string name;  // for the test's trace
  Kind kind = Kind::kFloppy;
  int floppy_kilobytes = 1440;  // kFloppy; 1680 is DMF
  int megabytes = 0;            // the others: the whole image
  int fat_bits = 16;            // the others: mkfs.fat -F
  int cluster_sectors = 0;      // the others: mkfs.fat -s, 0 for its own choice
  unsigned start_sector = 2048;  // kHardDisk: where the partition begins
  int partition_type = 0x06;     // kHardDisk
  bool fixed_vhd = false;        // the raw disk followed by a fixed VHD footer

  static ImageLayout Floppy(int kilobytes);
  static ImageLayout Superfloppy(int megabytes, int fat_bits = 16);
  static ImageLayout HardDisk(int megabytes, int partition_type, unsigned start_sector,
                              int fat_bits);
  ImageLayout AsFixedVhd() const;
};

// Every floppy format a drive A image may have: 160K to 2.88M, and DMF.
std::vector<ImageLayout> FloppyLayouts();
// The hard disks a drive may be: an MBR with a FAT12, FAT16 or FAT32
// partition of each type DOS or Windows gives them (01, 04, 06, 0E, 0B,
// 0C), at sector 63 or 2048, one in a fixed VHD, and a partitionless FAT16
// superfloppy.
std::vector<ImageLayout> HardDiskLayouts();

// The tool `name` (mformat, fsck.fat, sfdisk, ...) on the search path or in
// /usr/sbin and /sbin; empty when it is not installed.
std::string FindTool(const std::string& name);

// Why `layout` cannot be made here (a tool missing), or empty.
std::string WhyCannotMake(const ImageLayout& layout);

// What fsck.fat -n said about a volume.
struct FsckReport {
  int status = -1;
  std::string output;  // standard output and error
};

// One entry of a folder as mdir -a shows it: the short name as DOS stores
// it (lower-case where the entry's case byte says so: "autoexec bat"),
// and its long name, empty when it has none.
struct ShownEntry {
  std::string short_name;
  std::string long_name;
  bool operator==(const ShownEntry&) const = default;
};

class DiskImage {
 public:
  enum class Make { kNew, kExisting };
  // Makes a new image of `layout` at `file`, or (kExisting) takes the
  // image already there as of that layout: a copy, or another partition.
  DiskImage(std::filesystem::path file, ImageLayout layout, Make make = Make::kNew);

  const std::filesystem::path& path() const { return file_; }
  const ImageLayout& layout() const { return layout_; }
  // The FAT volume's first byte in the image.
  std::uint64_t VolumeOffset() const;

  // Puts a file in the root, then sets its attributes as mattrib takes them
  // ("+h +s", "+r", "-a"; empty for none). The name is given to mtools as
  // it is: "autoexec.bat" gets a lower-case short name, "Autoexec.Bat" a
  // long name beside its short one.
  void Put(const std::string& name, const std::string& contents,
           const std::string& attributes = "") const;
  void MakeFolder(const std::string& name) const;
  // Fills the data area up to `clusters` free clusters with one file.
  void FillUpTo(long clusters, const std::string& name = "FILL.BIN") const;
  // Puts `count` one-byte files F0.TXT, F1.TXT, ... in the root.
  void PutMany(int count) const;

  // Every entry of the root, hidden and system files too, by upper-case
  // name.
  Floppy Files() const;
  // The root's entries as mdir -a shows them, in folder order.
  std::vector<ShownEntry> Shown() const;
  // The attribute letters mattrib shows for the file (A, R, S, H), sorted:
  // "A", "AHS", "" for none.
  std::string Attributes(const std::string& name) const;
  long FreeBytes() const;
  long ClusterBytes() const;
  // The fixed root folder's entries (0 on FAT32, whose root grows).
  int RootEntries() const;
  // What fsck.fat -n says about the volume.
  FsckReport Check() const;
  // What fsck.fat -n finds wrong with the volume; empty when nothing.
  std::string Problems() const;
  // Every byte of the image file.
  std::string Bytes() const;
  // Overwrites bytes of the image file at `offset`.
  void Poke(std::uint64_t offset, const std::string& bytes) const;

 private:
  std::string Tool(const std::string& name, const std::vector<std::string>& arguments) const;
  // The volume as mtools names it: "FILE" or "FILE@@OFFSET".
  std::string Volume() const;
  std::string Info(const std::string& label) const;
  void MakeFloppy() const;
  void MakeSuperfloppy() const;
  void MakeHardDisk() const;

  std::filesystem::path file_;
  ImageLayout layout_;
  std::filesystem::path scratch_;  // host copies of files on their way in and out
};

// A fixed VHD's footer for a disk of `disk_bytes`: cookie "conectix",
// `disk_type` (2 fixed, 3 dynamic) at byte 60, `data_offset` at byte 16
// (all ones for a fixed disk), and the checksum at byte 64: the ones'
// complement of the sum of the footer's other bytes.
std::string VhdFooter(std::uint64_t disk_bytes, std::uint32_t disk_type,
                      std::uint64_t data_offset = ~std::uint64_t{0});

// Images the program must refuse: their bytes as such a file begins.
std::string Qcow2Image(std::uint64_t disk_bytes);
std::string DynamicVhdImage(std::uint64_t disk_bytes);

// Makes `file` a disk of `megabytes` with a GPT (sfdisk) and one FAT16
// partition in it.
void MakeGptDisk(const std::filesystem::path& file, int megabytes);

// The attribute letters a new boot file takes from the old one's (as
// DiskImage::Attributes shows them): its hidden and system ones, and
// archive, as for any file just written.
std::string KeptAttributes(const std::string& old);

#endif  // STARTWRIGHT_TESTS_E2E_DISK_IMAGES_H_
