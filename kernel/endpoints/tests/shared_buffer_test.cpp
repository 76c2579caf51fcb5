// The word that names a shared buffer, at the edges of its units.
#include "kernel/endpoints/shared_buffer.h"

#include <gtest/gtest.h>

namespace kernel {
namespace {

TEST(SharedBufferWord, RoundsTheSizeUpInTheSmallestUnitThatHoldsIt) {
  constexpr std::pair<uint64_t, uint64_t> kCases[] = {
      {1792, 0x0010100000000000},    {0x2000, 0x0010200000000000},   {0xFF000, 0x001FF00000000000},
      {0xFF001, 0x0020100000000000}, {0x100000, 0x0020100000000000}, {0x100001, 0x0020200000000000},
  };
  for (const auto& [size, word] : kCases) {
    EXPECT_EQ(_mrl_buffer_request_encode_fwd({{}, size}), word) << size;
  }
}

TEST(SharedBufferWord, CarriesAnUpperHalfAddressBothWays) {
  const BufferRange buffer = DecodeBufferReply(0x00102FA000004000);
  EXPECT_EQ(buffer.address.value(), 0xFFFFFFA000004000);
  EXPECT_EQ(buffer.size, 0x2000u);
  EXPECT_EQ(_mrl_buffer_request_encode_fwd(buffer), 0x00102FA000004000u);
  EXPECT_EQ(DecodeBufferReply(0x0030200000004000).size, 0u);
}

}  // namespace
}  // namespace kernel
