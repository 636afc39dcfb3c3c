#include "disk_images.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "program_process.h"
#include "scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kSector = 512;

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Runs a tool that must succeed, and gives its standard output.
std::string MustRun(const std::string& name, const std::vector<std::string>& arguments,
                    const std::string& input = "") {
  const std::string tool = FindTool(name);
  if (tool.empty()) {
    ADD_FAILURE() << name << " is not installed (mtools, dosfstools and fdisk make the images)";
    return "";
  }
  ProcessResult result = RunProcess(tool, arguments, input);
  EXPECT_EQ(result.status, 0) << name << " failed: " << result.err;
  return result.out;
}

void PutBigEndian(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i, value >>= 8) {
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value & 0xff);
  }
}

// The checksum of a VHD footer or dynamic header: the ones' complement of
// the sum of its bytes, the checksum's own taken as zero.
std::uint32_t VhdChecksum(const std::string& bytes, std::size_t checksum_at) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i < checksum_at || i >= checksum_at + 4) sum += static_cast<unsigned char>(bytes[i]);
  }
  return ~sum;
}

// The geometry a VHD footer gives a disk of `sectors`, as the format
// computes it: cylinders (16 bits), heads and sectors per track.
std::uint32_t VhdGeometry(std::uint64_t sectors) {
  sectors = std::min<std::uint64_t>(sectors, 65535ull * 16 * 255);
  std::uint64_t per_track, heads, cylinder_heads;
  if (sectors >= 65535ull * 16 * 63) {
    per_track = 255;
    heads = 16;
  } else {
    per_track = 17;
    cylinder_heads = sectors / per_track;
    heads = std::max<std::uint64_t>((cylinder_heads + 1023) / 1024, 4);
    if (cylinder_heads >= heads * 1024 || heads > 16) {
      per_track = 31;
      heads = 16;
      cylinder_heads = sectors / per_track;
    }
    if (cylinder_heads >= heads * 1024) {
      per_track = 63;
      heads = 16;
    }
  }
  cylinder_heads = sectors / per_track;
  return static_cast<std::uint32_t>((cylinder_heads / heads) << 16 | heads << 8 | per_track);
}

void Append(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

void MakeSparse(const fs::path& file, std::uint64_t bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).close();
  fs::resize_file(file, bytes);
}

// How many bytes of the image the FAT volume takes.
std::uint64_t VolumeBytes(const ImageLayout& layout) {
  const std::uint64_t disk = std::uint64_t{static_cast<unsigned>(layout.megabytes)} << 20;
  switch (layout.kind) {
    case ImageLayout::Kind::kFloppy: return std::uint64_t{static_cast<unsigned>(layout.floppy_kilobytes)} << 10;
    case ImageLayout::Kind::kSuperfloppy: return disk;
    case ImageLayout::Kind::kHardDisk: break;
  }
  return disk - layout.start_sector * kSector;
}

}  // namespace

