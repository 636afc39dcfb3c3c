#ifndef STARTWRIGHT_DOSFS_SIZES_H_
#define STARTWRIGHT_DOSFS_SIZES_H_

#include <cstddef>

namespace dosfs {

// The form a word list takes when its words are held in memory.
enum class HeldWords {
  // A matcher that tests each position against a bitmap of the words'
  // first bytes: the fastest on a host, but some 50 bytes for each word on
  // top of the words, and where the words make it build an automaton, some
  // 25 bytes for each byte of the words and its full transition table.
  kMatcher,
  // Plain words grouped by their first two bytes: little more memory than
  // the words themselves, and on a 386 as fast as the matcher.
  kPlainWords,
};

// The sizes that matter for memory, chosen by each platform: a DOS program
// has one 64 KB segment for code, data, heap and stack; a host has plenty.
// Whatever a platform chooses, the program reads and writes the same bytes.
struct Sizes {
  std::size_t read_buffer;  // bytes asked of the device per read
  std::size_t write_block;  // complete lines collected before a write
  // The most bytes of a source line gathered to be tested against the word
  // lists at once (kAnySize: the whole line); a longer line is tested a
  // piece at a time and, where it is kept, read again to be written.
  std::size_t line_piece;
  HeldWords held_words;     // how a word list that is held is held
  // The most bytes of words a list may have to be held; a longer list is
  // read again from its file for every line it is tested against.
  std::size_t held_word_bytes;
  // The most cells (4 bytes each) the full transition table of a matcher's
  // automaton may take; without room for it, the automaton follows its trie.
  std::size_t matcher_table_cells;
  // Memory set aside at the start and given back when an allocation fails,
  // so that the failure can still be reported and the floppy put back.
  std::size_t memory_reserve;
};

// Whether the program holds word lists as matchers at all: a platform that
// never does (the DOS program, with its 64 KB of code) builds with
// STARTWRIGHT_MATCHERS_LINKED=0 and leaves their code out.
#ifndef STARTWRIGHT_MATCHERS_LINKED
#define STARTWRIGHT_MATCHERS_LINKED 1
#endif
inline constexpr bool kMatchersLinked = STARTWRIGHT_MATCHERS_LINKED != 0;

// Whether the drives may be shared with other programs while this one
// runs: other invocations at once, and links to elsewhere. DOS runs one
// program at a time on drives that have no links; the DOS program builds
// with STARTWRIGHT_SHARED_DRIVES=0 and leaves out the code that waits for
// other invocations and refuses links.
#ifndef STARTWRIGHT_SHARED_DRIVES
#define STARTWRIGHT_SHARED_DRIVES 1
#endif
inline constexpr bool kSharedDrives = STARTWRIGHT_SHARED_DRIVES != 0;

inline constexpr std::size_t kAnySize = static_cast<std::size_t>(-1);

// A host's: large buffers, every list held as a matcher.
inline constexpr Sizes kHostSizes = {
    .read_buffer = 64 * 1024,
    .write_block = 64 * 1024,
    .line_piece = kAnySize,
    .held_words = HeldWords::kMatcher,
    .held_word_bytes = kAnySize,
    .matcher_table_cells = std::size_t{1} << 22,
    .memory_reserve = 64 * 1024,
};

// The DOS program's, for a heap of some 56 KB: where the memory beyond its
// segment (see Platform::far_word_lists) cannot hold a list, one of up to
// 12 KB of words held as plain words, a larger one read again for every
// line, source lines of any length tested 4 KB at a time, and what is left
// for the lines of the section file. The reserve is enough for the report
// and for putting the floppy back, which allocates nothing.
inline constexpr Sizes kDosSizes = {
    .read_buffer = 512,
    .write_block = 512,
    .line_piece = 4096,
    .held_words = HeldWords::kPlainWords,
    .held_word_bytes = 12 * 1024,
    .matcher_table_cells = 0,
    .memory_reserve = 512,
};

}  // namespace dosfs

#endif  // STARTWRIGHT_DOSFS_SIZES_H_
