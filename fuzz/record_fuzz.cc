// Arbitrary bytes at the record's name on a floppy that also holds the boot
// files, a user's file and files at every name a run picks first. A run
// takes the floppy and then fails; whatever the bytes, it never renames,
// replaces or removes a file that no valid record names: what is no record
// leaves the floppy exactly as it was, and a valid one changes only the
// names it lists (and the name a record is made under).
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "builder/record_format.h"
#include "dosfs/dos_path.h"
#include "dosfs/fake_dos_files.h"
#include "fake_run.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr char kRecordKey[] = "A:\\STARTWR.REC";
constexpr char kPendingKey[] = "A:\\STARTWR.RE_";

// The upper-case paths on drive A that a valid record lets a run change.
std::set<std::string> ListedNames(const builder::DecodedRecord& record) {
  std::set<std::string> names = {kRecordKey, kPendingKey};
  if (record.kind != builder::RecordKind::kValid) return names;
  for (const builder::ReplacedNames& file : record.slot.files) {
    for (const std::string& name : {file.destination, file.fresh, file.kept}) {
      names.insert(dosfs::UpperCaseName("A:\\" + name));
    }
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  dosfs::FakeDosFiles files;
  FakeMachine machine;
  machine.InstallOn(files);
  files.FaultsFor("c:\\config.sys").refuse_open = true;  // fails once the floppy is taken
  files.SetConsoleInput("n\nn\n2\n");
  for (const char* name : {"AUTOEXEC.BAT", "CONFIG.SYS", "USER.TXT", "STARTWR1.NEW",
                           "STARTWR1.OLD", "STARTWR2.NEW", "STARTWR2.OLD"}) {
    files.SetFile(std::string("a:\\") + name, std::string("user's ") + name);
  }
  files.SetFile(kRecordKey, bytes);
  const std::map<std::string, std::string> before = files.DriveContents('A');

  Require(RunProgramOnFake(files) == 255);
  const std::map<std::string, std::string> after = files.DriveContents('A');
  const builder::DecodedRecord record = builder::DecodeRecord(bytes);
  const std::set<std::string> listed = ListedNames(record);
  for (const auto& [key, contents] : before) {
    if (listed.count(key) == 0) Require(after.count(key) == 1 && after.at(key) == contents);
  }
  for (const auto& [key, contents] : after) Require(before.count(key) == 1 || listed.count(key));
  switch (record.kind) {
    case builder::RecordKind::kNotARecord: Require(after == before); break;
    case builder::RecordKind::kValid: break;
  }
  return 0;
}