std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(std::string(path ? path : "") + ":/usr/sbin:/sbin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    fs::path candidate = fs::path(folder) / name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

ImageLayout ImageLayout::Floppy(int kilobytes) {
  ImageLayout layout;
  layout.name = kilobytes == 1680 ? "a DMF floppy" : "a " + std::to_string(kilobytes) + "K floppy";
  layout.floppy_kilobytes = kilobytes;
  return layout;
}

ImageLayout ImageLayout::Superfloppy(int megabytes, int fat_bits) {
  ImageLayout layout;
  layout.name = "a " + std::to_string(megabytes) + "M FAT" + std::to_string(fat_bits) +
                " superfloppy";
  layout.kind = Kind::kSuperfloppy;
  layout.megabytes = megabytes;
  layout.fat_bits = fat_bits;
  return layout;
}

ImageLayout ImageLayout::HardDisk(int megabytes, int partition_type, unsigned start_sector,
                                  int fat_bits) {
  ImageLayout layout;
  std::ostringstream name;
  name << "a " << megabytes << "M hard disk, FAT" << fat_bits << " partition of type " << std::hex
       << partition_type << " at sector " << std::dec << start_sector;
  layout.name = name.str();
  layout.kind = Kind::kHardDisk;
  layout.megabytes = megabytes;
  layout.partition_type = partition_type;
  layout.start_sector = start_sector;
  layout.fat_bits = fat_bits;
  // One sector a cluster keeps a small FAT32 volume above FAT16's
  // cluster count, as the cluster count decides the type.
  if (fat_bits == 32) layout.cluster_sectors = 1;
  return layout;
}

ImageLayout ImageLayout::AsFixedVhd() const {
  ImageLayout layout = *this;
  layout.name = name + " in a fixed VHD";
  layout.fixed_vhd = true;
  return layout;
}

std::vector<ImageLayout> FloppyLayouts() {
  std::vector<ImageLayout> layouts;
  for (int kilobytes : {160, 180, 320, 360, 720, 1200, 1440, 2880, 1680}) {
    layouts.push_back(ImageLayout::Floppy(kilobytes));
  }
  return layouts;
}

std::vector<ImageLayout> HardDiskLayouts() {
  ImageLayout fat32_large = ImageLayout::HardDisk(300, 0x0b, 63, 32);
  fat32_large.cluster_sectors = 0;  // mkfs.fat's own choice: clusters of several sectors
  return {ImageLayout::HardDisk(4, 0x01, 63, 12),
          ImageLayout::HardDisk(16, 0x04, 63, 16),
          ImageLayout::HardDisk(40, 0x06, 2048, 16),
          ImageLayout::HardDisk(40, 0x0e, 2048, 16),
          fat32_large,
          ImageLayout::HardDisk(64, 0x0c, 2048, 32),
          ImageLayout::HardDisk(40, 0x06, 2048, 16).AsFixedVhd(),
          ImageLayout::Superfloppy(32)};
}

std::string WhyCannotMake(const ImageLayout& layout) {
  std::vector<std::string> tools = {"mformat", "mcopy", "fsck.fat"};
  if (layout.kind != ImageLayout::Kind::kFloppy) tools.push_back("mkfs.fat");
  if (layout.kind == ImageLayout::Kind::kHardDisk) tools.push_back("sfdisk");
  for (const std::string& tool : tools) {
    if (FindTool(tool).empty()) return tool + " is not installed";
  }
  return "";
}

DiskImage::DiskImage(fs::path file, ImageLayout layout, Make make)
    : file_(std::move(file)), layout_(std::move(layout)),
      scratch_(file_.string() + "." + std::to_string(layout_.start_sector) + ".files") {
  fs::create_directories(scratch_);
  if (make == Make::kExisting) return;
  switch (layout_.kind) {
    case ImageLayout::Kind::kFloppy: MakeFloppy(); break;
    case ImageLayout::Kind::kSuperfloppy: MakeSuperfloppy(); break;
    case ImageLayout::Kind::kHardDisk: MakeHardDisk(); break;
  }
  if (layout_.fixed_vhd) Append(file_, VhdFooter(fs::file_size(file_), 2));
}

void DiskImage::MakeFloppy() const {
  if (layout_.floppy_kilobytes == 1680) {
    // DMF: 21 sectors a track, clusters of 2 KB, a root of 16 entries.
    Tool("mformat", {"-C", "-t", "80", "-h", "2", "-n", "21", "-c", "4", "-r", "1", "-i",
                     file_.string(), "::"});
  } else {
    Tool("mformat", {"-C", "-f", std::to_string(layout_.floppy_kilobytes), "-i", file_.string(), "::"});
  }
}

void DiskImage::MakeSuperfloppy() const {
  MakeSparse(file_, VolumeBytes(layout_));
  std::vector<std::string> arguments = {"-F", std::to_string(layout_.fat_bits)};
  if (layout_.cluster_sectors) arguments.insert(arguments.end(), {"-s", std::to_string(layout_.cluster_sectors)});
  arguments.push_back(file_.string());
  MustRun("mkfs.fat", arguments);
}

void DiskImage::MakeHardDisk() const {
  MakeSparse(file_, std::uint64_t{static_cast<unsigned>(layout_.megabytes)} << 20);
  const std::uint64_t sectors = VolumeBytes(layout_) / kSector;
  std::ostringstream table;
  table << "label: dos\nstart=" << layout_.start_sector << ", size=" << sectors << ", type="
        << std::hex << layout_.partition_type << ", bootable\n";
  MustRun("sfdisk", {"-q", file_.string()}, table.str());
  // The boot sector's hidden sectors are the partition's start, as DOS's
  // FORMAT writes them.
  const std::string start = std::to_string(layout_.start_sector);
  std::vector<std::string> arguments = {"--offset", start, "-h", start, "-F",
                                        std::to_string(layout_.fat_bits)};
  if (layout_.cluster_sectors) arguments.insert(arguments.end(), {"-s", std::to_string(layout_.cluster_sectors)});
  arguments.insert(arguments.end(), {file_.string(), std::to_string(sectors / 2)});
  MustRun("mkfs.fat", arguments);
}

std::uint64_t DiskImage::VolumeOffset() const {
  return layout_.kind == ImageLayout::Kind::kHardDisk ? layout_.start_sector * kSector : 0;
}

std::string DiskImage::Volume() const {
  const std::uint64_t offset = VolumeOffset();
  return offset == 0 ? file_.string() : file_.string() + "@@" + std::to_string(offset);
}

std::string DiskImage::Tool(const std::string& name,
                            const std::vector<std::string>& arguments) const {
  return MustRun(name, arguments);
}

void DiskImage::Put(const std::string& name, const std::string& contents,
                    const std::string& attributes) const {
  fs::path host = scratch_ / "in";
  std::ofstream(host, std::ios::binary | std::ios::trunc) << contents;
  Tool("mcopy", {"-o", "-i", Volume(), host.string(), "::/" + name});
  if (attributes.empty()) return;
  std::vector<std::string> arguments = {"-i", Volume()};
  std::stringstream words(attributes);
  for (std::string word; words >> word;) arguments.push_back(word);
  arguments.push_back("::/" + name);
  Tool("mattrib", arguments);
}

void DiskImage::MakeFolder(const std::string& name) const {
  Tool("mmd", {"-i", Volume(), "::/" + name});
}

void DiskImage::FillUpTo(long clusters, const std::string& name) const {
  long fill = FreeBytes() - clusters * ClusterBytes();
  ASSERT_GE(fill, 0) << "the image has fewer than " << clusters << " free clusters";
  Put(name, std::string(static_cast<std::size_t>(fill), 'F'));
}

void DiskImage::PutMany(int count) const {
  fs::path folder = scratch_ / "many";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<std::string> arguments = {"-i", Volume()};
  for (int i = 0; i < count; ++i) {
    std::string name = "F";
    name.append(std::to_string(i)).append(".TXT");
    std::ofstream(folder / name, std::ios::binary) << static_cast<char>('0' + i % 10);
    arguments.push_back((folder / name).string());
  }
  arguments.push_back("::/");
  Tool("mcopy", arguments);
}

Floppy DiskImage::Files() const {
  Floppy floppy;
  std::stringstream lines(Tool("mdir", {"-a", "-b", "-i", Volume(), "::/"}));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("::/")) continue;
    std::string name = line.substr(3);
    if (name.ends_with('/')) {
      floppy[UpperCase(name.substr(0, name.size() - 1))] = "<folder>";
      continue;
    }
    fs::path host = scratch_ / "out";
    fs::remove(host);
    Tool("mcopy", {"-n", "-i", Volume(), "::/" + name, host.string()});
    floppy[UpperCase(name)] = ReadWholeFile(host);
  }
  return floppy;
}

