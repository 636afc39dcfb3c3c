// A whole run on the fake file layer with an arbitrary section file, word
// lists, source files, console input and one injected disk fault. The run
// must end with status 0 or 255 and leave only whole lines on the floppy; a
// run that reports success must have written exactly what the literal
// filter gives, and a failed write must leave a whole-line prefix of it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "builder/section_table.h"
#include "dialogue/console_reads.h"
#include "dosfs/fake_dos_files.h"
#include "expected_console.h"
#include "fake_run.h"
#include "fuzz_parts.h"
#include "literal_filter.h"
#include "whole_lines.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

const char* const kFiles[] = {"boot.dat",        "include.lst",   "remove.lst", "remove2.lst",
                              "c:\\autoexec.bat", "c:\\config.sys"};
const char* const kFloppy[] = {"a:\\autoexec.bat", "a:\\config.sys"};

// Part 0 chooses one fault: which floppy file, what fails, and where.
bool InjectFault(const std::string& fault_bytes, dosfs::FakeDosFiles& files) {
  if (fault_bytes.size() < 4) return false;
  auto byte = [&](int i) { return static_cast<unsigned char>(fault_bytes[i]); };
  if (byte(0) % 3 == 0) return false;
  dosfs::FakeDosFiles::Faults& faults = files.FaultsFor(kFloppy[byte(0) % 3 - 1]);
  unsigned char n = byte(2), m = byte(3);
  switch (byte(1) % 5) {
    case 0: faults.failing_write = 1 + n % 4, faults.bytes_taken_by_failing_write = m; break;
    case 1: faults.capacity = std::size_t{n} * 8 + m % 8; break;
    case 2: faults.commit = dosfs::CommitResult::kFailed; break;
    case 3: faults.commit = dosfs::CommitResult::kNotSupported; break;
    case 4: faults.failing_close = true; break;
  }
  return byte(1) % 5 != 3;
}

struct Expected {
  std::string startup, system, console;
};

// What a successful run writes, from the section copy and the literal filter.
Expected ExpectedRun(const std::vector<std::string>& parts, const std::string& console_input) {
  dosfs::FakeDosFiles files;
  for (int i = 0; i < 6; ++i) files.SetFile(kFiles[i], parts[i + 1]);
  files.SetConsoleInput(console_input);
  textio::InputStream keyboard = textio::InputStream::StandardInput(files);
  char windows95 = 'n', cdrom = 'n';
  std::int16_t choice = 0;
  dialogue::ReadAnswer(keyboard, windows95);
  dialogue::ReadAnswer(keyboard, cdrom);
  dialogue::ReadNumber(keyboard, choice);

  Expected expected;
  bool menu_found = false;
  for (int kind = 0; kind < 2; ++kind) {
    auto file_kind = static_cast<builder::FileKind>(kind);
    builder::SectionChoice section =
        builder::ChooseSection(builder::ComputeSectionKey(choice, file_kind, windows95));
    std::string removal_list = builder::IsYes(cdrom) ? "remove.lst" : "remove2.lst";
    if (section.forces_remove2) removal_list = "remove2.lst";
    Require(CopySectionOnFake(files, section.name, "section.out") == 0);
    LiteralFilterResult filtered = LiteralFilter(files, kFiles[4 + kind], removal_list);
    (kind == 0 ? expected.startup : expected.system) =
        *files.Contents("section.out") + filtered.kept;
    menu_found = filtered.menu_found;
  }
  expected.console = expected::kQuestions + expected::kWritingBoth +
                     (menu_found ? expected::kWarning : "");
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts = SplitFuzzInput(data, size);
  dosfs::FakeDosFiles files;
  for (std::size_t i = 1; i < parts.size() && i <= 6; ++i) files.SetFile(kFiles[i - 1], parts[i]);
  std::string console_input = parts.size() > 7 ? parts[7] : "";
  files.SetConsoleInput(console_input,
                        1 + (parts[0].empty() ? 0 : static_cast<unsigned char>(parts[0][0]) % 7));
  bool write_fault = InjectFault(parts[0], files);

  int status = RunProgramOnFake(files);
  Require(status == 0 || status == 255);
  std::optional<std::string> startup = files.Contents(kFloppy[0]);
  std::optional<std::string> system = files.Contents(kFloppy[1]);
  Require(OnlyWholeLines(startup.value_or("")) && OnlyWholeLines(system.value_or("")));
  if (parts.size() < 7) return 0;  // a missing file: the report is checked by the tests

  Expected expected = ExpectedRun(parts, console_input);
  if (status == 0) {
    Require(startup == expected.startup && system == expected.system);
    Require(files.console_output() == expected.console);
  } else {
    Require(write_fault);
    Require(expected.startup.starts_with(startup.value_or("")));
    Require(expected.system.starts_with(system.value_or("")));
  }
  return 0;
}
