#ifndef STARTWRIGHT_TESTS_E2E_PROGRAM_PROCESS_H_
#define STARTWRIGHT_TESTS_E2E_PROGRAM_PROCESS_H_

#include <string>
#include <vector>

struct ProcessResult {
  int status = -1;  // exit status, or -1 when killed (signal or time limit)
  std::string out;
  std::string err;
  long peak_memory_kb = 0;
};

struct ProcessLimits {
  int seconds = 60;      // a run past this is killed
  long file_size = -1;   // when not -1, no file may grow past this many bytes
  bool closed_console = false;  // start with standard input and output closed
  // When not empty: standard input stays open after the input until the
  // standard output holds this text, and then the program gets SIGINT (a
  // Ctrl-C at a terminal).
  std::string interrupt_when_shown = {};
};

// Runs `program` with `arguments`, feeding `input` to its standard input and
// closing it, and collects both outputs.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, ProcessLimits limits = {});

#endif  // STARTWRIGHT_TESTS_E2E_PROGRAM_PROCESS_H_