std::vector<ShownEntry> DiskImage::Shown() const {
  // "CONFIG   SYS         3 2026-12-24   8:53  Config.Sys": the short name's
  // two parts, the size (or <DIR>), date and time, then the long name.
  static const std::regex entry(R"(^(.{8}) (.{3}) +\S+ +\S+ +\S+ *(.*)$)");
  std::vector<ShownEntry> shown;
  std::stringstream lines(Tool("mdir", {"-a", "-i", Volume(), "::/"}));
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (line.starts_with(' ') || !std::regex_match(line, match, entry)) continue;
    auto trimmed = [](std::string part) { return part.erase(part.find_last_not_of(' ') + 1); };
    std::string short_name = trimmed(match[1]);
    if (std::string extension = trimmed(match[2]); !extension.empty()) short_name += "." + extension;
    shown.push_back({short_name, match[3]});
  }
  return shown;
}

std::string DiskImage::Attributes(const std::string& name) const {
  std::string line = Tool("mattrib", {"-i", Volume(), "::/" + name});
  std::string letters;
  for (char c : line.substr(0, line.find("::/"))) {
    if (c != ' ') letters += c;
  }
  std::sort(letters.begin(), letters.end());
  return letters;
}

long DiskImage::FreeBytes() const {
  // mdir's last line: "1 457 152 bytes free".
  std::string listing = Tool("mdir", {"-a", "-i", Volume(), "::/"});
  std::size_t end = listing.rfind(" bytes free");
  std::size_t start = listing.rfind('\n', end);
  std::string digits;
  for (char c : listing.substr(start + 1, end - start - 1)) {
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  }
  EXPECT_FALSE(digits.empty()) << "no free space in mdir's listing: " << listing;
  return digits.empty() ? 0 : std::stol(digits);
}

std::string DiskImage::Info(const std::string& label) const {
  std::stringstream lines(Tool("minfo", {"-i", Volume(), "::"}));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(label + ": ")) return line.substr(label.size() + 2);
  }
  return "";
}

long DiskImage::ClusterBytes() const {
  // minfo: "sector size: 512 bytes", "cluster size: 4 sectors".
  long bytes = std::atol(Info("sector size").c_str()) * std::atol(Info("cluster size").c_str());
  EXPECT_GT(bytes, 0) << "minfo tells no cluster size for " << file_;
  return bytes;
}

int DiskImage::RootEntries() const {
  return std::atoi(Info("max available root directory slots").c_str());
}

