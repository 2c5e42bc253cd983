#pragma once
#include <array>
#include <cstdint>

namespace tavrel {

// Latencies in microseconds in a fixed set of buckets: exact below 8 µs, then eight buckets to
// each power of two (at most 12.5 % wide) up to about 36 minutes; longer ones count in the
// last. Adding never allocates or blocks.
class LatencyHistogram {
 public:
  static constexpr int SubBuckets = 8;
  static constexpr int BucketCount = SubBuckets + 28 * SubBuckets;  // to 2^31 µs

  // The bucket of a latency, and the largest latency that bucket holds.
  static int BucketOf(std::int64_t micros);
  static std::int64_t BucketTop(int bucket);

  void Add(std::int64_t micros);
  void Reset() { *this = LatencyHistogram(); }

  std::uint32_t Count() const { return count_; }
  std::int64_t Max() const { return max_; }
  // The latency that perMille of the samples do not exceed: the top of its bucket, never more
  // than the largest sample. 0 without samples.
  std::int64_t Percentile(int perMille) const;

 private:
  std::array<std::uint32_t, BucketCount> counts_{};
  std::uint32_t count_ = 0;
  std::int64_t max_ = 0;
};

}  // namespace tavrel
