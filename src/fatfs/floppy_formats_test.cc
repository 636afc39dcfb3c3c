#include "fatfs/floppy_formats.h"

#include <gtest/gtest.h>

#include <map>

#include "fatfs/boot_sector.h"

namespace fatfs {
namespace {

TEST(FloppyFormatsTest, EveryFormatIsAWholeFat12VolumeOfItsSize) {
  // Data clusters as DOS reports them free on a freshly formatted floppy.
  const std::map<std::uint32_t, std::uint32_t> clusters = {{160, 313},   {180, 351},  {320, 315},
                                                           {360, 354},   {720, 713},  {1200, 2371},
                                                           {1440, 2847}, {1680, 838}, {2880, 2863}};
  ASSERT_EQ(StandardFloppyFormats().size(), clusters.size());
  for (const FloppyFormat& format : StandardFloppyFormats()) {
    SCOPED_TRACE(format.name);
    EXPECT_EQ(format.image_bytes(), std::uint64_t{format.kilobytes} * 1024);
    VolumeLayout layout = FloppyLayout(format);
    EXPECT_EQ(SizeClusters(layout, false), "");
    EXPECT_EQ(layout.type, FatType::kFat12);
    EXPECT_EQ(layout.cluster_count, clusters.at(format.kilobytes));
    EXPECT_EQ(layout.media, format.media);
  }
}

TEST(FloppyFormatsTest, FindsAFormatBySizeAndMediaByte) {
  for (const FloppyFormat& format : StandardFloppyFormats()) {
    SCOPED_TRACE(format.name);
    FloppyFind find = FindFloppyFormat(StandardFloppyFormats(), format.image_bytes(), format.media);
    EXPECT_EQ(find.match, FloppyMatch::kOne);
    EXPECT_EQ(find.format, &format);
    EXPECT_EQ(
        FindFloppyFormat(StandardFloppyFormats(), format.image_bytes() + 512, format.media).match,
        FloppyMatch::kNone);
    EXPECT_EQ(FindFloppyFormat(StandardFloppyFormats(), format.image_bytes(), 0xF8).match,
              FloppyMatch::kNone);
  }
}

TEST(FloppyFormatsTest, APairThatFitsTwoFormatsFitsNone) {
  const FloppyFormat formats[] = {
      {"one", 720, 80, 2, 9, 0xF9, 2, 112, 3},
      {"other", 720, 40, 2, 18, 0xF9, 1, 224, 5},
  };
  FloppyFind find = FindFloppyFormat(formats, 737280, 0xF9);
  EXPECT_EQ(find.match, FloppyMatch::kSeveral);
  EXPECT_EQ(find.format, nullptr);
}

}  // namespace
}  // namespace fatfs
