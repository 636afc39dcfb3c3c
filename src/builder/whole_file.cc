#include "builder/whole_file.h"

#include <memory>

#include "textio/checksum.h"

namespace builder {

namespace {

// Reads the file at `path` in chunks of the platform's size, handing each to
// `take`, which returns false to stop.
template <typename Take>
WholeFile ReadInChunks(dosfs::DosFiles& files, std::string_view path, dosfs::Reason* why,
                       Take take) {
  dosfs::Handle handle = files.OpenExisting(path);
  if (handle == dosfs::kNoHandle) {
    if (why != nullptr) *why = files.TakeReason();
    return WholeFile::kMissing;
  }
  const std::size_t size = files.platform().sizes.read_buffer;
  std::unique_ptr<char[]> buffer(new char[size]);
  WholeFile result = WholeFile::kRead;
  for (;;) {
    long count = files.Read(handle, buffer.get(), size);
    if (count == 0) break;
    if (count < 0) {
      if (why != nullptr) *why = files.TakeReason();
      result = WholeFile::kUnreadable;
      break;
    }
    if (!take(std::string_view(buffer.get(), static_cast<std::size_t>(count)))) {
      result = WholeFile::kTooLong;
      break;
    }
  }
  files.Close(handle);
  return result;
}

}  // namespace

WholeFile ReadWholeFile(dosfs::DosFiles& files, std::string_view path, std::size_t limit,
                        std::string& bytes, dosfs::Reason* why) {
  bytes.clear();
  return ReadInChunks(files, path, why, [&](std::string_view chunk) {
    if (chunk.size() > limit - bytes.size()) return false;
    bytes.append(chunk);
    return true;
  });
}

WholeFile SumUpFile(dosfs::DosFiles& files, std::string_view path, FileSum& sum,
                    dosfs::Reason* why) {
  textio::StreamSum checksum;
  sum.length = 0;
  WholeFile result = ReadInChunks(files, path, why, [&](std::string_view chunk) {
    checksum.Add(chunk);
    sum.length += chunk.size();
    return true;
  });
  sum.checksum = checksum.value();
  return result;
}

}  // namespace builder
