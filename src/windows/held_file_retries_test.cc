#include "windows/held_file_retries.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

namespace windows {
namespace {

TEST(HeldFileRetries, OnlyRefusalsOfAHeldFileAreTriedAgain) {
  struct Case {
    unsigned long error;
    bool read_only;
    bool held;
  } cases[] = {
      {ERROR_SHARING_VIOLATION, false, true},  {ERROR_SHARING_VIOLATION, true, true},
      {ERROR_LOCK_VIOLATION, false, true},     {ERROR_ACCESS_DENIED, false, true},
      {ERROR_ACCESS_DENIED, true, false},      {ERROR_FILE_NOT_FOUND, false, false},
      {ERROR_ALREADY_EXISTS, false, false},    {ERROR_FILE_EXISTS, false, false},
      {ERROR_WRITE_PROTECT, false, false},     {ERROR_DISK_FULL, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RefusedWhileHeld(c.error, c.read_only), c.held)
        << "error " << c.error << (c.read_only ? ", read-only" : "");
  }
}

// `refusals` tries refused with `error`, then one that goes through.
std::vector<unsigned long> RefusedThenThrough(int refusals, unsigned long error) {
  std::vector<unsigned long> results(static_cast<std::size_t>(refusals), error);
  results.push_back(0);
  return results;
}

TEST(HeldFileRetries, TriesAgainWithLongerWaitsUntilTheCallGoesThroughOrTheRetriesAreSpent) {
  const std::vector<int> kEveryWait = {25, 50, 75, 100, 125, 150, 175, 200, 225, 250};
  struct Case {
    const char* name;
    std::vector<unsigned long> results;  // of the tries in turn; past the end, the last again
    int interrupted_wait;                // the wait an interrupt ends (1 for the first), or 0
    int tries;
    std::vector<int> waits;
    unsigned long result;
  } cases[] = {
      {"through at once", {0}, 0, 1, {}, 0},
      {"refused for another reason", {ERROR_FILE_NOT_FOUND}, 0, 1, {}, ERROR_FILE_NOT_FOUND},
      {"let go after two waits", {ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, 0}, 0, 3,
       {25, 50}, 0},
      {"held, then refused for another reason", {ERROR_SHARING_VIOLATION, ERROR_ALREADY_EXISTS},
       0, 2, {25}, ERROR_ALREADY_EXISTS},
      {"let go at the last try", RefusedThenThrough(10, ERROR_ACCESS_DENIED), 0, 11, kEveryWait,
       0},
      {"held past the retries", {ERROR_SHARING_VIOLATION}, 0, 11, kEveryWait,
       ERROR_SHARING_VIOLATION},
      {"an interrupt ends the third wait", {ERROR_SHARING_VIOLATION}, 3, 3, {25, 50, 75},
       ERROR_SHARING_VIOLATION},
  };
  for (const Case& c : cases) {
    std::size_t tries = 0;
    std::vector<int> waits;
    const unsigned long result = TryWhileHeld(
        [&] { return c.results[std::min(tries++, c.results.size() - 1)]; },
        [](unsigned long error) { return RefusedWhileHeld(error, false); },
        [&](int milliseconds) {
          waits.push_back(milliseconds);
          return static_cast<int>(waits.size()) != c.interrupted_wait;
        });
    EXPECT_EQ(tries, static_cast<std::size_t>(c.tries)) << c.name;
    EXPECT_EQ(waits, c.waits) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
}

}  // namespace
}  // namespace windows
