#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/host_platform.h"
#include "posix/long_paths.h"

namespace host {

bool IsFolder(const std::string& path) {
  struct stat info;
  return posix::StatAnyLength(path, &info, true) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat info;
  return posix::StatAnyLength(path, &info, true) == 0;
}

bool SameFolder(const std::string& a, const std::string& b) {
  struct stat first, second;
  return posix::StatAnyLength(a, &first, true) == 0 && posix::StatAnyLength(b, &second, true) == 0 &&
         S_ISDIR(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::optional<std::vector<std::string>> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  int fd = posix::OpenAnyLength(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
  if (listing == nullptr) {
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  while (const dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(listing);
  return names;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string RunningProgramPath(const char* argv0) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self.string();
  if (argv0 == nullptr || std::string_view(argv0).find('/') == std::string_view::npos) return "";
  std::filesystem::path given = std::filesystem::absolute(argv0, error);
  return error ? "" : given.lexically_normal().string();
}

}  // namespace host
