#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/host_system.h"
#include "host/launch.h"
#include "windows/windows_text.h"

namespace {

// A standard handle missing at the start is held on the null device, opened
// for reading only: reads of it end at once, and writes to it fail as they
// would with no handle, so that help that cannot be shown is told. The C
// library's streams pass every byte as it is: its text mode would double
// CR LF and stop reading at Ctrl-Z.
void HoldStandardHandles() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    HANDLE null_device = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (null_device != INVALID_HANDLE_VALUE) ::SetStdHandle(which, null_device);
  }
  for (std::FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // An empty floppy drive fails the open instead of stopping for a dialog.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HoldStandardHandles();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(windows::Utf8(argv[i]));
  host::HostSystem& system = host::DefaultSystem();
  return host::Launch(arguments, nullptr, system);
}
