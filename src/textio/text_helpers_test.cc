#include "textio/text_helpers.h"

#include <gtest/gtest.h>

namespace textio {
namespace {

TEST(Contains, IsACaseSensitiveSubstringTest) {
  struct Case {
    const char* text;
    const char* word;
    bool expected;
  } cases[] = {
      {"DEVICE=C:\\DOS\\HIMEM.SYS", "HIMEM", true},
      {"HIMEM", "himem", false},
      {"", "", true},
      {"ABC", "", true},
      {"", "A", false},
      {"AB", "ABC", false},
      {"SET SYSDIR=C:\\SYSTEM", "SYS", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Contains(c.text, c.word), c.expected) << c.text;
}

TEST(ToUpper, ChangesOnlyTheLettersAToZ) {
  std::string text = "device=c:\\dos\\himem.sys /x 09 \x80\xe4\xff []{}`~@";
  ToUpper(text);
  EXPECT_EQ(text, "DEVICE=C:\\DOS\\HIMEM.SYS /X 09 \x80\xe4\xff []{}`~@");
}

}  // namespace
}  // namespace textio
