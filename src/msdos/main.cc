// The DOS program: no options; the data files are in the current directory.
#include "dialogue/dialogue.h"
#include "dosfs/program_end.h"
#include "msdos/int21_files.h"

int main() {
  msdos::Int21Files files;
  dosfs::ProgramEnd end(files);
  dialogue::RunStartwright(files, files);
}
