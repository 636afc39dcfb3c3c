#ifndef STARTWRIGHT_HOST_HOST_PLATFORM_H_
#define STARTWRIGHT_HOST_HOST_PLATFORM_H_

#include <string>
#include <vector>

namespace host {

// What each host platform provides to the host code they share.

// True when `path` names a folder (links followed).
bool IsFolder(const std::string& path);

// True when both paths name one and the same existing folder.
bool SameFolder(const std::string& a, const std::string& b);

// The names of the entries of `folder` ("." and ".." left out), in the
// order the host lists them; as many as could be read.
std::vector<std::string> FolderEntries(const std::string& folder);

// The path of the entry `name` in `folder`, with the host's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// The full path of the running program's file, or empty where it cannot be
// told; `argv0` is what the program was started as.
std::string RunningProgramPath(const char* argv0);

}  // namespace host

#endif  // STARTWRIGHT_HOST_HOST_PLATFORM_H_
