// The line a host build writes before the first question where a file the
// run needs is missing, on folders and on an image: it comes before the
// first question, and the run's console and status are what they were.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "disk_images.h"
#include "expected_console.h"
#include "image_machine.h"
#include "program_under_test.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;

// What the program has written on standard error when it shows the first
// question, waiting for its answer, with LF line ends as RunProgram gives
// them; the program is then stopped.
std::string ErrorAtFirstQuestion(const std::vector<std::string>& arguments) {
  std::string err_then = "<the first question never came>";
  ProcessLimits limits;
  limits.signal_number = SIGKILL;
  limits.signal_when = [&](const ProcessResult& so_far) {
    if (so_far.out.find("(y/n)? ") == std::string::npos) return false;
    err_then = so_far.err;
    return true;
  };
  RunProgram(arguments, "", limits);
  return TestedPlatform() == Platform::kWindows ? WindowsErrorLines(err_then) : err_then;
}

std::string StopLine(const std::string& path, const std::string& host_path) {
  return "startwright: " + path + " (" + AsProgramSeesIt(host_path) +
         ") is missing: the run will stop there\n";
}

struct Case {
  const char* removed;  // under the machine's folder
  std::vector<std::string> options;
  std::string dos_path;
  std::string host_path;  // under the machine's folder, as the program spells it
  std::string out;        // after the questions
};

TEST(RunForecast, AMissingFileIsToldBeforeTheFirstQuestion) {
  SKIP_ON(Platform::kDos, "the DOS build has no standard error and asks at once");
  const Case cases[] = {
      {"c/AUTOEXEC.BAT", {"--cd-rom=no", "--game=1"}, "c:\\autoexec.bat", "c/autoexec.bat",
       expected::kWritingStartup + expected::OpenError("c:\\autoexec.bat")},
      {"data/boot.dat", {"--cd-rom=no", "--game=1"}, "boot.dat", "data/boot.dat",
       expected::kWritingStartup + expected::OpenError("boot.dat")},
      {"data/remove.lst", {"--cd-rom=yes", "--game=1"}, "remove.lst", "data/remove.lst",
       expected::kWritingStartup + expected::OpenError("remove.lst")},
      {"data/remove2.lst", {"--cd-rom=yes", "--game=9"}, "remove2.lst", "data/remove2.lst",
       expected::kWritingBoth + expected::OpenError("remove2.lst")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    Machine machine;
    fs::remove(machine.Path(c.removed));
    std::vector<std::string> arguments = machine.Arguments();
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const std::string line = StopLine(c.dos_path, machine.Path(c.host_path));
    EXPECT_EQ(ErrorAtFirstQuestion(arguments), line);
    const ProcessResult result = RunProgram(arguments, "n\n");
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, expected::kQuestions + c.out);
    EXPECT_EQ(result.err.rfind(line, 0), 0u) << result.err;
  }
}

// Where no option fixes the CD-ROM answer, the start-up file's removal list
// is not looked at: nothing is told, and the run stops as it did.
TEST(RunForecast, ARemovalListTheAnswersMayNotChooseIsNotTold) {
  SKIP_ON(Platform::kDos, "the DOS build has no standard error");
  Machine machine;
  fs::remove(machine.Path("data/remove.lst"));
  EXPECT_EQ(ErrorAtFirstQuestion(machine.Arguments()), "");
  const ProcessResult result = machine.Run("n\nn\n1\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
}

// On an image drive C, the file is shown inside the image as the program's
// other lines show it.
TEST(RunForecast, AMissingFileOnAnImageIsToldAsInsideTheImage) {
  SKIP_ON(Platform::kDos, "the DOS build has no standard error");
  if (!WhyCannotMake(MachineDisk()).empty()) GTEST_SKIP() << WhyCannotMake(MachineDisk());
  Machine machine;
  const DiskImage disk(machine.Path("c.img"), MachineDisk());
  disk.Put("CONFIG.SYS", "FILES=30\r\n");
  const std::vector<std::string> arguments = {"--drive", "c=" + disk.path().string(), "--drive",
                                              "a=" + machine.Path("a"), "--data",
                                              machine.Path("data")};
  const std::string line = "startwright: c:\\autoexec.bat (" +
                           AsProgramSeesIt(disk.path().string()) +
                           "::autoexec.bat) is missing: the run will stop there\n";
  EXPECT_EQ(ErrorAtFirstQuestion(arguments), line);
  const ProcessResult result = RunProgram(arguments, "n\nn\n1\n");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out,
            expected::kQuestions + expected::kWritingStartup + expected::OpenError("c:\\autoexec.bat"));
  EXPECT_EQ(result.err.rfind(line, 0), 0u) << result.err;
}

}  // namespace
