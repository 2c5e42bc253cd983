#include "receive/LatencyHistogram.h"

#include <bit>

namespace tavrel {

int LatencyHistogram::BucketOf(std::int64_t micros) {
  if (micros < SubBuckets) return micros < 0 ? 0 : static_cast<int>(micros);
  const auto value = static_cast<std::uint64_t>(micros);
  const int exponent = 63 - std::countl_zero(value);  // 3 and up
  const int bucket = SubBuckets + (exponent - 3) * SubBuckets + static_cast<int>((value >> (exponent - 3)) & 7);
  return bucket < BucketCount ? bucket : BucketCount - 1;
}

std::int64_t LatencyHistogram::BucketTop(int bucket) {
  if (bucket < SubBuckets) return bucket;
  const int exponent = (bucket - SubBuckets) / SubBuckets + 3;
  const std::int64_t sub = (bucket - SubBuckets) % SubBuckets;
  return ((SubBuckets + sub + 1) << (exponent - 3)) - 1;
}

void LatencyHistogram::Add(std::int64_t micros) {
  if (micros < 0) micros = 0;  // a clock that stepped back: as fast as can be
  ++counts_[BucketOf(micros)];
  ++count_;
  if (micros > max_) max_ = micros;
}

std::int64_t LatencyHistogram::Percentile(int perMille) const {
  if (count_ == 0) return 0;
  // The rank of the sample: the smallest n with n / count >= perMille / 1000.
  std::uint64_t rank = (static_cast<std::uint64_t>(count_) * static_cast<std::uint64_t>(perMille) + 999) / 1000;
  if (rank == 0) rank = 1;
  std::uint64_t seen = 0;
  for (int bucket = 0; bucket < BucketCount; ++bucket) {
    seen += counts_[bucket];
    if (seen >= rank) return BucketTop(bucket) < max_ ? BucketTop(bucket) : max_;
  }
  return max_;
}

}  // namespace tavrel
