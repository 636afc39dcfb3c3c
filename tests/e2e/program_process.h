#ifndef STARTWRIGHT_TESTS_E2E_PROGRAM_PROCESS_H_
#define STARTWRIGHT_TESTS_E2E_PROGRAM_PROCESS_H_

#include <string>
#include <vector>

struct ProcessResult {
  int status = -1;  // exit status, or -1 when killed (signal or time limit)
  std::string out;
  std::string err;
};

// Runs `program` with `arguments`, feeding `input` to its standard input and
// closing it, and collects both outputs. A run past `limit_seconds` is killed.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, int limit_seconds = 60);

#endif  // STARTWRIGHT_TESTS_E2E_PROGRAM_PROCESS_H_
