#include "host/data_folder.h"

#include <filesystem>

#include "host/host_platform.h"

namespace host {

std::string DefaultDataFolder(const std::string& program_path) {
  if (program_path.empty()) return ".";
  std::filesystem::path folder = std::filesystem::path(program_path).parent_path();
  if (SameFolder(folder.string(), STARTWRIGHT_BUILD_DIR)) return STARTWRIGHT_SOURCE_DATA_DIR;
  return (folder / STARTWRIGHT_DATA_FROM_PROGRAM).lexically_normal().string();
}

}  // namespace host
