#include "dialogue/dialogue.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "builder/boot_file_run.h"
#include "builder/floppy_guard.h"
#include "dialogue/console_reads.h"
#include "dialogue/game_menu.h"
#include "dosfs/program_end.h"
#include "textio/input_stream.h"
#include "textio/memory_report.h"
#include "textio/output_stream.h"
#include "textio/reports.h"

namespace dialogue {

namespace {

using textio::OutputStream;

constexpr std::string_view kStars = "\n***************************************";

constexpr std::array<std::string_view, 5> kCdRomQuestion = {
    "\nDo you wish to include CD-ROM drivers on this boot disk?",
    "\n(Please note that CD-ROM drivers often use conventional memory, and may",
    "\n prevent you from getting enough conventional memory for certain games.",
    "\n Please consult your manual to view the requirements for the program you",
    "\n wish to run) :>",
};

constexpr std::array<std::string_view, 5> kMenuWarning = {
    "\nWarning:  A DOS multiple configuration menu was detected.",
    "\nAs a result there may be multiple copies of certain lines",
    "\nwithin the autoexec.bat and config.sys files on the boot disk.",
    "\nThe extra lines should be deleted from these files in order to",
    "\ninsure that the boot disk will function.",
};

template <std::size_t N>
void WriteAll(OutputStream& console, const std::array<std::string_view, N>& texts) {
  for (std::string_view text : texts) console.Write(text);
}

void ShowBanner(OutputStream& console) {
  console.Write(kStars);
  console.Write("\n*Startwright For Marrowfield*");
  console.Write(std::string(kStars) + "\n");
}

void ShowMenu(OutputStream& console) {
  console.WriteLine("\n***************Startwright Options*****************");
  WriteAll(console, kMenuRows);
  console.WriteLine("");
  console.Write("\nPlease enter the number corresponding to the game you");
  console.Write("\nwish to play:> ");
}

bool IsYes(char answer) { return answer == 'y' || answer == 'Y'; }

void TakeAnswer(textio::InputStream& keyboard, const std::optional<char>& given, char& answer) {
  if (given) {
    answer = *given;
  } else {
    ReadAnswer(keyboard, answer);
  }
}

bool TakeNumber(textio::InputStream& keyboard, const std::optional<std::int16_t>& given,
                std::int16_t& number) {
  if (!given) return ReadNumber(keyboard, number);
  number = *given;
  return true;
}

// Asks the three questions, taking the answers given in place of reads. Unreadable answers count as no; a menu choice
// that cannot be read or has no row ends the program with its report.
builder::Answers AskQuestions(OutputStream& console, textio::InputStream& keyboard,
                             const GivenAnswers& given) {
  char windows95_answer = 'n';
  char cd_rom_answer = 'n';
  std::int16_t menu_choice = 0;
  // Each question goes to the console in one piece, the texts before it included.
  console.StartGathering();
  ShowBanner(console);
  console.Write("\nIs Windows 95 installed on this machine (y/n)? ");
  console.EndGathering();
  TakeAnswer(keyboard, given.windows95, windows95_answer);
  console.StartGathering();
  WriteAll(console, kCdRomQuestion);
  console.EndGathering();
  TakeAnswer(keyboard, given.cd_rom, cd_rom_answer);
  console.StartGathering();
  ShowMenu(console);
  console.EndGathering();
  if (!TakeNumber(keyboard, given.game, menu_choice) || menu_choice < 1 || menu_choice > 9) {
    textio::ReportProblem(console, "Invalid choice: enter a number from 1 to 9");
  }
  return {IsYes(windows95_answer), IsYes(cd_rom_answer), menu_choice};
}

void AnnounceBootFile(OutputStream& console, const builder::BootFile& file) {
  console.StartGathering();
  console.Write("\nWriting file: ");
  console.WriteLine(file.destination);
  console.EndGathering();
}

}  // namespace

void RunStartwright(dosfs::DosFiles& files, dosfs::DriveCoordination& drive,
                    const GivenAnswers& given) {
  OutputStream console = OutputStream::StandardOutput(files);
  textio::InputStream keyboard = textio::InputStream::StandardInput(files);
  textio::MemoryReport memory(files, console, files.platform().sizes.memory_reserve);
  builder::FloppyGuard guard(files, drive, console);
  builder::WordListShelf lists(files, console);

  builder::Answers answers = AskQuestions(console, keyboard, given);
  AnnounceBootFile(console, builder::kStartupFile);
  // Only the system file's menu flag decides the warning.
  builder::BuildBootFile(files, console, guard, lists, builder::kStartupFile, answers);
  AnnounceBootFile(console, builder::kSystemFile);
  bool menu_found = builder::BuildBootFile(files, console, guard, lists, builder::kSystemFile, answers);
  guard.PutBootFilesInPlace();
  if (menu_found) {
    console.StartGathering();
    console.WriteLine("");
    WriteAll(console, kMenuWarning);
    console.EndGathering();
  }
  dosfs::ProgramEnd::End(0);
}

}  // namespace dialogue
