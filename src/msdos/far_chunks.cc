/*
 * Keeps one owner per chunk and finds free runs by scanning from the lowest chunk up. Until Hold
 * is called there are no chunks, so Take returns 0.
 */
#include "msdos/far_chunks.h"

namespace msdos {

void FarChunks::Hold(std::uint16_t segment, std::uint32_t paragraphs) {
  first_segment_ = segment;
  count_ = paragraphs / kChunkParagraphs;
  if (count_ > kMostChunks) count_ = kMostChunks;
  for (std::size_t i = 0; i < count_; ++i) owners_[i] = 0;
}

std::uint16_t FarChunks::Take(Owner owner, std::size_t count) {
  std::size_t free_run = 0;
  for (std::size_t i = 0; i < count_ && count > 0; ++i) {
    // An owned chunk sets the run back to nothing.
    free_run = owners_[i] == 0 ? free_run + 1 : 0;
    if (free_run < count) continue;
    // With a count of 3 reached at chunk 5, the run starts at chunk 3.
    std::size_t start = i + 1 - count;
    for (std::size_t j = start; j <= i; ++j) owners_[j] = owner;
    return static_cast<std::uint16_t>(first_segment_ + start * kChunkParagraphs);
  }
  // A count of 0 ends here too.
  return 0;
}

void FarChunks::GiveBack(Owner owner) {
  for (std::size_t i = 0; i < count_; ++i) {
    if (owners_[i] == owner) owners_[i] = 0;
  }
}

std::size_t FarChunks::free_chunks() const {
  std::size_t free = 0;
  for (std::size_t i = 0; i < count_; ++i) free += owners_[i] == 0 ? 1 : 0;
  return free;
}

}  // namespace msdos
