#include "builder/section_copy.h"

#include "textio/input_stream.h"
#include "textio/reports.h"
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
                 std::string_view section_name, std::string& entry_buffer,
                 textio::OutputStream& destination) {
  textio::InputStream sections = textio::InputStream::OpenForReading(files, kSectionFile);
  if (sections.failed()) textio::ReportOpenError(files, console, kSectionFile);
  bool copied = false;
  while (!sections.failed() && !copied) {
    textio::ReadLine(sections, entry_buffer);
    if (!textio::Contains(entry_buffer, section_name)) continue;
    CopyBody(sections, entry_buffer, destination);
    copied = true;
  }
  sections.Close();
}

}  // namespace builder
