#ifndef STARTWRIGHT_DOS_RUNTIME_PROGRAM_END_H_
#define STARTWRIGHT_DOS_RUNTIME_PROGRAM_END_H_

namespace dos_runtime {

// Ends the program with the exit status (DOS function 4Ch). DOS closes the
// handles still open.
[[noreturn]] void EndProgram(int status);

}  // namespace dos_runtime

#endif  // STARTWRIGHT_DOS_RUNTIME_PROGRAM_END_H_
