/*
 * Each builder makes a whole Refusal in one expression: Refused sets the kind alone, and the
 * others start from it and add the facts they are given. A field that a builder leaves alone keeps
 * what default construction of Refusal gives it.
 */
#ifndef STARTWRIGHT_TESTS_SUPPORT_REFUSAL_VALUES_H_
#define STARTWRIGHT_TESTS_SUPPORT_REFUSAL_VALUES_H_

#include <cstdint>
#include <string>

#include "fatfs/image_recognition.h"

// The verdicts a test expects of the image recognition, or words: a kind
// and the facts that refusal carries.
namespace fatfs::refusal_values {

inline Refusal Refused(RefusalKind kind) {
  Refusal refusal;
  refusal.kind = kind;
  return refusal;
}

// The caller chooses the kind here, while the builders below fix their own.
inline Refusal OfFormat(RefusalKind kind, ForeignFormat format) {
  Refusal refusal = Refused(kind);
  refusal.format = format;
  return refusal;
}

inline Refusal Vhd(VhdKind vhd) {
  Refusal refusal = Refused(RefusalKind::kVhd);
  refusal.vhd = vhd;
  return refusal;
}

inline Refusal Damaged(const std::string& problem, bool in_partition) {
  Refusal refusal = Refused(RefusalKind::kDamaged);
  refusal.problem = problem;
  refusal.in_partition = in_partition;
  return refusal;
}

// Both counts have one type, so swapped arguments would still compile: Truncated(1000, 600) gives
// needed_bytes 1000 and size 600.
inline Refusal Truncated(std::uint64_t needed, std::uint64_t size) {
  Refusal refusal = Refused(RefusalKind::kTruncated);
  refusal.needed_bytes = needed;
  refusal.size = size;
  return refusal;
}

// The volume's bytes come first, then the partition's; the compiler cannot tell them apart.
inline Refusal Overflowing(std::uint64_t volume, std::uint64_t partition) {
  Refusal refusal = Refused(RefusalKind::kVolumeOverflows);
  refusal.volume_bytes = volume;
  refusal.partition_bytes = partition;
  return refusal;
}

inline Refusal NotAnImage(std::uint64_t size) {
  Refusal refusal = Refused(RefusalKind::kNotAnImage);
  refusal.size = size;
  return refusal;
}

}  // namespace fatfs::refusal_values

#endif  // STARTWRIGHT_TESTS_SUPPORT_REFUSAL_VALUES_H_
