/*
 * Compares the text that Decimal and Hex give for chosen numbers with the exact characters
 * expected.
 */
#include "textio/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace textio {
namespace {

TEST(NumberTextTest, WritesEveryDigitOfSmallAndLargeNumbers) {
  // Zero still gives one digit; 4294967296 is one past the largest 32-bit value, and the last is
  // the largest 64-bit one.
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

TEST(NumberTextTest, WritesEightHexDigits) {
  EXPECT_EQ(Hex(0), "00000000");
  EXPECT_EQ(Hex(0xDEADBEEF), "DEADBEEF");
  EXPECT_EQ(Hex(0x811C9DC5), "811C9DC5");
}

}  // namespace
}  // namespace textio
