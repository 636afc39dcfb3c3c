#ifndef STARTWRIGHT_TESTS_SUPPORT_SCOPED_TEMP_DIR_H_
#define STARTWRIGHT_TESTS_SUPPORT_SCOPED_TEMP_DIR_H_

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class ScopedTempDir {
 public:
  ScopedTempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = std::filesystem::temp_directory_path() /
              ("startwright-" + std::to_string(random() % 1000000000000ull));
      if (std::filesystem::create_directory(path_)) return;
    }
    throw std::runtime_error("no fresh temporary folder");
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

// The file of `folder` whose name is `name` without regard to case, as DOS
// and the program see it; "<none>" when there is none.
inline std::string ReadFileAnyCase(const std::filesystem::path& folder, const std::string& name) {
  auto upper = [](std::string text) {
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
  };
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (upper(entry.path().filename().string()) == upper(name)) return ReadWholeFile(entry.path());
  }
  return "<none>";
}

#endif  // STARTWRIGHT_TESTS_SUPPORT_SCOPED_TEMP_DIR_H_
