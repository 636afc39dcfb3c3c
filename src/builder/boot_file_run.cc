#include "builder/boot_file_run.h"

#include "builder/line_filter.h"
#include "builder/section_copy.h"
#include "textio/input_stream.h"
#include "textio/reports.h"

namespace builder {

inline constexpr std::string_view kRemovalListWithoutCdRom = "remove2.lst";

bool BuildBootFile(dosfs::DosFiles& files, textio::OutputStream& console,
                   std::string_view source_path, std::string_view destination_path,
                   TextBuffers& buffers, FileKind kind, char windows95_answer,
                   std::int16_t menu_choice, std::string removal_list_name) {
  // Both opens come before either check, so the destination is created or
  // emptied even when the source is missing.
  textio::InputStream source = textio::InputStream::OpenForReading(files, source_path);
  textio::OutputStream destination =
      textio::OutputStream::CreateBootDiskFile(files, std::string(destination_path), console);
  if (source.failed()) textio::ReportOpenError(files, console, source_path);
  if (destination.failed()) textio::ReportOpenError(files, console, destination_path);

  SectionChoice section = ChooseSection(ComputeSectionKey(menu_choice, kind, windows95_answer));
  if (section.forces_remove2) removal_list_name = kRemovalListWithoutCdRom;

  CopySection(files, console, section.name, buffers.entry, destination);
  bool menu_found = FilterSourceLines(files, console, source, destination, buffers.line,
                                      buffers.entry, buffers.removal, removal_list_name);
  source.Close();
  destination.Close();
  return menu_found;
}

}  // namespace builder
