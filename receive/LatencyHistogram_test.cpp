#include "receive/LatencyHistogram.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(LatencyHistogram, BucketsAreExactBelowEightThenAtMostAnEighthWide) {
  struct Case {
    std::int64_t micros;
    int bucket;
    std::int64_t top;
  };
  const Case cases[] = {
      {0, 0, 0},
      {7, 7, 7},
      {8, 8, 8},
      {15, 15, 15},
      {16, 16, 17},
      {17, 16, 17},
      {31, 23, 31},
      {1000, 63, 1023},
      {1023, 63, 1023},
      {1024, 64, 1151},
      {-5, 0, 0},
      {2147483647, 231, 2147483647},
      {1LL << 40, 231, 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LatencyHistogram::BucketOf(c.micros), c.bucket) << c.micros;
    EXPECT_EQ(LatencyHistogram::BucketTop(LatencyHistogram::BucketOf(c.micros)), c.top) << c.micros;
  }
  // Every bucket's top falls in that bucket, and the next value in the next one.
  for (int bucket = 0; bucket + 1 < LatencyHistogram::BucketCount; ++bucket) {
    const std::int64_t top = LatencyHistogram::BucketTop(bucket);
    EXPECT_EQ(LatencyHistogram::BucketOf(top), bucket);
    EXPECT_EQ(LatencyHistogram::BucketOf(top + 1), bucket + 1);
  }
}

TEST(LatencyHistogram, PercentilesAreBucketTopsNeverAboveTheLargest) {
  LatencyHistogram h;
  EXPECT_EQ(h.Percentile(500), 0);
  EXPECT_EQ(h.Max(), 0);
  // 98 fast samples, one slow, one very slow.
  for (int i = 0; i < 98; ++i) h.Add(300);
  h.Add(5000);
  h.Add(40000);
  EXPECT_EQ(h.Count(), 100u);
  EXPECT_EQ(h.Percentile(500), 319);  // the top of 300's bucket (288..319)
  EXPECT_EQ(h.Percentile(980), 319);
  EXPECT_EQ(h.Percentile(990), 5119);    // 99th of 100: the slow one's bucket (4608..5119)
  EXPECT_EQ(h.Percentile(1000), 40000);  // the largest, not its bucket's top
  EXPECT_EQ(h.Max(), 40000);
  h.Reset();
  EXPECT_EQ(h.Count(), 0u);
  h.Add(3);
  EXPECT_EQ(h.Percentile(990), 3);
}

}  // namespace
}  // namespace tavrel
