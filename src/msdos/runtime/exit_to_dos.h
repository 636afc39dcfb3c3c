#ifndef STARTWRIGHT_MSDOS_RUNTIME_EXIT_TO_DOS_H_
#define STARTWRIGHT_MSDOS_RUNTIME_EXIT_TO_DOS_H_

namespace msdos::runtime {

// Ends the program with the exit status (DOS function 4Ch). DOS closes the
// handles still open.
[[noreturn]] void ExitToDos(int status);

}  // namespace msdos::runtime

#endif  // STARTWRIGHT_MSDOS_RUNTIME_EXIT_TO_DOS_H_
