#include "builder/section_copy.h"

#include <string>

#include "builder/data_files.h"
#include "textio/input_stream.h"
#include "textio/text_helpers.h"
#include "textio/text_reading.h"

namespace builder {

namespace {

void CopyBody(textio::InputStream& sections, std::string& entry,
              textio::OutputStream& destination) {
  for (;;) {
    textio::ReadEntry(sections, entry, textio::EntryKind::kLine);
    if (sections.failed() || textio::Contains(entry, kEndMarker)) return;
    destination.WriteLine(entry);
  }
}

}  // namespace

void CopySection(dosfs::DosFiles& files, textio::OutputStream& console,
                 std::string_view section_name, textio::OutputStream& destination) {
  textio::InputStream sections = textio::InputStream::OpenOrReport(files, console, kSectionFile);
  std::string entry;
  bool copied = false;
  while (!sections.failed() && !copied) {
    textio::ReadLine(sections, entry);
    if (!textio::Contains(entry, section_name)) continue;
    CopyBody(sections, entry, destination);
    copied = true;
  }
  sections.Close();
}

}  // namespace builder
