#ifndef STARTWRIGHT_TESTS_E2E_PROGRAM_UNDER_TEST_H_
#define STARTWRIGHT_TESTS_E2E_PROGRAM_UNDER_TEST_H_

#include <string>
#include <vector>

#include "program_process.h"

// Which build of the program the end-to-end tests run. By default it is this
// build's own. STARTWRIGHT_TEST_PLATFORM=windows or dos, with
// STARTWRIGHT_TEST_PROGRAM=FILE, runs that platform's build instead, through
// its runner (Wine, or scripts/dosbox-run), with the same options; for dos
// the program defaults to the runner's, build-dos/STARTWR.COM.
enum class Platform { kPosix, kWindows, kDos };
Platform TestedPlatform();
const char* PlatformName(Platform platform);

// A host path as the program under test is given it, and shows it.
std::string AsProgramSeesIt(const std::string& path);

// The Wine loader that runs a 64-bit program in its own process: where the
// 32-bit loader is installed too, `wine` starts a 64-bit program as another
// process, which a signal sent to `wine` never reaches.
std::string WineLoader();

// Windows text on standard error: each line must end in CR LF. Gives the
// lines with LF alone, as the tests expect them of every build; a line that
// ended in LF alone is shown as such, so that no expectation matches it.
std::string WindowsErrorLines(const std::string& err);

// Runs the program under test with the host program's options.
ProcessResult RunProgram(const std::vector<std::string>& arguments, const std::string& input,
                         const ProcessLimits& limits = {});

// Skips the test where the platform under test cannot reproduce the case.
#define SKIP_ON(platform, why)                                                    \
  do {                                                                           \
    if (TestedPlatform() == (platform)) GTEST_SKIP() << PlatformName(platform) << ": " << (why); \
  } while (0)

#endif  // STARTWRIGHT_TESTS_E2E_PROGRAM_UNDER_TEST_H_
