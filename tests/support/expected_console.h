#ifndef STARTWRIGHT_TESTS_SUPPORT_EXPECTED_CONSOLE_H_
#define STARTWRIGHT_TESTS_SUPPORT_EXPECTED_CONSOLE_H_

#include <string>

// The program's console texts, byte for byte, as the tests expect them.
namespace expected {

// Everything shown up to and including the menu prompt.
inline const std::string kQuestions =
    "\r\n***************************************"
    "\r\n*Startwright For Marrowfield*"
    "\r\n***************************************\r\n"
    "\r\nIs Windows 95 installed on this machine (y/n)? "
    "\r\nDo you wish to include CD-ROM drivers on this boot disk?"
    "\r\n(Please note that CD-ROM drivers often use conventional memory, and may"
    "\r\n prevent you from getting enough conventional memory for certain games."
    "\r\n Please consult your manual to view the requirements for the program you"
    "\r\n wish to run) :>"
    "\r\n***************Startwright Options*****************\r\n"
    "\r\n 1.  Zandor Run or other protected mode game"
    "\r\n 2.  Quellwing 4.2, Quellwing Prime, Tarsk 61, or Vesper"
    "\r\n 3.  Borvo: Grey Halls or Borvo: Second Wave"
    "\r\n 4.  Tamsk Ascendant"
    "\r\n 5.  Gyre of Nolt or Velin Watch"
    "\r\n 6.  Pimlo Circuit III"
    "\r\n 7.  Dorra Vale 96 "
    "\r\n 8.  Nerru Gate "
    "\r\n 9.  Gostar, Hollin Reach 3100, or Marl Deep 3150 \r\n"
    "\r\nPlease enter the number corresponding to the game you"
    "\r\nwish to play:> ";

inline const std::string kWritingStartup = "\r\nWriting file: a:\\autoexec.bat\r\n";
inline const std::string kWritingSystem = "\r\nWriting file: a:\\config.sys\r\n";
inline const std::string kWritingBoth = kWritingStartup + kWritingSystem;

inline const std::string kWarning =
    "\r\n"
    "\r\nWarning:  A DOS multiple configuration menu was detected."
    "\r\nAs a result there may be multiple copies of certain lines"
    "\r\nwithin the autoexec.bat and config.sys files on the boot disk."
    "\r\nThe extra lines should be deleted from these files in order to"
    "\r\ninsure that the boot disk will function.";

inline std::string OpenError(const std::string& path) {
  return "\r\n***Error opening file: " + path + "***\r\n";
}
inline std::string WriteError(const std::string& path) {
  return "\r\n***Error writing file: " + path + "***\r\n";
}

}  // namespace expected

#endif  // STARTWRIGHT_TESTS_SUPPORT_EXPECTED_CONSOLE_H_
