#ifndef STARTWRIGHT_TEXTIO_STREAM_STATE_H_
#define STARTWRIGHT_TEXTIO_STREAM_STATE_H_

namespace textio {

// The state flags of a text stream. Flags are only ever added.
inline constexpr int kBad = 1;
inline constexpr int kFailed = 2;
inline constexpr int kAtEnd = 4;

class StreamState {
 public:
  int flags() const { return flags_; }
  bool failed() const { return (flags_ & (kBad | kFailed)) != 0; }
  bool at_end() const { return (flags_ & kAtEnd) != 0; }
  void Add(int flags) { flags_ |= flags; }

 private:
  int flags_ = 0;
};

}  // namespace textio

#endif  // STARTWRIGHT_TEXTIO_STREAM_STATE_H_
