#ifndef STARTWRIGHT_HOST_FAILURE_NOTES_H_
#define STARTWRIGHT_HOST_FAILURE_NOTES_H_

#include <map>
#include <string>
#include <string_view>

#include "dosfs/dos_files.h"

namespace host {

// Why the last action on each DOS path failed, kept until the program
// reports it, and the line on standard error that tells the user.
class FailureNotes {
 public:
  // The last action on `dos_path`, at `host_path` (empty where the path
  // leads to no host file), failed for `reason`.
  void Note(std::string_view dos_path, std::string host_path, std::string reason);
  // What was noted for `other` stands for `dos_path` too.
  void NoteSame(std::string_view dos_path, std::string_view other);
  // The reason noted for `dos_path`, or "failed" where none was.
  std::string ReasonFor(std::string_view dos_path) const;
  // Where the host looked for `dos_path` when the noted action failed;
  // empty where none was noted or the path led to no host file.
  std::string HostPathFor(std::string_view dos_path) const;
  // "startwright: cannot open|read|write PATH (HOST PATH): REASON", or
  // "startwright: not enough memory for PATH".
  std::string Explanation(dosfs::Action failed, std::string_view dos_path) const;

 private:
  struct Record {
    std::string host_path;
    std::string reason;
  };
  std::map<std::string, Record> notes_;  // by the upper-case DOS path
};

}  // namespace host

#endif  // STARTWRIGHT_HOST_FAILURE_NOTES_H_
