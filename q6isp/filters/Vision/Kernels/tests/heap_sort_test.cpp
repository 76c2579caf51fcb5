// The two heap sorts against std::sort, with the insertion path's stability below 7 elements.
#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/Vision/Kernels/vision_kernels.h"

namespace {

// An element of three 4-byte words. The tag holds the index at which the element started, so a
// sorted element can be traced back to its original in a saved copy.
struct Keyed {
  int32_t key;
  int32_t tag;
  float extra;
};
static_assert(sizeof(Keyed) == 12);

// A 3-byte element, so a swap that moved only whole 4-byte words would corrupt its neighbours. The
// second tag byte is the complement of the first, which exposes an element put together from two
// others.
struct Odd {
  uint8_t key;
  uint8_t tag[2];
};
static_assert(sizeof(Odd) == 3);

// Subtraction is enough here because the keys stay between 0 and 8; keys far apart in the int32_t
// range would overflow it.
int CompareKeyed(const void* a, const void* b) {
  return static_cast<const Keyed*>(a)->key - static_cast<const Keyed*>(b)->key;
}
int CompareOdd(const void* a, const void* b) {
  return static_cast<const Odd*>(a)->key - static_cast<const Odd*>(b)->key;
}
int CompareInt(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return (x > y) - (x < y);
}

TEST(BmHeapsort, SortsLikeStdSortForEveryCountAndElementSize) {
  std::mt19937 random(7);
  // The counts run through the empty array, the insertion path (1 to 6) and the heap path (7 to
  // 64).
  for (size_t n = 0; n <= 64; ++n) {
    std::vector<Keyed> words(n);
    std::vector<Odd> bytes(n);
    std::vector<int> ints(n);
    for (size_t i = 0; i < n; ++i) {
      const int key = static_cast<int>(random() % 9);  // Many ties.
      words[i] = {key, static_cast<int32_t>(i), 0.5f * key};
      bytes[i] = {static_cast<uint8_t>(key), {static_cast<uint8_t>(i), static_cast<uint8_t>(~i)}};
      ints[i] = static_cast<int>(random() % 1000) - 500;
    }
    auto ref = ints;
    std::sort(ref.begin(), ref.end());
    ASSERT_EQ(bmHeapsort(ints.data(), n, sizeof(int), CompareInt), 0);
    EXPECT_EQ(ints, ref) << n;

    const auto before = words;
    ASSERT_EQ(bmHeapsort(words.data(), n, sizeof(Keyed), CompareKeyed), 0);
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end(),
                               [](const Keyed& a, const Keyed& b) { return a.key < b.key; }));
    // Whole elements move: every tag keeps its key and its float.
    for (const Keyed& k : words) {
      EXPECT_EQ(before[k.tag].key, k.key);
      EXPECT_EQ(before[k.tag].extra, k.extra);
    }
    ASSERT_EQ(bmHeapsort(bytes.data(), n, sizeof(Odd), CompareOdd), 0);
    for (size_t i = 0; i < n; ++i) {
      // The operator ~ promotes to int, so the cast must narrow the result again: a tag of 5 gives
      // -6, which becomes 250, the stored partner.
      EXPECT_EQ(static_cast<uint8_t>(~bytes[i].tag[0]), bytes[i].tag[1]);
      if (i > 0) EXPECT_LE(bytes[i - 1].key, bytes[i].key);
    }
  }
}

TEST(BmHeapsort, BelowSevenElementsEqualKeysKeepTheirOrder) {
  std::array<Keyed, 6> six{{{3, 0, 0}, {1, 1, 0}, {3, 2, 0}, {1, 3, 0}, {2, 4, 0}, {1, 5, 0}}};
  ASSERT_EQ(bmHeapsort(six.data(), six.size(), sizeof(Keyed), CompareKeyed), 0);
  // Key 1 sits at positions 1, 3 and 5, key 2 at 4 and key 3 at 0 and 2. Any other order within a
  // group would mean that ties were swapped.
  const std::array<int, 6> tags{1, 3, 5, 4, 0, 2};
  for (size_t i = 0; i < six.size(); ++i) EXPECT_EQ(six[i].tag, tags[i]) << i;
}

TEST(BmHeapsort, SizeZeroIsRefusedUntouched) {
  std::array<int, 3> v{3, 2, 1};
  EXPECT_EQ(bmHeapsort(v.data(), v.size(), 0, CompareInt), -1);
  EXPECT_EQ(v, (std::array<int, 3>{3, 2, 1}));
}

TEST(ZvecVsorti, OrdersIndicesByKeysBothWaysAndLeavesKeys) {
  std::mt19937 random(11);
  for (int n = 0; n <= 50; ++n) {
    std::vector<float> keys(n);
    // Keys are whole numbers from -8 to 8, exact in float, so ties are frequent and the vectors
    // can be compared with ==.
    for (float& k : keys) k = static_cast<float>(random() % 17) - 8.0f;
    const auto keysBefore = keys;
    for (const int order : {1, 0, -1}) {
      std::vector<int64_t> index(n), work(n, 77);
      // Any valid permutation on entry.
      std::iota(index.rbegin(), index.rend(), 0);
      zvec_vsorti(keys.data(), index.data(), work.data(), n, order);
      EXPECT_EQ(keys, keysBefore);
      EXPECT_TRUE(std::all_of(work.begin(), work.end(), [](int64_t w) { return w == 77; }));
      // The sorted copy must read 0 to n - 1, which proves that no index was lost or duplicated.
      auto sorted = index;
      std::sort(sorted.begin(), sorted.end());
      for (int i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i);
      std::vector<float> got(n), ref = keys;
      // Keys are compared through the indices, not the indices themselves, since tied keys may
      // come out in either order.
      for (int i = 0; i < n; ++i) got[i] = keys[index[i]];
      if (order < 0) {
        std::sort(ref.begin(), ref.end(), std::greater<float>());
      } else {
        std::sort(ref.begin(), ref.end());
      }
      EXPECT_EQ(got, ref) << n << " order " << order;
    }
  }
}

TEST(ZvecVsorti, OneElementStaysAndDescendingPutsTheLargestFirst) {
  const float keys[] = {0.5f, 9.0f, -1.0f};
  // The count is that of the indices, not of the keys: one index, pointing at the third key.
  int64_t one[] = {2};
  zvec_vsorti(keys, one, nullptr, 1, 1);
  EXPECT_EQ(one[0], 2);
  int64_t three[] = {0, 1, 2};
  zvec_vsorti(keys, three, nullptr, 3, -1);
  EXPECT_EQ(three[0], 1);
  EXPECT_EQ(three[2], 2);
}

}  // namespace
