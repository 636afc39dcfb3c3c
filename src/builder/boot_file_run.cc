#include "builder/boot_file_run.h"

#include "builder/line_filter.h"
#include "builder/section_copy.h"
#include "textio/input_stream.h"
#include "textio/reports.h"

namespace builder {

bool BuildBootFile(dosfs::DosFiles& files, textio::OutputStream& console, FloppyGuard& guard,
                   WordListShelf& lists, const BootFile& file, const Answers& answers) {
  // The source is opened and checked before the floppy is taken, so that a
  // missing source is reported as such whatever the floppy is like.
  textio::InputStream source = textio::InputStream::OpenForReading(files, console, file.source);
  if (source.failed()) textio::ReportOpenError(files, console, file.source, source.failure());
  textio::OutputStream& destination = guard.OpenFresh(file);
  if (destination.failed()) {
    textio::ReportOpenError(files, console, file.destination, destination.failure());
  }

  SectionChoice section =
      ChooseSection(ComputeSectionKey(answers.menu_choice, file.kind, answers.windows95));
  CopySection(files, console, section.name, destination);
  bool menu_found = FilterSourceLines(lists, source, destination,
                                      RemovalListFor(section, answers.cd_rom_drivers));
  source.Close();
  destination.Close();
  return menu_found;
}

}  // namespace builder
