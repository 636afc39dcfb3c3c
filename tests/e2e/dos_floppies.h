#ifndef STARTWRIGHT_TESTS_E2E_DOS_FLOPPIES_H_
#define STARTWRIGHT_TESTS_E2E_DOS_FLOPPIES_H_

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// What a floppy holds: each entry of its root by upper-case name, a file
// with its bytes, a folder as "<folder>". DOSBox gives the files it creates
// upper-case names, where the host build keeps the program's spelling; two
// host files of one DOS name (a new file made beside an old one of another
// case) are a fault, and show as "<two files of this name>".
using Floppy = std::map<std::string, std::string>;

// A floppy folder of a host.
Floppy ReadFloppyFolder(const std::filesystem::path& folder);

std::vector<std::string> NamesOn(const Floppy& floppy);

#endif  // STARTWRIGHT_TESTS_E2E_DOS_FLOPPIES_H_
