#include "dos_floppy_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "program_process.h"
#include "scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The tool's path: on the search path, or where Debian keeps fsck.fat.
std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(std::string(path ? path : "") + ":/usr/sbin:/sbin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    fs::path candidate = fs::path(folder) / name;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  ADD_FAILURE() << name << " is not installed (mtools and dosfstools check the floppy images)";
  return "/bin/false";
}

ProcessResult RunTool(const std::string& name, const std::vector<std::string>& arguments) {
  return RunProcess(FindTool(name), arguments, "");
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

FloppyImage::FloppyImage(fs::path file)
    : file_(std::move(file)), scratch_(file_.string() + ".files") {
  fs::create_directories(scratch_);
  Tool("mformat", {"-C", "-f", "1440", "-i", file_.string(), "::"});
}

std::string FloppyImage::Tool(const std::string& name,
                              const std::vector<std::string>& arguments) const {
  ProcessResult result = RunTool(name, arguments);
  EXPECT_EQ(result.status, 0) << name << " failed on " << file_ << ": " << result.err;
  return result.out;
}

void FloppyImage::Put(const std::string& name, const std::string& contents,
                      const std::string& attributes) const {
  fs::path host = scratch_ / "in";
  {
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << contents;
  }
  Tool("mcopy", {"-o", "-i", file_.string(), host.string(), "::/" + name});
  if (attributes.empty()) return;
  std::vector<std::string> arguments = {"-i", file_.string()};
  std::stringstream words(attributes);
  for (std::string word; words >> word;) arguments.push_back(word);
  arguments.push_back("::/" + name);
  Tool("mattrib", arguments);
}

void FloppyImage::MakeFolder(const std::string& name) const {
  Tool("mmd", {"-i", file_.string(), "::/" + name});
}

void FloppyImage::FillUpTo(long clusters, const std::string& name) const {
  long fill = FreeBytes() - clusters * kClusterBytes;
  ASSERT_GE(fill, 0) << "the image has fewer than " << clusters << " free clusters";
  Put(name, std::string(static_cast<std::size_t>(fill), 'F'));
}

void FloppyImage::PutMany(int count) const {
  fs::path folder = scratch_ / "many";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::vector<std::string> arguments = {"-i", file_.string()};
  for (int i = 0; i < count; ++i) {
    std::string name = "F";
    name.append(std::to_string(i)).append(".TXT");
    std::ofstream(folder / name, std::ios::binary) << static_cast<char>('0' + i % 10);
    arguments.push_back((folder / name).string());
  }
  arguments.push_back("::/");
  Tool("mcopy", arguments);
}

Floppy FloppyImage::Files() const {
  Floppy floppy;
  std::stringstream lines(Tool("mdir", {"-a", "-b", "-i", file_.string(), "::/"}));
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("::/")) continue;
    std::string name = line.substr(3);
    if (name.ends_with('/')) {
      floppy[UpperCase(name.substr(0, name.size() - 1))] = "<folder>";
      continue;
    }
    fs::path host = scratch_ / "out";
    fs::remove(host);
    Tool("mcopy", {"-n", "-i", file_.string(), "::/" + name, host.string()});
    floppy[UpperCase(name)] = ReadWholeFile(host);
  }
  return floppy;
}

std::string FloppyImage::Attributes(const std::string& name) const {
  std::string line = Tool("mattrib", {"-i", file_.string(), "::/" + name});
  std::string letters;
  for (char c : line.substr(0, line.find("::/"))) {
    if (c != ' ') letters += c;
  }
  std::sort(letters.begin(), letters.end());
  return letters;
}

long FloppyImage::FreeBytes() const {
  // mdir's last line: "1 457 152 bytes free".
  std::string listing = Tool("mdir", {"-a", "-i", file_.string(), "::/"});
  std::size_t end = listing.rfind(" bytes free");
  std::size_t start = listing.rfind('\n', end);
  std::string digits;
  for (char c : listing.substr(start + 1, end - start - 1)) {
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  }
  EXPECT_FALSE(digits.empty()) << "no free space in mdir's listing: " << listing;
  return digits.empty() ? 0 : std::stol(digits);
}

std::string FloppyImage::Problems() const {
  ProcessResult result = RunTool("fsck.fat", {"-n", file_.string()});
  return result.status == 0 ? "" : result.out + result.err;
}
