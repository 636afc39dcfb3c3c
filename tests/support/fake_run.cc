#include "fake_run.h"

#include "builder/section_copy.h"
#include "dialogue/dialogue.h"
#include "dosfs/program_end.h"

namespace {

// Runs `body` in the process that has just started.
int RunStarted(dosfs::FakeDosFiles& files, const std::function<void()>& body) {
  dosfs::ProgramEnd end(files);
  try {
    body();
  } catch (const dosfs::FakeDosFiles::ProgramEnded& ended) {
    return ended.status;
  }
  return files.ended() ? files.end_status() : 0;
}

}  // namespace

int RunUntilEnd(dosfs::FakeDosFiles& files, const std::function<void()>& body) {
  files.StartProcess();
  return RunStarted(files, body);
}

int CopySectionOnFake(dosfs::FakeDosFiles& files, std::string_view section,
                      const std::string& destination) {
  textio::OutputStream console = textio::OutputStream::StandardOutput(files);
  return RunUntilEnd(files, [&] {
    // Written straight into `destination`: it serves as its own temporary.
    textio::OutputStream out =
        textio::OutputStream::CreateBootDiskFile(files, console, destination, destination);
    builder::CopySection(files, console, section, out);
    out.Close();
  });
}

int RunProgramOnFake(dosfs::FakeDosFiles& files) {
  return RunUntilEnd(files, [&] { dialogue::RunStartwright(files, files); });
}

int RunProgramInside(dosfs::FakeDosFiles& files, std::string input) {
  files.StartInnerProcess(std::move(input));
  const int status = RunStarted(files, [&] { dialogue::RunStartwright(files, files); });
  files.LeaveInnerProcess();
  return status;
}

void FakeMachine::InstallOn(dosfs::FakeDosFiles& files) const {
  files.SetFile("boot.dat", boot_dat);
  files.SetFile("include.lst", include_lst);
  files.SetFile("remove.lst", remove_lst);
  files.SetFile("remove2.lst", remove2_lst);
  files.SetFile("c:\\autoexec.bat", autoexec_bat);
  files.SetFile("c:\\config.sys", config_sys);
}

FakeMachine NamedSections() {
  FakeMachine machine;
  for (const char* name :
       {"zandor1.dat", "zandor2.dat", "zandor3.dat", "quell2.dat", "quell3.dat", "gyre2.dat",
        "gyre3.dat", "gostar2.dat", "gostar3.dat", "nerru2.dat", "dorra2.dat"}) {
    machine.boot_dat += std::string("[") + name + "]\r\nREM " + name + "\r\n*BREAK*\r\n";
  }
  machine.include_lst = "MOUSE MSCDEX\r\n";
  machine.remove_lst = "NOTHING\r\n";
  machine.remove2_lst = "MSCDEX\r\n";
  machine.autoexec_bat = "lh mouse\r\nlh mscdex\r\n";
  machine.config_sys = "device=himem.sys\r\n";
  return machine;
}
