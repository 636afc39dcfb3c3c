#ifndef STARTWRIGHT_DOSFS_PROGRAM_END_H_
#define STARTWRIGHT_DOSFS_PROGRAM_END_H_

namespace dosfs {

// How a platform ends its process.
class ProcessExit {
 public:
  // Ends the process with the exit status. Handles still open are left to
  // the operating system to release.
  [[noreturn]] virtual void Exit(int status) = 0;

 protected:
  ~ProcessExit() = default;
};

// What has to be done before the program ends, however it ends.
class Cleanup {
 public:
  virtual void CleanUp() = 0;

 protected:
  ~Cleanup() = default;
};

// The one way the program ends. A report, an interrupt from outside and the
// normal end all come here, so the cleanup runs whatever object the caller
// holds, and nothing below decides on its own to end the process. The
// platform's entry point makes one, with its way to end the process, before
// the program starts; it is the program's end for as long as it lives.
// One made while another lives is the end of a process started inside the
// other's (a test's second invocation, run part-way through the first): it
// stands in for the other until it goes, and then the other's end comes
// back as it was, its cleanup and whether it was under way included.
class ProgramEnd {
 public:
  explicit ProgramEnd(ProcessExit& exit);
  ProgramEnd(const ProgramEnd&) = delete;
  ProgramEnd& operator=(const ProgramEnd&) = delete;
  ~ProgramEnd();

  // Names what every end runs first; nullptr for nothing.
  static void SetCleanup(Cleanup* cleanup);

  // Runs the cleanup, then ends the process with `status`. An end asked
  // for while another is under way (a failure inside the cleanup) ends the
  // process at once.
  [[noreturn]] static void End(int status);

  // For a platform interrupted from outside, which then ends its process
  // its own way (by the signal): runs the cleanup. Interrupts are not acted
  // on while an end is under way, so that none cuts a cleanup short.
  static void CleanUpForInterrupt();

  // True once an end has begun.
  static bool under_way();

  // While held, an interrupt from outside waits: the step under way and the
  // one that makes it durable belong together (the last file put in place
  // and the record that says so). An end (a report) still comes at once.
  static void HoldInterrupts(bool hold);
  // Whether an interrupt may be acted on now: no end under way, none held.
  static bool may_interrupt();

 private:
  ProcessExit* outer_exit_;
  Cleanup* outer_cleanup_;
  bool outer_under_way_;
  bool outer_held_;
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_PROGRAM_END_H_
