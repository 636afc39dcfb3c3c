#ifndef STARTWRIGHT_TESTS_SUPPORT_FAKE_RUN_H_
#define STARTWRIGHT_TESTS_SUPPORT_FAKE_RUN_H_

#include <functional>
#include <string>
#include <string_view>

#include "dosfs/fake_dos_files.h"
#include "textio/output_stream.h"

// Runs `body` as a process on the fake, with the program's end installed
// as the platform's entry point installs it, and returns its exit status:
// the status it ended with, or 0 when it returned.
int RunUntilEnd(dosfs::FakeDosFiles& files, const std::function<void()>& body);

// Copies `section` of the fake's boot.dat into the fake file `destination`,
// which must not exist yet, through a boot-disk stream; returns the status
// as RunUntilEnd does.
int CopySectionOnFake(dosfs::FakeDosFiles& files, std::string_view section,
                      const std::string& destination);

// The smallest sizes a platform may choose: one byte per read, per write
// and per piece of a source line, no word list of more than a byte held, no matcher table, no
// reserve. The core must give the same results with them as with the
// host's.
inline constexpr dosfs::Sizes kSmallestSizes = {
    .read_buffer = 1,
    .write_block = 1,
    .line_piece = 1,
    .held_words = dosfs::HeldWords::kMatcher,
    .held_word_bytes = 1,
    .matcher_table_cells = 0,
    .memory_reserve = 0,
};

// The sizes the program runs with somewhere, and the smallest: whatever the
// sizes, every run must give the same results.
struct NamedSizes {
  const char* name;
  dosfs::Sizes sizes;
};
inline constexpr NamedSizes kEverySizes[] = {
    {"host sizes", dosfs::kHostSizes},
    {"DOS sizes", dosfs::kDosSizes},
    {"smallest sizes", kSmallestSizes},
};

// Runs the whole program on the fake and returns its exit status.
int RunProgramOnFake(dosfs::FakeDosFiles& files);
// Runs the whole program as a process inside the one that runs now on the
// fake (see FakeDosFiles::StartInnerProcess), its console delivering
// `input`, and returns its exit status.
int RunProgramInside(dosfs::FakeDosFiles& files, std::string input);

// A fake machine with the four data files and both drives' files, each a
// string (CR LF line breaks where the test wants them).
struct FakeMachine {
  std::string boot_dat;
  std::string include_lst;
  std::string remove_lst;
  std::string remove2_lst;
  std::string autoexec_bat;
  std::string config_sys;
  void InstallOn(dosfs::FakeDosFiles& files) const;
};

// A machine whose section file has one section per section name, each
// writing its own name, so that a boot file shows which section was chosen.
FakeMachine NamedSections();

#endif  // STARTWRIGHT_TESTS_SUPPORT_FAKE_RUN_H_