FsckReport DiskImage::Check() const {
  const std::string tool = FindTool("fsck.fat");
  if (tool.empty()) {
    ADD_FAILURE() << "fsck.fat is not installed (dosfstools checks the images)";
    return {};
  }
  fs::path volume = file_;
  if (VolumeOffset() != 0 || layout_.fixed_vhd) {
    // fsck.fat checks a device from its start: the volume alone, copied out.
    volume = scratch_ / "volume";
    fs::remove(volume);
    MustRun("dd", {"if=" + file_.string(), "of=" + volume.string(), "bs=1M",
                   "iflag=skip_bytes,count_bytes", "skip=" + std::to_string(VolumeOffset()),
                   "count=" + std::to_string(VolumeBytes(layout_)), "conv=sparse", "status=none"});
  }
  ProcessResult result = RunProcess(tool, {"-n", volume.string()}, "");
  return {result.status, result.out + result.err};
}

std::string DiskImage::Problems() const {
  FsckReport report = Check();
  return report.status == 0 ? "" : report.output;
}

std::string DiskImage::Bytes() const { return ReadWholeFile(file_); }

void DiskImage::Poke(std::uint64_t offset, const std::string& bytes) const {
  std::fstream file(file_, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << "cannot change " << file_;
}

std::string VhdFooter(std::uint64_t disk_bytes, std::uint32_t disk_type, std::uint64_t data_offset) {
  std::string footer(512, '\0');
  footer.replace(0, 8, "conectix");
  PutBigEndian(footer, 8, 2, 4);            // features: the reserved bit, always set
  PutBigEndian(footer, 12, 0x00010000, 4);  // format version 1.0
  PutBigEndian(footer, 16, data_offset, 8);
  footer.replace(28, 4, "win ");            // creator application: a size by bytes, not CHS
  PutBigEndian(footer, 32, 0x00010000, 4);
  footer.replace(36, 4, "Wi2k");            // creator host
  PutBigEndian(footer, 40, disk_bytes, 8);  // original size
  PutBigEndian(footer, 48, disk_bytes, 8);  // current size
  PutBigEndian(footer, 56, VhdGeometry(disk_bytes / kSector), 4);
  PutBigEndian(footer, 60, disk_type, 4);
  for (int i = 0; i < 16; ++i) footer[68 + static_cast<std::size_t>(i)] = static_cast<char>(0x40 + i);
  PutBigEndian(footer, 64, VhdChecksum(footer, 64), 4);
  return footer;
}

std::string Qcow2Image(std::uint64_t disk_bytes) {
  std::string header(64 * 1024, '\0');
  header.replace(0, 4, "QFI\xfb");
  PutBigEndian(header, 4, 3, 4);             // version 3
  PutBigEndian(header, 20, 16, 4);           // clusters of 64 KB
  PutBigEndian(header, 24, disk_bytes, 8);   // the disk's size
  PutBigEndian(header, 36, 1, 4);            // one L1 entry
  PutBigEndian(header, 40, 3 * 65536, 8);    // the L1 table
  PutBigEndian(header, 48, 65536, 8);        // the refcount table
  PutBigEndian(header, 56, 1, 4);
  PutBigEndian(header, 96, 4, 4);            // 16-bit refcounts
  PutBigEndian(header, 100, 104, 4);         // the header's length
  return header;
}

std::string DynamicVhdImage(std::uint64_t disk_bytes) {
  const std::uint64_t block = 2 << 20;
  const std::uint64_t blocks = (disk_bytes + block - 1) / block;
  std::string footer = VhdFooter(disk_bytes, 3, 512);
  std::string header(1024, '\0');
  header.replace(0, 8, "cxsparse");
  PutBigEndian(header, 8, ~std::uint64_t{0}, 8);  // data offset: unused
  PutBigEndian(header, 16, 1536, 8);               // the block table
  PutBigEndian(header, 24, 0x00010000, 4);
  PutBigEndian(header, 28, blocks, 4);
  PutBigEndian(header, 32, block, 4);
  PutBigEndian(header, 36, VhdChecksum(header, 36), 4);
  // No block allocated yet: every entry all ones, to a whole sector.
  std::string table((blocks * 4 + 511) / 512 * 512, '\xff');
  return footer + header + table + footer;
}

void MakeGptDisk(const fs::path& file, int megabytes) {
  const std::uint64_t sectors = std::uint64_t{static_cast<unsigned>(megabytes)} << 11;
  MakeSparse(file, sectors * kSector);
  const std::uint64_t size = sectors - 4096;  // room for the table's copy at the end
  MustRun("sfdisk", {"-q", file.string()},
          "label: gpt\nstart=2048, size=" + std::to_string(size) +
              ", type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n");
  MustRun("mkfs.fat", {"--offset", "2048", "-h", "2048", "-F", "16", file.string(),
                       std::to_string(size / 2)});
}

std::string KeptAttributes(const std::string& old) {
  std::string kept = "A";
  for (char letter : old) {
    if (letter == 'H' || letter == 'S') kept += letter;
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}
