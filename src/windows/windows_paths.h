#ifndef STARTWRIGHT_WINDOWS_WINDOWS_PATHS_H_
#define STARTWRIGHT_WINDOWS_WINDOWS_PATHS_H_

#include <cstdint>
#include <string>

namespace windows {

// Paths as text, in UTF-8, with Windows' rules: '\\' and '/' both separate
// names, and "C:" alone is the current folder of drive C.

// The path of `name` in `folder`.
std::string JoinPath(const std::string& folder, const std::string& name);

// The folder that holds the last name of `path`; a root is its own folder.
std::string FolderOf(const std::string& path);

// `path` as a folder that names are put after: as it is given, unless the
// file calls would take it for another folder then. They trim the spaces
// and dots that end the last name of a path, so "C:\floppy " opens as
// C:\floppy, while "C:\floppy \x" is x in a folder "floppy ": such a path
// is given as GetFullPathName resolves it.
std::string ResolvePath(const std::string& path);

// Whether the last name of `path` is one Windows keeps for a device in
// every folder: CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 (also with
// the superscript digits 1 to 3), CONIN$ and CONOUT$, in any case, with any
// extension, and with the spaces and dots Windows trims after it.
bool NamesDevice(const std::string& path);

// The form of the UTF-8 `path` to hand to the Windows file calls: UTF-16,
// and, once it is too long for the old limit of 260 characters, made
// absolute in the "\\?\" form that has no limit. A shorter path is left as
// it is, so that relative paths, '/' and device names mean what they always
// meant.
std::wstring ApiPath(const std::string& path);

// What tells one file or folder from every other one on the machine.
struct FileIdentity {
  std::uint32_t volume_serial = 0;
  std::uint64_t file_index = 0;
  bool folder = false;
};

// Finds the identity of what `path` names, links followed; false when
// nothing can be opened there.
bool IdentifyFile(const std::string& path, FileIdentity& identity);

}  // namespace windows

#endif  // STARTWRIGHT_WINDOWS_WINDOWS_PATHS_H_
