#include "kernel/core/trace_list.h"

#include <array>

#include <gmock/gmock.h>

namespace {

TEST(TraceList, RecordsChangesOfTheMaskAndVectors) {
  std::array<uint32_t, 4> ring{};
  kernel::TraceList list;
  list.AddTiming(ring, base::Ticks(0x20), true);
  list.AddTiming(ring, base::Ticks(0x30), true);  // No change.
  list.AddTiming(ring, base::Ticks(0x20 + 0x5'1234'5678), false);
  list.AddVector(ring, 0x10011);
  EXPECT_THAT(ring, testing::ElementsAre(0x20B, 0x2345'6783, 0x51 << 1, 0x8008F));

  list.AddVector(ring, 1);
  EXPECT_EQ(ring[0], 0xF);
}

}  // namespace
