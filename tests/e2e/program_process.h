#ifndef STARTWRIGHT_TESTS_E2E_PROGRAM_PROCESS_H_
#define STARTWRIGHT_TESTS_E2E_PROGRAM_PROCESS_H_

#include <functional>
#include <string>
#include <vector>

struct ProcessResult {
  int status = -1;  // exit status, or -1 when ended by a signal (or the time limit)
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
  long peak_memory_kb = 0;
};

struct ProcessLimits {
  int seconds = 60;             // a run past this is killed
  long file_size = -1;          // when not -1, no file may grow past this many bytes
  long address_space = -1;      // when not -1, the process may map at most this many bytes
  bool closed_output = false;   // start with standard output and error closed
  bool closed_stdout = false;   // start with standard output closed, standard error open
  // When set, the process is sent `signal_number` as soon as `signal_when`
  // (asked about every millisecond with what it has written so far) says so.
  // Standard input then stays open until the process ends.
  int signal_number = 0;
  std::function<bool(const ProcessResult& so_far)> signal_when = nullptr;
};

// Runs `program` with `arguments`, feeding `input` to its standard input and
// closing it, and collects both outputs.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, const ProcessLimits& limits = {});

#endif  // STARTWRIGHT_TESTS_E2E_PROGRAM_PROCESS_H_
