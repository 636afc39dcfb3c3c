#ifndef STARTWRIGHT_MSDOS_FAR_CHUNKS_H_
#define STARTWRIGHT_MSDOS_FAR_CHUNKS_H_

#include <cstddef>
#include <cstdint>

namespace msdos {

// The memory beyond the program's segment, handed out in chunks of 4 KB,
// each owned by one user (a word list) until that user gives all of its
// chunks back at once. Equal chunks keep the memory from fragmenting
// whatever order lists are released in; a user that needs more than one
// chunk for one object takes a run of chunks side by side. Only the
// bookkeeping is here: the memory itself is reached elsewhere.
class FarChunks {
 public:
  using Owner = std::uint8_t;  // 0 marks a free chunk
  static constexpr std::uint16_t kChunkParagraphs = 256;
  // All of conventional memory, 640 KB, at most.
  static constexpr std::size_t kMostChunks = 160;

  // Hands out the whole chunks of the `paragraphs` paragraphs from
  // `segment` on (a partial last chunk is left alone).
  void Hold(std::uint16_t segment, std::uint32_t paragraphs);
  // The segment of the first run of `count` free chunks side by side, now
  // `owner`'s; 0 when there is none.
  std::uint16_t Take(Owner owner, std::size_t count);
  // Frees every chunk of `owner`.
  void GiveBack(Owner owner);
  std::size_t free_chunks() const;

 private:
  std::uint16_t first_segment_ = 0;
  std::size_t count_ = 0;
  Owner owners_[kMostChunks] = {};
};

}  // namespace msdos

#endif  // STARTWRIGHT_MSDOS_FAR_CHUNKS_H_
