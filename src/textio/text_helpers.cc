#include "textio/text_helpers.h"

#include <cstdint>
#include <cstring>

#include "textio/byte_vectors.h"

namespace textio {

namespace {

char UpperByte(char c) {
  auto byte = static_cast<unsigned char>(c);
  return static_cast<char>(byte ^ ((static_cast<unsigned char>(byte - 'a') < 26) << 5));
}

// Eight bytes at a time: each byte's top bit says whether it is from "a" to
// "z", and that bit, moved to 0x20, flips the letter's case. Bytes of 0x80
// and above are left out of the test, so they never change.
std::uint64_t UpperEight(std::uint64_t bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kTops = 0x8080808080808080ull;
  const std::uint64_t low_seven = bytes & ~kTops;
  const std::uint64_t from_a = low_seven + (0x80 - 'a') * kOnes;
  const std::uint64_t past_z = low_seven + (0x80 - 'z' - 1) * kOnes;
  const std::uint64_t letters = from_a & ~past_z & ~bytes & kTops;
  return bytes ^ (letters >> 2);
}

// A word of the platform's width: eight bytes on a host, four on DOS.
using Word = std::size_t;
constexpr Word kOnes = ~Word{0} / 0xFF;

Word LoadWord(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The top bit of each byte of `word` that equals `byte` is set (and maybe
// that of a byte above one that does: a place to look at, never one missed).
Word BytesEqual(Word word, char byte) {
  const Word x = word ^ (kOnes * static_cast<unsigned char>(byte));
  return (x - kOnes) & ~x & (kOnes << 7);
}

// Asks `found_in_block` about `positions` a block of `width` at a time, in
// order, for the first place it finds. The last block ends at the last
// position, over some positions seen already.
template <typename FoundInBlock>
std::size_t FindByBlocks(std::size_t positions, std::size_t width, FoundInBlock found_in_block) {
  std::size_t from = 0;
  for (; from + width <= positions; from += width) {
    if (const std::size_t found = found_in_block(from); found != std::string_view::npos) return found;
  }
  return from < positions ? found_in_block(positions - width) : std::string_view::npos;
}

#if STARTWRIGHT_BYTE_VECTORS
// Sixteen positions at a time: those whose first and last bytes are the
// word's are few, and only they are compared.
std::size_t FindByVectors(std::string_view text, std::string_view word) {
  const std::size_t last = word.size() - 1;
  const char* const at = text.data();
  const std::size_t positions = text.size() - last;
  const Bytes16 first_byte = Splat16(static_cast<unsigned char>(word[0]));
  const Bytes16 last_byte = Splat16(static_cast<unsigned char>(word[last]));
  auto found_in_block = [&](std::size_t from) {
    Bytes16 marked = (Bytes16)(Load16(at + from) == first_byte) & (Bytes16)(Load16(at + from + last) == last_byte);
    while (AnyOf(marked)) {
      const std::size_t i = FirstOf(marked);
      if (std::memcmp(at + from + i, word.data(), word.size()) == 0) return from + i;
      marked[i] = 0;
    }
    return std::string_view::npos;
  };
  return FindByBlocks(positions, 16, found_in_block);
}
#endif

}  // namespace

std::size_t Find(std::string_view text, std::string_view word) {
#if STARTWRIGHT_BYTE_VECTORS
  if (word.size() >= 2 && text.size() >= word.size() + 15) return FindByVectors(text, word);
#endif
  // Where the machine word is narrow (DOS), the library's search, which
  // finds the first byte with a string instruction there, costs less than
  // testing a word of positions at a time.
  const std::size_t last = word.size() - 1;
  if (sizeof(Word) < 8 || word.size() <= 1 || text.size() < word.size() + sizeof(Word) - 1) {
    return text.find(word);
  }
  const char* const at = text.data();
  const std::size_t positions = text.size() - last;
  // A word's worth of positions at a time, as above.
  auto found_in_block = [&](std::size_t from) {
    if ((BytesEqual(LoadWord(at + from), word[0]) & BytesEqual(LoadWord(at + from + last), word[last])) == 0) {
      return std::string_view::npos;
    }
    for (std::size_t i = from; i < from + sizeof(Word); ++i) {
      if (std::memcmp(at + i, word.data(), word.size()) == 0) return i;
    }
    return std::string_view::npos;
  };
  return FindByBlocks(positions, sizeof(Word), found_in_block);
}

bool Contains(std::string_view text, std::string_view word) { return Find(text, word) != std::string_view::npos; }

void ToUpper(std::string& text) { ToUpper(text.data(), text.size()); }

#if STARTWRIGHT_BYTE_VECTORS
namespace {

Bytes16 UpperSixteen(Bytes16 bytes) {
  const Bytes16 letters = (Bytes16)((Bytes16)(bytes - Splat16('a')) < Splat16(26));
  return bytes ^ (letters & Splat16(0x20));
}

// As below, sixteen bytes at a time.
void ToUpperByVectors(char* text, std::size_t size) {
  char* at = text;
  char* const end = at + size;
  const Bytes16 last = UpperSixteen(Load16(end - 16));
  for (; end - at > 16; at += 16) Store16(at, UpperSixteen(Load16(at)));
  Store16(end - 16, last);
}

}  // namespace
#endif

void ToUpper(char* text, std::size_t size) {
#if STARTWRIGHT_BYTE_VECTORS
  if (size >= 16) return ToUpperByVectors(text, size);
#endif
  char* at = text;
  char* const end = at + size;
  if (end - at < 8) {
    for (; at < end; ++at) *at = UpperByte(*at);
    return;
  }
  // The last eight bytes are taken first and put back last, over some that
  // the loop has upper-cased already: the same bytes either way, and no
  // loop a byte at a time (nor a read of what was just written).
  std::uint64_t last;
  std::memcpy(&last, end - 8, 8);
  last = UpperEight(last);
  for (; end - at > 8; at += 8) {
    std::uint64_t bytes;
    std::memcpy(&bytes, at, 8);
    bytes = UpperEight(bytes);
    std::memcpy(at, &bytes, 8);
  }
  std::memcpy(end - 8, &last, 8);
}

void CutAtNul(std::string& text) {
  std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
}

std::string Joined(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (std::string_view part : parts) text.append(part);
  return text;
}

}  // namespace textio
