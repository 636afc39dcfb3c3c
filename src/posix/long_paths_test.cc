#include "posix/long_paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include "posix/posix_system.h"
#include "scoped_temp_dir.h"

namespace posix {
namespace {

// A folder whose path is far longer than the kernel takes in one call.
std::string DeepFolder(const ScopedTempDir& dir) {
  std::string relative;
  while ((dir.path() / relative).string().size() < 2 * PATH_MAX) {
    relative += std::string(200, 'd') + "/";
  }
  relative.pop_back();
  std::string path = (dir.path() / relative).string();
  // Made a folder at a time, relative to its parent, as no call takes it whole.
  int folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY);
  for (std::size_t at = 0; at < relative.size(); at += 201) {
    std::string name = relative.substr(at, 200);
    EXPECT_EQ(::mkdirat(folder, name.c_str(), 0755), 0);
    int next = ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY);
    ::close(folder);
    folder = next;
  }
  ::close(folder);
  return path;
}

TEST(LongPaths, EveryOperationWorksOnAPathOfAnyLength) {
  ScopedTempDir dir;
  const std::string folder = DeepFolder(dir);
  ASSERT_GT(folder.size(), static_cast<std::size_t>(PATH_MAX));
  PosixSystem system;
  std::optional<host::Identity> identity = system.Identify(folder);
  ASSERT_TRUE(identity && identity->folder);
  std::optional<host::Identity> with_slash = system.Identify(folder + "/");
  ASSERT_TRUE(with_slash);
  std::optional<host::Identity> again = system.Identify(folder + "/../" + std::string(200, 'd'));
  ASSERT_TRUE(again);
  EXPECT_EQ(std::make_pair(again->device, again->index),
            std::make_pair(identity->device, identity->index));

  const std::string file = folder + "/config.sys";
  int fd = OpenAnyLength(file, O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "new", 3), 3);
  ::close(fd);
  EXPECT_EQ(system.ListFolder(folder), std::vector<std::string>{"config.sys"});
  struct stat info;
  ASSERT_EQ(StatAnyLength(file, &info, false), 0);
  EXPECT_EQ(info.st_size, 3);

  EXPECT_EQ(RenameAnyLength(file, folder + "/startwr2.old", false), 0);
  ASSERT_GE(fd = OpenAnyLength(file, O_WRONLY | O_CREAT | O_EXCL, 0644), 0);
  ::close(fd);
  EXPECT_NE(RenameAnyLength(file, folder + "/startwr2.old", false), 0);  // never replaces
  EXPECT_EQ(UnlinkAnyLength(folder + "/startwr2.old"), 0);
  EXPECT_EQ(system.ListFolder(folder), std::vector<std::string>{"config.sys"});
  EXPECT_NE(StatAnyLength(folder + "/missing/x", &info, true), 0);
}

}  // namespace
}  // namespace posix
