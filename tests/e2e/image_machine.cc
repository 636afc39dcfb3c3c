#include "image_machine.h"

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = STARTWRIGHT_SOURCE_DIR;

// Reports name host files in parentheses, which differ between a folder
// and an image: each parenthesised part is left out.
std::string WithoutHostPaths(const std::string& err) {
  static const std::regex host_path(R"( \([^)]*\))");
  return std::regex_replace(err, host_path, " (...)");
}

}  // namespace

ImageLayout MachineDisk() { return ImageLayout::HardDisk(16, 0x04, 63, 16); }

ImageMachine::ImageMachine(const ImageLayout& floppy, const ImageLayout& disk,
                           const std::string& example)
    : disk_(dir_.path() / "c.img", disk), floppy_(dir_.path() / "a.img", floppy) {
  fs::copy(kSource / "examples" / example, dir_.Folder("c"));
  fs::copy(kSource / "data", dir_.Folder("data"));
  dir_.Folder("a");
  for (const auto& entry : fs::directory_iterator(dir_.path() / "c")) {
    disk_.Put(entry.path().filename().string(), ReadWholeFile(entry.path()));
  }
}

void ImageMachine::Put(const std::string& name, const std::string& contents,
                       const std::string& attributes) const {
  floppy_.Put(name, contents, attributes);
  dir_.Write("a/" + name, contents);
  if (attributes.find("+r") != std::string::npos) {
    fs::permissions(dir_.path() / "a" / name,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
}

void ImageMachine::PutOnMachine(const std::string& name, const std::string& contents) const {
  disk_.Put(name, contents);
  dir_.Write("c/" + name, contents);
}

void ImageMachine::PutSystemFile() const { Put("IO.SYS", "system\r\n", "+s +h"); }

void ImageMachine::PutOldFloppy() const {
  PutSystemFile();
  Put("AUTOEXEC.BAT", "old start-up file\r\n");
  Put("CONFIG.SYS", "old system file\r\n");
  Put("GAMES.TXT", "mine\r\n");
}

std::vector<std::string> ImageMachine::ImageArguments() const {
  return {"--drive", "c=" + disk_.path().string(), "--drive", "a=" + floppy_.path().string(),
          "--data", Path("data")};
}

std::vector<std::string> ImageMachine::FolderArguments() const {
  return {"--drive", "c=" + Path("c"), "--drive", "a=" + Path("a"), "--data", Path("data")};
}

Outcome ImageMachine::RunOnImages(const std::string& input, const ProcessLimits& limits) const {
  ProcessResult result = RunProgram(ImageArguments(), input, limits);
  return {result.status, result.signal, result.out, result.err, floppy_.Files()};
}

Outcome ImageMachine::RunOnFolders(const std::string& input) const {
  ProcessResult result = RunProgram(FolderArguments(), input);
  return {result.status, result.signal, result.out, result.err, ReadFloppyFolder(Path("a"))};
}

Outcome ExpectSameAsOnFolders(const ImageMachine& machine, const std::string& input) {
  const Kept before(machine.floppy());
  Outcome folders = machine.RunOnFolders(input);
  Outcome images = machine.RunOnImages(input);
  if (images.status != folders.status) {
    ADD_FAILURE() << "exit status " << images.status << " on images, " << folders.status
                  << " on folders; on images: " << images.err;
    return images;
  }
  EXPECT_EQ(images.out, folders.out);
  EXPECT_EQ(WithoutHostPaths(images.err), WithoutHostPaths(folders.err));
  EXPECT_EQ(images.floppy, folders.floppy);
  if (images.status == 0) {
    ExpectCleanWithBootFiles(machine.floppy(), before.files);
  } else {
    ExpectKept(machine.floppy(), before);
  }
  return images;
}

Kept::Kept(const DiskImage& image)
    : files(image.Files()), shown(image.Shown()), free_bytes(image.FreeBytes()) {}

void ExpectKept(const DiskImage& image, const Kept& before) {
  Kept after(image);
  EXPECT_EQ(after.files, before.files);
  EXPECT_EQ(after.shown, before.shown);
  EXPECT_EQ(after.free_bytes, before.free_bytes);
  EXPECT_EQ(image.Problems(), "");
}

void ExpectCleanWithBootFiles(const DiskImage& image, const Floppy& before) {
  EXPECT_EQ(image.Problems(), "");
  std::vector<std::string> names = NamesOn(before);
  names.insert(names.end(), {"AUTOEXEC.BAT", "CONFIG.SYS"});
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  EXPECT_EQ(NamesOn(image.Files()), names);
}

std::string WorseThanACrashLeaves(const std::string& fsck_output) {
  static const std::regex harmless(
      "|fsck\\.fat .*"
      "|FATs differ but appear to be intact\\."
      "|  Using first FAT\\."
      "|Reclaimed \\d+ unused clusters? \\(\\d+ bytes\\)( in \\d+ chains?)?\\."
      "|Free cluster summary (wrong|uninitialized) .*"
      "|  Auto-correcting\\."
      "|Leaving filesystem unchanged\\."
      "|\\S+: \\d+ files, \\d+/\\d+ clusters");
  std::string worse;
  std::stringstream lines(fsck_output);
  for (std::string line; std::getline(lines, line);) {
    if (!std::regex_match(line, harmless)) worse += line + "\n";
  }
  return worse;
}

std::string WhyCannotTrace() {
  if (TestedPlatform() != Platform::kPosix) {
    return std::string(PlatformName(TestedPlatform())) + ": strace runs POSIX programs only";
  }
  if (FindTool("strace").empty()) return "strace is not installed";
  ProcessResult probe = RunTraced({"-o", "/dev/null"}, {"--version"}, "");
  if (probe.status != 0) return "strace cannot trace a program here: " + probe.err;
  return "";
}

ProcessResult RunTraced(const std::vector<std::string>& strace_options,
                        const std::vector<std::string>& arguments, const std::string& input) {
  const char* chosen = std::getenv("STARTWRIGHT_TEST_PROGRAM");
  std::vector<std::string> command = strace_options;
#ifdef STARTWRIGHT_SANITIZED
  // LeakSanitizer cannot run under a tracer; the sanitizers' other checks can.
  const char* asan = std::getenv("ASAN_OPTIONS");
  command.insert(command.end(),
                 {"-E", std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"});
#endif
  command.push_back(chosen ? chosen : STARTWRIGHT_BINARY);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProcess(FindTool("strace"), command, input);
}

std::string CallCounts::OnlyToImage(const std::vector<std::string>& names) const {
  std::string chosen;
  for (const std::string& name : names) {
    auto found = to_image.find(name);
    if (found == to_image.end() || found->second != in_all.at(name)) continue;
    if (chosen.empty() || found->second > to_image.at(chosen)) chosen = name;
  }
  return chosen;
}

CallCounts ImageCalls(const std::vector<std::string>& arguments, const std::string& input,
                      const std::string& image) {
  ScopedTempDir dir;
  const std::string log = (dir.path() / "calls").string();
  ProcessResult result = RunTraced(
      {"-f", "-qq", "-y", "-o", log, "-e",
       "trace=write,pwrite64,pwritev,pwritev2,fsync,fdatasync,sync_file_range,msync,ftruncate"},
      arguments, input);
  EXPECT_EQ(result.status, 0) << "the traced run failed: " << result.err;
  // "1234 pwrite64(5</tmp/startwright-1/a.img>, ..." with -f.
  static const std::regex call(R"(^(?:\d+ +)?(\w+)\(\d+<([^>]*)>)");
  const std::string target = fs::canonical(image).string();
  CallCounts calls;
  std::stringstream lines(ReadWholeFile(log));
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, call)) continue;
    ++calls.in_all[match[1]];
    if (match[2] == target) ++calls.to_image[match[1]];
  }
  return calls;
}

std::vector<std::string> CallsMade(const std::vector<std::string>& names,
                                   const std::vector<std::string>& arguments,
                                   const std::string& input,
                                   const std::vector<std::string>& strace_options) {
  ScopedTempDir dir;
  const std::string log = (dir.path() / "calls").string();
  std::string traced = "trace=";
  for (const std::string& name : names) traced += (traced.back() == '=' ? "" : ",") + name;
  std::vector<std::string> options = {"-f", "-qq", "-s", "1024", "-o", log, "-e", traced};
  options.insert(options.end(), strace_options.begin(), strace_options.end());
  ProcessResult result = RunTraced(options, arguments, input);
  EXPECT_EQ(result.status, 0) << "the traced run failed: " << result.err;
  // "1234 write(7, ..." with -f: the process id goes.
  static const std::regex pid(R"(^\d+ +)");
  std::vector<std::string> calls;
  std::stringstream lines(ReadWholeFile(log));
  for (std::string line; std::getline(lines, line);) {
    line = std::regex_replace(line, pid, "");
    for (const std::string& name : names) {
      if (line.starts_with(name + "(")) calls.push_back(line);
    }
  }
  return calls;
}

void ImageTest::SetUp() {
  SKIP_ON(Platform::kDos, "the DOS runner mounts only floppies; the DOS image tests check those");
  SKIP_UNLESS_MADE(MachineDisk());
}
