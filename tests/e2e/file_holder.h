#ifndef STARTWRIGHT_TESTS_E2E_FILE_HOLDER_H_
#define STARTWRIGHT_TESTS_E2E_FILE_HOLDER_H_

#include <sys/types.h>

#include <string>

// Another Windows program holding a file open, as a virus scanner or an
// indexer does: hold_file.exe, which the Windows build makes beside
// startwright.exe, run under Wine. It opens the file with `share_mode`
// (FILE_SHARE_* bits) the moment something stands at `windows_path`, and
// lets go once its standard input ends.
class FileHolder {
 public:
  // Starts it and returns once it looks for the file; `program` is the
  // startwright.exe it stands beside.
  FileHolder(const std::string& program, const std::string& windows_path, int share_mode);
  ~FileHolder();
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  // False when it could not be started.
  bool started() const { return pid_ > 0; }
  // Waits until it says it holds the file; false when it has not within
  // `seconds` or has ended.
  bool WaitUntilHeld(int seconds);
  // Ends its standard input: it lets go of the file and ends.
  void LetGo();
  // Lets go, waits for it to end, and returns its exit status: 0 when it
  // held the file, 1 when it never could.
  int Finish();

 private:
  // Reads its output until it has said `word` on a line; false at the
  // deadline or its end.
  bool WaitForLine(const std::string& word, int seconds);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string said_;
};

#endif  // STARTWRIGHT_TESTS_E2E_FILE_HOLDER_H_
