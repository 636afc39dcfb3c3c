#ifndef STARTWRIGHT_TEXTIO_CHECKSUM_H_
#define STARTWRIGHT_TEXTIO_CHECKSUM_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace textio {

// A 32-bit checksum of a run of bytes (FNV-1a), enough to tell a file that
// reads back different from what was written, or a slot torn by a crash.
class Checksum {
 public:
  void Add(std::string_view bytes) {
    for (unsigned char byte : bytes) value_ = (value_ ^ byte) * 16777619u;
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
  void Add(std::string_view bytes) {
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    if (held_ != 0) {
      const std::size_t taken = left < 8 - held_ ? left : 8 - held_;
      std::memcpy(partial_ + held_, at, taken);
      held_ += taken;
      at += taken;
      left -= taken;
      if (held_ < 8) return;
      Mix(partial_);
      held_ = 0;
    }
    for (; left >= 8; at += 8, left -= 8) Mix(at);
    std::memcpy(partial_, at, left);
    held_ = left;
  }
  std::uint32_t value() const {
    StreamSum last = *this;
    // The bytes of a last part word are mixed in after zeros, and how many
    // there were after them, so that no run of zeros goes unnoticed.
    std::memset(last.partial_ + held_, 0, 8 - held_);
    last.Mix(last.partial_);
    last.state_ = (last.state_ ^ held_) * kMultiplier;
    return static_cast<std::uint32_t>(last.state_ ^ (last.state_ >> 32));
  }

 private:
  static constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  void Mix(const char* eight) {
    std::uint64_t word;
    std::memcpy(&word, eight, 8);
    // The rotation carries the high bits of each product down into the
    // next; the constant keeps a run of zeros from leaving the state at zero.
    const std::uint64_t product = (state_ ^ word) * kMultiplier;
    state_ = (product << 31 | product >> 33) ^ 0x2545F4914F6CDD1Dull;
  }

  std::uint64_t state_ = 0;
  char partial_[8] = {};
  std::size_t held_ = 0;
};

}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_CHECKSUM_H_
