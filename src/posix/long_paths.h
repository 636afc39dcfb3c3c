#ifndef STARTWRIGHT_POSIX_LONG_PATHS_H_
#define STARTWRIGHT_POSIX_LONG_PATHS_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace posix {

// File operations on host paths of any length. The kernel takes at most
// PATH_MAX bytes in one path; a longer path is walked a folder at a time,
// and the operation is made relative to the folder that holds its last name.
// Each returns what its system call returns, with errno set on failure.
int OpenAnyLength(const std::string& path, int flags, mode_t mode = 0);
int StatAnyLength(const std::string& path, struct stat* info, bool follow_links);
int RenameAnyLength(const std::string& from, const std::string& to, bool replace);
int UnlinkAnyLength(const std::string& path);

}  // namespace posix

#endif  // STARTWRIGHT_POSIX_LONG_PATHS_H_
