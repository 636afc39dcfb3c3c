#include "fatfs/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace fatfs {
namespace {

TEST(NumberTextTest, WritesEveryDigitOfSmallAndLargeNumbers) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {65536, "65536"},
      {1474048, "1474048"},
      {4294967296ull, "4294967296"},
      {18446744073709551615ull, "18446744073709551615"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(Decimal(number), text);
}

}  // namespace
}  // namespace fatfs
