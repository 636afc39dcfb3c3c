// The DOS program: no options; the data files are in the current directory.
#include "dialogue/dialogue.h"
#include "dos/dos_dos_files.h"

int main() {
  dos::DosDosFiles files;
  return dialogue::RunStartwright(files);
}
