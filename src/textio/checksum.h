#ifndef STARTWRIGHT_TEXTIO_CHECKSUM_H_
#define STARTWRIGHT_TEXTIO_CHECKSUM_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textio {

// A 32-bit checksum of a run of bytes (FNV-1a), enough to tell a file that
// reads back different from what was written, or a slot torn by a crash.
class Checksum {
 public:
  void Add(std::string_view bytes) {
    for (char byte : bytes) value_ = (value_ ^ static_cast<unsigned char>(byte)) * 16777619u;
  }
  std::uint32_t value() const { return value_; }

 private:
  std::uint32_t value_ = 2166136261u;
};

// A checksum of a stream of bytes, to tell a file that reads back different
// from what was written. It is never stored, so it is free to take eight
// bytes a step where Checksum takes one; the value does not depend on how
// the stream is cut into the runs given to Add.
class StreamSum {
 public:
  void Add(std::string_view bytes);
  std::uint32_t value() const;

 private:
  // Each word goes to the next of four lanes in turn, so that the products
  // of neighbouring words need not wait for one another.
  static constexpr std::size_t kLanes = 4;
  void Mix(const char* eight);

  std::uint64_t lanes_[kLanes] = {};
  std::size_t next_lane_ = 0;
  char partial_[8] = {};
  std::size_t held_ = 0;
};

}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_CHECKSUM_H_
