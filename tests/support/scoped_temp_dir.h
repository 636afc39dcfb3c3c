#ifndef STARTWRIGHT_TESTS_SUPPORT_SCOPED_TEMP_DIR_H_
#define STARTWRIGHT_TESTS_SUPPORT_SCOPED_TEMP_DIR_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class ScopedTempDir {
 public:
  ScopedTempDir() {
#ifdef _WIN32
    // No mkdtemp on Windows: random names are tried until one is new.
    std::random_device random;
    for (int tries = 0; path_.empty(); ++tries) {
      std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / ("startwright-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) path_ = candidate;
      if (path_.empty() && tries == 100) throw std::runtime_error("no new temporary folder");
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "startwright-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
  }
  ~ScopedTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Makes `relative` (and its folders) hold exactly `contents`.
  std::filesystem::path Write(const std::string& relative, const std::string& contents) const {
    std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << contents;
    return file;
  }

  std::filesystem::path Folder(const std::string& relative) const {
    std::filesystem::create_directories(path_ / relative);
    return path_ / relative;
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "<none>";
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

#endif  // STARTWRIGHT_TESTS_SUPPORT_SCOPED_TEMP_DIR_H_
