#include "textio/checksum.h"

#include <cstring>

namespace textio {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

}  // namespace

void StreamSum::Add(std::string_view bytes) {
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

std::uint32_t StreamSum::value() const {
  StreamSum last = *this;
  // The bytes of a last part word are mixed in after zeros, and how many
  // there were after them, so that no run of zeros goes unnoticed.
  std::memset(last.partial_ + held_, 0, 8 - held_);
  last.Mix(last.partial_);
  std::uint64_t sum = held_;
  for (std::uint64_t lane : last.lanes_) sum = (sum ^ lane) * kMultiplier;
  return static_cast<std::uint32_t>(sum ^ (sum >> 32));
}

void StreamSum::Mix(const char* eight) {
  std::uint64_t word;
  std::memcpy(&word, eight, 8);
  // The rotation carries the high bits of each product down into the next;
  // the constant keeps a run of zeros from leaving the state at zero.
  std::uint64_t& lane = lanes_[next_lane_];
  next_lane_ = (next_lane_ + 1) % kLanes;
  const std::uint64_t product = (lane ^ word) * kMultiplier;
  lane = (product << 31 | product >> 33) ^ 0x2545F4914F6CDD1Dull;
}

}  // namespace textio
