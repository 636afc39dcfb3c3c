/*
 * Runs the program inside the test's own process, with chosen paths served from images in memory
 * and other work passed to the target system. RunInProcess brackets a run with BeginRun and
 * EndRun; in between, an exit becomes a ProcessEnded exception thrown out of host::Launch. Once
 * ended_ is set, reads, writes and commits of an in-memory image are refused, so cleanup during
 * the unwinding cannot change it. An image is found by path when opened and by handle afterwards;
 * a handle not in open_images_ goes to the target.
 */
#include "memory_image_system.h"

#include <algorithm>
#include <cstring>

#include "host/launch.h"

namespace memory_image_system {

namespace {

// The device an in-memory image is on: no file system numbers one so.
constexpr std::uint64_t kImageDevice = ~std::uint64_t{0};

constexpr const char* kEnded = "the process has ended";
constexpr const char* kNotOpen = "Bad file descriptor";

// The runs started in this process, by every system: each one's mark is
// its own, so that no run takes a record another left for one that runs.
std::uint64_t g_runs_started = 0;

}  // namespace

MemoryImageSystem::MemoryImageSystem(host::HostSystem& target) : target_(target) {}

void MemoryImageSystem::AddImage(const std::string& path, fatfs::MemoryBlockFile& image) {
  // The entry is inserted before the size is read, so the first image gets index 1 and the second
  // 2. Only a pointer to the image is kept: the caller must keep it alive while this system uses
  // it.
  Image& entry = images_[target_.ResolvePath(path)];
  entry.file = &image;
  entry.index = images_.size();
}

void MemoryImageSystem::SetLock(const std::string& path, host::LockResult result) {
  // A path that was not added is passed over silently, so AddImage has to come first.
  if (Image* image = Find(path)) image->lock = result;
}

MemoryImageSystem::Image* MemoryImageSystem::Find(const std::string& path) {
  auto found = images_.find(target_.ResolvePath(path));
  return found == images_.end() ? nullptr : &found->second;
}

MemoryImageSystem::OpenedImage* MemoryImageSystem::Opened(host::SystemHandle handle) {
  auto found = open_images_.find(handle);
  return found == open_images_.end() ? nullptr : &found->second;
}

bool MemoryImageSystem::Ended(std::string& reason) const {
  if (!ended_) return false;
  reason = kEnded;
  return true;
}

void MemoryImageSystem::End(int status, bool interrupted) {
  // The flag must be up before the throw, because destructors run while the exception passes and
  // may still call this system. The exception has to reach RunInProcess, so code in between must
  // not swallow it.
  ended_ = true;
  throw ProcessEnded{status, interrupted};
}

void MemoryImageSystem::BeginRun(const std::string& input) {
  // Images, their contents and their locks carry over from run to run; the streams and the run's
  // number start afresh.
  run_ = ++g_runs_started;
  running_ = true;
  ended_ = false;
  input_ = input;
  input_read_ = 0;
  out_.clear();
  err_.clear();
}

void MemoryImageSystem::EndRun() {
  std::string ignored;
  // Closes what the run left open, as the end of a real process would. It calls the target
  // directly because this class's own Close erases from the set being walked.
  for (host::SystemHandle handle : open_files_) target_.Close(handle, ignored);
  open_files_.clear();
  open_images_.clear();
  running_ = false;
  ended_ = true;
}

std::string MemoryImageSystem::JoinPath(const std::string& folder, const std::string& name) const {
  return target_.JoinPath(folder, name);
}

std::string MemoryImageSystem::FolderOf(const std::string& path) const {
  return target_.FolderOf(path);
}

std::string MemoryImageSystem::ResolvePath(const std::string& path) const {
  return target_.ResolvePath(path);
}

std::string MemoryImageSystem::RunningProgramPath(const char* argv0) const {
  return target_.RunningProgramPath(argv0);
}

std::optional<host::Identity> MemoryImageSystem::Identify(const std::string& path) {
  // Images share one device number, so the index alone tells them apart; two paths that resolve
  // alike give the same identity.
  if (const Image* image = Find(path)) return host::Identity{false, kImageDevice, image->index};
  return target_.Identify(path);
}

bool MemoryImageSystem::PathExists(const std::string& path) {
  return Find(path) != nullptr || target_.PathExists(path);
}

std::optional<std::vector<std::string>> MemoryImageSystem::ListFolder(const std::string& folder) {
  return target_.ListFolder(folder);
}

bool MemoryImageSystem::Inspect(const std::string& path, host::Entry& entry, std::string& reason) {
  if (Find(path) == nullptr) return target_.Inspect(path, entry, reason);
  entry = {};
  entry.kind = host::Entry::Kind::kFile;
  return true;
}

std::optional<host::SystemHandle> MemoryImageSystem::Tracked(
    std::optional<host::SystemHandle> handle) {
  if (handle) open_files_.insert(*handle);
  return handle;
}

std::optional<host::SystemHandle> MemoryImageSystem::OpenForReading(const std::string& path,
                                                                    std::string& reason) {
  if (Ended(reason)) return std::nullopt;
  // Goes to the target even for an added image's path: OpenImage is what serves the image in
  // memory.
  return Tracked(target_.OpenForReading(path, reason));
}

std::optional<host::SystemHandle> MemoryImageSystem::OpenForUpdate(const std::string& path,
                                                                   std::string& reason) {
  if (Ended(reason)) return std::nullopt;
  return Tracked(target_.OpenForUpdate(path, reason));
}

std::optional<host::SystemHandle> MemoryImageSystem::CreateExclusively(const std::string& path,
                                                                       const host::Entry& replaced,
                                                                       std::string& reason) {
  if (Ended(reason)) return std::nullopt;
  return Tracked(target_.CreateExclusively(path, replaced, reason));
}

bool MemoryImageSystem::Stamp(host::SystemHandle handle, dosfs::FileStamp& stamp) {
  return target_.Stamp(handle, stamp);
}

long MemoryImageSystem::Read(host::SystemHandle handle, char* data, std::size_t size,
                             bool interruptible, std::string& reason) {
  if (Ended(reason)) return -1;
  if (handle == kStandardOutput) {
    reason = kNotOpen;
    return -1;
  }
  if (handle != kStandardInput) return target_.Read(handle, data, size, interruptible, reason);
  // Input of 5 bytes read 4 at a time gives 4, then 1, then 0 for the end of input. input_read_
  // never passes input_.size(), so the subtraction cannot wrap.
  const std::size_t count = std::min(size, input_.size() - input_read_);
  if (count != 0) std::memcpy(data, input_.data() + input_read_, count);
  input_read_ += count;
  return static_cast<long>(count);
}

long MemoryImageSystem::Write(host::SystemHandle handle, const char* data, std::size_t size,
                              bool interruptible, std::string& reason) {
  if (Ended(reason)) return -1;
  if (handle == kStandardInput) {
    reason = kNotOpen;
    return -1;
  }
  if (handle != kStandardOutput) return target_.Write(handle, data, size, interruptible, reason);
  out_.append(data, size);
  return static_cast<long>(size);
}

dosfs::CommitResult MemoryImageSystem::Commit(host::SystemHandle handle, std::string& reason) {
  if (Ended(reason)) return dosfs::CommitResult::kFailed;
  OpenedImage* image = Opened(handle);
  if (image == nullptr) return target_.Commit(handle, reason);
  // For a Workbench's image, this call is what leads to its hook and so to a recorded boundary.
  if (image->file->Commit()) return dosfs::CommitResult::kDone;
  reason = kImageFailure;
  return dosfs::CommitResult::kFailed;
}

bool MemoryImageSystem::Seek(host::SystemHandle handle, std::uint64_t offset, std::string& reason) {
  return target_.Seek(handle, offset, reason);
}

dosfs::CommitResult MemoryImageSystem::CommitFolder(const std::string& folder,
                                                    std::string& reason) {
  if (Ended(reason)) return dosfs::CommitResult::kFailed;
  return target_.CommitFolder(folder, reason);
}

bool MemoryImageSystem::Close(host::SystemHandle handle, std::string& reason) {
  // A close only releases: after the end it is what the system does anyway.
  if (open_images_.erase(handle) != 0) return true;
  // Forgotten before the close and whatever its result, so EndRun does not close the handle a
  // second time.
  open_files_.erase(handle);
  return target_.Close(handle, reason);
}

bool MemoryImageSystem::Rename(const std::string& from, const std::string& to,
                               std::string& reason) {
  if (Ended(reason)) return false;
  return target_.Rename(from, to, reason);
}

bool MemoryImageSystem::Remove(const std::string& path, std::string& reason) {
  if (Ended(reason)) return false;
  return target_.Remove(path, reason);
}

std::optional<host::ImageFile> MemoryImageSystem::OpenImage(const std::string& path, bool writable,
                                                            host::ImageRefusal& refusal,
                                                            std::string& reason) {
  Image* image = Find(path);
  if (image == nullptr) return target_.OpenImage(path, writable, refusal, reason);
  if (Ended(reason)) {
    refusal = host::ImageRefusal::kFailed;
    return std::nullopt;
  }
  // Handles count down and are not reset between runs, so one kept from an earlier run finds no
  // entry in open_images_. Each opening has its own writable flag over the shared image.
  const host::SystemHandle handle = next_image_handle_--;
  open_images_[handle] = {image->file, writable};
  return host::ImageFile{handle, image->file->Size(), false};
}

bool MemoryImageSystem::ReadAt(host::SystemHandle handle, std::uint64_t offset, char* data,
                               std::size_t size, std::string& reason) {
  OpenedImage* image = Opened(handle);
  if (image == nullptr) return target_.ReadAt(handle, offset, data, size, reason);
  if (Ended(reason)) return false;
  if (image->file->ReadAt(offset, data, size)) return true;
  reason = kImageFailure;
  return false;
}

bool MemoryImageSystem::WriteAt(host::SystemHandle handle, std::uint64_t offset, const char* data,
                                std::size_t size, std::string& reason) {
  OpenedImage* image = Opened(handle);
  if (image == nullptr) return target_.WriteAt(handle, offset, data, size, reason);
  if (Ended(reason)) return false;
  if (!image->writable) {
    reason = kNotOpen;
    return false;
  }
  if (image->file->WriteAt(offset, data, size)) return true;
  reason = kImageFailure;
  return false;
}

host::LockResult MemoryImageSystem::Lock(const std::string& path, bool wait,
                                         std::string& reason) {
  // Gives the answer held for the image at once: `wait` has no effect and `reason` stays as it
  // was.
  if (const Image* image = Find(path)) return image->lock;
  return target_.Lock(path, wait, reason);
}

std::string MemoryImageSystem::ReasonFor(host::Trouble trouble) const {
  return target_.ReasonFor(trouble);
}

host::ProcessMark MemoryImageSystem::ThisProcess() {
  host::ProcessMark mark = target_.ThisProcess();
  // In run 2, a process start of "812" becomes "812 in-process run 2", and an empty one just
  // "in-process run 2".
  mark.start += (mark.start.empty() ? "" : " ") + ("in-process run " + std::to_string(run_));
  return mark;
}

bool MemoryImageSystem::StillRuns(const host::ProcessMark& mark) {
  // Taken from the target, without the run's suffix, to learn whether the mark comes from this
  // process at all; the start is compared apart. With run 2 under way, a mark left by run 1
  // matches the process but not the start, so it counts as ended.
  const host::ProcessMark process = target_.ThisProcess();
  if (mark.platform == process.platform && mark.host == process.host &&
      mark.boot == process.boot && mark.pid == process.pid) {
    // The test's own process: of the runs made in it, only the one under
    // way still runs.
    return running_ && !ended_ && mark.start == ThisProcess().start;
  }
  return target_.StillRuns(mark);
}

void MemoryImageSystem::Pause(int milliseconds) { target_.Pause(milliseconds); }

void MemoryImageSystem::WriteErrorLine(const std::string& line) {
  // Lines that cleanup code writes after the end are dropped, as an ended process prints nothing
  // more.
  if (!ended_) err_ += line + "\n";
}

bool MemoryImageSystem::WriteStandardOutput(const std::string& text) {
  if (ended_) return false;
  out_ += text;
  return true;
}

// The interrupted flag, not the -1, is what tells this end from Exit(-1).
void MemoryImageSystem::ExitAfterInterrupt() { End(-1, true); }

void MemoryImageSystem::Exit(int status) { End(status, false); }

InProcessResult RunInProcess(const std::vector<std::string>& arguments, const std::string& input,
                             MemoryImageSystem& system) {
  system.BeginRun(input);
  InProcessResult result;
  try {
    result.status = host::Launch(arguments, "startwright", system);
  } catch (const ProcessEnded& ended) {
    // Reached through Exit or ExitAfterInterrupt; a plain return from Launch sets the status above
    // and leaves `interrupted` at its default.
    result.status = ended.status;
    result.interrupted = ended.interrupted;
  }
  system.EndRun();
  // EndRun leaves the collected output in place, but the next BeginRun clears it, so the result
  // takes it now.
  result.out = system.out();
  result.err = system.err();
  return result;
}

}  // namespace memory_image_system
