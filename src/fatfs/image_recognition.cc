// TEMPORARY stand-in until the recognition branch lands (not committed).
#include "fatfs/image_recognition.h"
#include "fatfs/dir_entry.h"
#include <vector>
namespace fatfs {
Recognition RecognizeImage(BlockFile& file, const std::string&) {
  Recognition r;
  std::vector<char> s(512);
  if (!file.ReadAt(0, s.data(), 512)) { r.what = "x"; return r; }
  VolumeLayout& l = r.layout;
  l.bytes_per_sector = Get16(&s[11]);
  l.sectors_per_cluster = static_cast<unsigned char>(s[13]);
  l.reserved_sectors = Get16(&s[14]);
  l.fat_count = static_cast<unsigned char>(s[16]);
  l.root_entries = Get16(&s[17]);
  l.total_sectors = Get16(&s[19]) ? Get16(&s[19]) : Get32(&s[32]);
  l.media = static_cast<unsigned char>(s[21]);
  l.sectors_per_fat = Get16(&s[22]) ? Get16(&s[22]) : Get32(&s[36]);
  if (l.bytes_per_sector == 0 || l.sectors_per_cluster == 0) { r.what = "not a disk image startwright knows"; r.advice = "make one with mformat"; return r; }
  l.cluster_count = static_cast<std::uint32_t>((l.total_sectors - l.first_data_sector()) / l.sectors_per_cluster);
  l.type = l.cluster_count < 4085 ? FatType::kFat12 : l.cluster_count < 65525 ? FatType::kFat16 : FatType::kFat32;
  if (l.type == FatType::kFat32) { l.root_cluster = Get32(&s[44]); l.fsinfo_sector = Get16(&s[48]); }
  r.found = true;
  return r;
}
}
