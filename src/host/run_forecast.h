#ifndef STARTWRIGHT_HOST_RUN_FORECAST_H_
#define STARTWRIGHT_HOST_RUN_FORECAST_H_

#include <optional>
#include <string>

#include "dialogue/dialogue.h"
#include "dosfs/dos_files.h"

namespace host {

// Looks, before the first question, at the files a run opens and reads
// whatever the answers: c:\autoexec.bat, c:\config.sys, boot.dat, include.lst
// where a source has a line, and the removal list of a boot file where the
// answers given fix it and the run would open it (a source line and a word
// of include.lst). Follows the run's order and its conditions, and gives
// the line that tells the user where the run will stop, for the first of
// them that is missing or cannot be read:
//   startwright: c:\autoexec.bat (HOST PATH) is missing: the run will stop there
//   startwright: boot.dat (HOST PATH) cannot be read (REASON): the run will stop there
// the host path and reason as the refused call gave them. Nothing where
// every one of them reads.
// Only opens, reads and closes: never writes, never waits for a drive, and
// never ends the program.
std::optional<std::string> ForecastStop(dosfs::DosFiles& files, const dialogue::GivenAnswers& given);

// Tells the user (Explainer::Tell) the line ForecastStop gives, if any.
void TellForecastStop(dosfs::DosFiles& files, const dialogue::GivenAnswers& given);

}  // namespace host

#endif  // STARTWRIGHT_HOST_RUN_FORECAST_H_
