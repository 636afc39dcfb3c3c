// A whole run on the fake file layer with an arbitrary section file, word
// lists, source files, console input, an old floppy and one injected fault
// (a failing write, commit, close, rename or read, a full disk, or an
// interrupt at any file service), at the host's sizes, the DOS program's and
// the smallest. The run must end with status 0 or 255, or as interrupted; a
// run that reports success must have written exactly what the literal filter
// gives and closed every file, and any other end must leave the floppy
// exactly as it was (an interrupt after both new files stood: exactly the
// new pair), with none of the program's temporary files.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "builder/section_table.h"
#include "dialogue/console_reads.h"
#include "dosfs/fake_dos_files.h"
#include "expected_console.h"
#include "fake_run.h"
#include "fuzz_parts.h"
#include "literal_filter.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

const char* const kFiles[] = {"boot.dat",        "include.lst",   "remove.lst", "remove2.lst",
                              "c:\\autoexec.bat", "c:\\config.sys"};
const char* const kFloppy[] = {"a:\\autoexec.bat", "a:\\config.sys"};

using Floppy = std::map<std::string, std::string>;

// The first part of the input chooses the old floppy and one fault: which
// file, what fails, and where. Returns true when something is made to fail.
bool InjectFault(const std::string& fault_bytes, dosfs::FakeDosFiles& files) {
  if (fault_bytes.size() < 4) return false;
  auto byte = [&](int i) { return static_cast<unsigned char>(fault_bytes[i]); };
  if (byte(0) & 8) files.SetFile(kFloppy[0], "OLD AUTOEXEC\r\n");
  if (byte(0) & 16) files.SetFile(kFloppy[1], "OLD CONFIG\r\n");
  if (byte(0) % 3 == 0) return false;
  dosfs::FakeDosFiles::Faults& faults = files.FaultsFor(kFloppy[byte(0) % 3 - 1]);
  unsigned char n = byte(2), m = byte(3);
  switch (byte(1) % 8) {
    case 0: faults.failing_write = 1 + n % 4, faults.bytes_taken_by_failing_write = m; break;
    case 1: faults.capacity = std::size_t{n} * 8 + m % 8; break;
    case 2: faults.commit = dosfs::CommitResult::kFailed; break;
    case 3: faults.commit = dosfs::CommitResult::kNotSupported; return false;
    case 4: faults.failing_close = true; break;
    case 5: faults.failing_rename = true; break;
    case 6: files.FaultsFor(kFiles[n % 6]).failing_read = 1 + m % 3; break;
    case 7: files.InterruptAt(1 + (n * 256 + m) % 400); break;
  }
  return true;
}

struct Expected {
  std::string startup, system, console;
  bool valid_choice = false;
};

// What a successful run writes, from the section copy and the literal filter.
Expected ExpectedRun(const std::vector<std::string>& parts, const std::string& console_input) {
  dosfs::FakeDosFiles files;
  for (int i = 0; i < 6; ++i) files.SetFile(kFiles[i], parts[i + 1]);
  files.SetConsoleInput(console_input);
  textio::InputStream keyboard = textio::InputStream::StandardInput(files);
  char windows95 = 'n', cd_rom = 'n';
  std::int16_t choice = 0;
  dialogue::ReadAnswer(keyboard, windows95);
  dialogue::ReadAnswer(keyboard, cd_rom);
  Expected expected;
  expected.valid_choice = dialogue::ReadNumber(keyboard, choice) && choice >= 1 && choice <= 9;
  bool menu_found = false;
  for (int kind = 0; kind < 2; ++kind) {
    auto file_kind = static_cast<builder::FileKind>(kind);
    builder::SectionChoice section = builder::ChooseSection(
        builder::ComputeSectionKey(choice, file_kind, windows95 == 'y' || windows95 == 'Y'));
    std::string_view removal_list =
        builder::RemovalListFor(section, cd_rom == 'y' || cd_rom == 'Y');
    std::string out = kind == 0 ? "section1.out" : "section2.out";
    Require(CopySectionOnFake(files, section.name, out) == 0);
    LiteralFilterResult filtered = LiteralFilter(files, kFiles[4 + kind], removal_list);
    (kind == 0 ? expected.startup : expected.system) = *files.Contents(out) + filtered.kept;
    menu_found = filtered.menu_found;
  }
  expected.console = expected::kQuestions + expected::kWritingBoth +
                     (menu_found ? expected::kWarning : "");
  return expected;
}

// Runs the program on the input at `sizes` and checks how it ended.
void CheckRun(const std::vector<std::string>& parts, const dosfs::Sizes& sizes,
              std::optional<Expected>& expected) {
  dosfs::FakeDosFiles files(sizes);
  for (std::size_t i = 1; i < parts.size() && i <= 6; ++i) files.SetFile(kFiles[i - 1], parts[i]);
  std::string console_input = parts.size() > 7 ? parts[7] : "";
  files.SetConsoleInput(console_input,
                        1 + (parts[0].empty() ? 0 : static_cast<unsigned char>(parts[0][0]) % 7));
  bool fault = InjectFault(parts[0], files);
  const Floppy before = files.DriveContents('A');

  int status = RunProgramOnFake(files);
  Require(status == 0 || status == 255 || status == dosfs::FakeDosFiles::kInterrupted);
  Require(status != 0 || files.handles_left_at_end() == 0);
  const Floppy after = files.DriveContents('A');
  if (parts.size() < 7) {  // a missing file: the report is checked by the tests
    Require(status != 0 && after == before);
    return;
  }
  if (!expected) expected = ExpectedRun(parts, console_input);
  Floppy replaced = before;
  replaced["A:\\AUTOEXEC.BAT"] = expected->startup;
  replaced["A:\\CONFIG.SYS"] = expected->system;
  if (status == 0) {
    Require(after == replaced);
    Require(files.console_output() == expected->console);
  } else {
    Require(fault || !expected->valid_choice);
    Require(after == before || (status == dosfs::FakeDosFiles::kInterrupted && after == replaced));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = SplitFuzzInput(data, size);
  std::optional<Expected> expected;  // the same at every size: worked out once
  for (const NamedSizes& sizes : kEverySizes) CheckRun(parts, sizes.sizes, expected);
  return 0;
}
