#include "windows/windows_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "windows/test_child.h"
#include "windows/windows_system.h"
#include "windows/windows_text.h"

namespace windows {
namespace {

// The test program, started again with this argument, is a child that
// tells its mark on standard output, as the fields of a line separated by
// tabs, and ends once its standard input ends.
constexpr std::wstring_view kTellMark = L"--tell-process-mark";

// The child does its part before any test starts, and ends there.
[[maybe_unused]] const bool kIsChild = [] {
  if (!std::wstring_view(::GetCommandLineW()).ends_with(kTellMark)) return false;
  host::ProcessMark mark = WindowsSystem().ThisProcess();
  std::string line = mark.platform + "\t" + mark.host + "\t" + mark.boot + "\t" +
                     std::to_string(mark.pid) + "\t" + mark.start + "\n";
  TellAndHoldUntilInputEnds(line);
}();

// That child, held by the test: it runs until its input is closed.
class MarkTellingChild {
 public:
  MarkTellingChild() = default;
  ~MarkTellingChild() {
    if (process_ != nullptr) End(1);  // a no-op once it has ended
    Close(process_);
    Close(input_);
    Close(output_);
  }
  MarkTellingChild(const MarkTellingChild&) = delete;
  MarkTellingChild& operator=(const MarkTellingChild&) = delete;

  // Starts it and reads its mark; false when either fails.
  bool Start() {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE child_input = nullptr, child_output = nullptr;
    if (!::CreatePipe(&child_input, &input_, &inherited, 0)) return false;
    if (!::CreatePipe(&output_, &child_output, &inherited, 0)) return false;
    ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input;
    startup.hStdOutput = child_output;
    std::wstring command =
        L"\"" + Wide(WindowsSystem().RunningProgramPath(nullptr)) + L"\" " + std::wstring(kTellMark);
    PROCESS_INFORMATION started = {};
    bool created = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    nullptr, &startup, &started);
    Close(child_input);
    Close(child_output);  // so that the reads below end when the child does
    if (!created) return false;
    ::CloseHandle(started.hThread);
    process_ = started.hProcess;
    return ReadMark();
  }

  // Ends it: by closing its input, or else with `status` at once. Its
  // process stays open, so that no other process takes its id meanwhile.
  void End(DWORD status) {
    if (status == 0) {
      Close(input_);
    } else {
      ::TerminateProcess(process_, status);
    }
    ::WaitForSingleObject(process_, INFINITE);
  }

  const host::ProcessMark& mark() const { return mark_; }
  HANDLE process() const { return process_; }

 private:
  static void Close(HANDLE& handle) {
    if (handle != nullptr) ::CloseHandle(handle);
    handle = nullptr;
  }

  bool ReadMark() {
    std::string line;
    char byte;
    DWORD count = 0;
    while (::ReadFile(output_, &byte, 1, &count, nullptr) && count > 0 && byte != '\n') {
      line += byte;
    }
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
      std::size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (fields.size() != 5) return false;
    mark_ = {fields[0], fields[1], fields[2], std::stoull(fields[3]), fields[4]};
    return true;
  }

  HANDLE process_ = nullptr;
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  host::ProcessMark mark_;
};

bool SameMark(const host::ProcessMark& a, const host::ProcessMark& b) {
  return a.platform == b.platform && a.host == b.host && a.boot == b.boot && a.pid == b.pid &&
         a.start == b.start;
}

TEST(WindowsProcess, AProcessIsMarkedByItsComputerItsIdAndWhenItStarted) {
  WindowsSystem system;
  const host::ProcessMark mark = system.ThisProcess();
  EXPECT_EQ(mark.platform, "windows");
  EXPECT_FALSE(mark.host.empty());
  EXPECT_EQ(mark.boot, "");
  EXPECT_EQ(mark.pid, ::GetCurrentProcessId());
  ASSERT_FALSE(mark.start.empty());
  EXPECT_EQ(mark.start.find_first_not_of("0123456789"), std::string::npos) << mark.start;
  EXPECT_TRUE(SameMark(system.ThisProcess(), mark));  // the same each time

  // Another process of the computer marks itself alike, with its own id
  // and a later start.
  MarkTellingChild child;
  ASSERT_TRUE(child.Start());
  EXPECT_EQ(child.mark().platform, mark.platform);
  EXPECT_EQ(child.mark().host, mark.host);
  EXPECT_EQ(child.mark().boot, mark.boot);
  EXPECT_EQ(child.mark().pid, ::GetProcessId(child.process()));
  ASSERT_FALSE(child.mark().start.empty());
  EXPECT_GT(std::stoull(child.mark().start), std::stoull(mark.start));
}

TEST(WindowsProcess, AProcessStillRunsUntilItHasEnded) {
  WindowsSystem system;
  const host::ProcessMark self = system.ThisProcess();
  MarkTellingChild child, ended_as_active;
  ASSERT_TRUE(child.Start());
  ASSERT_TRUE(ended_as_active.Start());
  auto changed = [](host::ProcessMark mark, auto change) {
    change(mark);
    return mark;
  };
  struct Case {
    const char* name;
    host::ProcessMark mark;
    bool runs;
  } while_running[] = {
      {"this process", self, true},
      {"the child", child.mark(), true},
      {"this id, a start a tick later",
       changed(self, [](auto& m) { m.start = std::to_string(std::stoull(m.start) + 1); }), false},
      {"this id, no start", changed(self, [](auto& m) { m.start.clear(); }), false},
      {"this id and start, past 32 bits", changed(self, [](auto& m) { m.pid += 1ull << 32; }),
       false},
  };
  for (const Case& c : while_running) EXPECT_EQ(system.StillRuns(c.mark), c.runs) << c.name;

  child.End(0);
  ended_as_active.End(STILL_ACTIVE);  // the status Windows gives a process that runs
  for (const MarkTellingChild* ended : {&child, &ended_as_active}) {
    EXPECT_FALSE(system.StillRuns(ended->mark())) << ended->mark().pid;
  }
}

TEST(WindowsProcess, TheListOfAllProcessesTellsWhenEachStarted) {
  // What tells a process that this one may not open.
  MarkTellingChild child;
  ASSERT_TRUE(child.Start());
  std::optional<std::map<std::uint32_t, std::string>> listed = ListedProcessStarts();
  ASSERT_TRUE(listed);
  const host::ProcessMark self = WindowsSystem().ThisProcess();
  for (const host::ProcessMark& mark : {self, child.mark()}) {
    auto found = listed->find(static_cast<std::uint32_t>(mark.pid));
    ASSERT_NE(found, listed->end()) << mark.pid;
    EXPECT_EQ(found->second, mark.start) << mark.pid;
  }
}

}  // namespace
}  // namespace windows
