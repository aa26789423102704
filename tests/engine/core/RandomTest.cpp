/*
 * Checks the bounds of the random ranges and that a seed fixes the sequence.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"

TEST(Random, RangesHonourTheirEnds) {
  engine::Rng rng(42);
  std::set<int> seenExclusive, seenInclusive;
  // With five possible values, 2000 draws practically cannot miss one, and the fixed seed makes
  // the outcome repeatable.
  for (int i = 0; i < 2000; ++i) {
    const int a = rng.Range(0, 5);
    ASSERT_GE(a, 0);
    ASSERT_LT(a, 5);
    seenExclusive.insert(a);
    const int b = rng.RangeInclusive(0, 4);
    ASSERT_GE(b, 0);
    ASSERT_LE(b, 4);
    seenInclusive.insert(b);
    const float f = rng.Range(2.f, 3.f);
    ASSERT_GE(f, 2.f);
    ASSERT_LE(f, 3.f);
  }
  EXPECT_EQ(seenExclusive.size(), 5u);
  EXPECT_EQ(seenInclusive.size(), 5u);
  // An empty or reversed range returns its first argument.
  EXPECT_EQ(rng.Range(3, 3), 3);
  EXPECT_EQ(rng.Range(5, 1), 5);
  // This span has 2^32 values, so a width computed as max - min + 1 in 32 bits would wrap to 0.
  const int full = rng.RangeInclusive(INT32_MIN, INT32_MAX);
  (void)full;
  EXPECT_GE(rng.RangeInclusive(INT32_MAX - 1, INT32_MAX), INT32_MAX - 1);
}

TEST(Random, ASeedGivesTheSameSequence) {
  engine::Rng a(7), b(7), c(8);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const auto x = a.NextU32();
    EXPECT_EQ(x, b.NextU32());
    // Two seeds may agree on a single draw, so one difference in 100 is enough.
    differs |= x != c.NextU32();
  }
  EXPECT_TRUE(differs);
}
