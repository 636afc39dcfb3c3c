#include "windows/windows_process.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <vector>

#include "windows/windows_text.h"

namespace windows {

namespace {

// What the list of all processes answers when it outgrew the room given.
constexpr NTSTATUS kListOutgrewRoom = static_cast<NTSTATUS>(0xC0000004L);

std::string Ticks(const FILETIME& time) {
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  return std::to_string(ticks.QuadPart);
}

// When `process` was created; nothing when Windows does not tell.
std::optional<std::string> StartOf(HANDLE process) {
  FILETIME created, exited, in_kernel, in_user;
  if (!::GetProcessTimes(process, &created, &exited, &in_kernel, &in_user)) return std::nullopt;
  return Ticks(created);
}

std::string ComputerName(COMPUTER_NAME_FORMAT format) {
  DWORD size = 0;
  ::GetComputerNameExW(format, nullptr, &size);  // asks how much room the name takes
  if (size == 0) return "";
  std::wstring name(size, L'\0');
  if (!::GetComputerNameExW(format, name.data(), &size)) return "";
  name.resize(size);
  return Utf8(name);
}

// The list of all processes, which any process may read, unlike most of
// the processes it lists.
std::optional<std::vector<unsigned char>> ProcessList() {
  ULONG room = 64 * 1024;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::vector<unsigned char> list(room);
    ULONG needed = 0;
    NTSTATUS status = ::NtQuerySystemInformation(SystemProcessInformation, list.data(), room,
                                                 &needed);
    if (status >= 0) return list;
    if (status != kListOutgrewRoom) return std::nullopt;
    room = std::max(room * 2, needed + 16 * 1024);  // processes may start meanwhile
  }
  return std::nullopt;
}

// For a process that Windows does not let this one open.
bool ListedAsRunning(DWORD pid, const std::string& start) {
  std::optional<std::map<std::uint32_t, std::string>> listed = ListedProcessStarts();
  if (!listed) return true;  // nothing tells
  auto found = listed->find(pid);
  return found != listed->end() && found->second == start;
}

}  // namespace

host::ProcessMark ThisProcessMark() {
  host::ProcessMark mark;
  mark.platform = "windows";
  mark.host = ComputerName(ComputerNameDnsHostname);
  if (mark.host.empty()) mark.host = ComputerName(ComputerNameNetBIOS);
  mark.pid = ::GetCurrentProcessId();
  mark.start = StartOf(::GetCurrentProcess()).value_or("");
  return mark;
}

bool ProcessStillRuns(const host::ProcessMark& mark) {
  if (mark.pid > MAXDWORD) return false;  // no Windows process has such an id
  const DWORD pid = static_cast<DWORD>(mark.pid);
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) {
    if (::GetLastError() == ERROR_INVALID_PARAMETER) return false;  // no process has the id
    return ListedAsRunning(pid, mark.start);
  }
  const std::optional<std::string> start = StartOf(process);
  // A process is signalled once it has exited. Its exit code cannot tell:
  // a process may end with the code that stands for "still active".
  const bool exited = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  if (start && *start != mark.start) return false;  // another process has the id now
  return !exited;
}

std::optional<std::map<std::uint32_t, std::string>> ListedProcessStarts() {
  std::optional<std::vector<unsigned char>> list = ProcessList();
  if (!list) return std::nullopt;
  std::map<std::uint32_t, std::string> starts;
  for (std::size_t at = 0;;) {
    const auto& process = *reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(list->data() + at);
    FILETIME created;
    created.dwLowDateTime = process.CreateTime.LowPart;
    created.dwHighDateTime = static_cast<DWORD>(process.CreateTime.HighPart);
    starts[static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(process.UniqueProcessId))] =
        Ticks(created);
    if (process.NextEntryOffset == 0) return starts;
    at += process.NextEntryOffset;
  }
}

}  // namespace windows
