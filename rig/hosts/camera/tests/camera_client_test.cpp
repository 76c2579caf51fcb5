// The host's channel-command helpers: the channel word's fields, and the reply's fields read by
// offset or as a record, zeros past the reply's end.
#include "rig/hosts/camera/camera_client.h"

#include <gtest/gtest.h>

namespace {

using rig::CameraClient;

TEST(CameraClient, TheChannelWordHoldsTheChannelTheMaskAndTheMasterBit) {
  EXPECT_EQ(CameraClient::ChannelWord(0), 0u);
  EXPECT_EQ(CameraClient::ChannelWord(5), 5u);
  EXPECT_EQ(CameraClient::ChannelWord(1, CameraClient::MaskOf(0) | CameraClient::MaskOf(1)),
            0x0003'0001u);
  EXPECT_EQ(CameraClient::ChannelWord(0, 0, true), 0x8000'0000u);
  // Channel 14, the highest that the mask's 15 bits hold.
  EXPECT_EQ(CameraClient::ChannelWord(0, CameraClient::MaskOf(14), true), 0xC000'0000u);
  // Bits outside the mask's field are not carried into the master bit.
  EXPECT_EQ(CameraClient::ChannelWord(0, 1u << 15), 0u);
}

TEST(CameraClient, AReplyIsReadByOffsetOrAsARecordWithZerosPastItsEnd) {
  CameraClient::ChannelAnswer answer{
      .status = q6isp::wire::Status::kDone, .length = 16, .bytes = {}};
  for (uint8_t n = 0; n < 16; ++n) answer.bytes.push_back(std::byte{n});
  EXPECT_EQ(answer.At<uint16_t>(6), 0x0706);
  EXPECT_EQ(answer.At<uint32_t>(12), 0x0F0E'0D0Cu);
  EXPECT_EQ(answer.At<uint32_t>(14), 0u) << "runs past the reply";
  struct Wide {
    q6isp::wire::sCIspControllerCmdHdrCh header;
    uint32_t value;
    uint32_t beyond;
  };
  const Wide wide = answer.As<Wide>();
  EXPECT_EQ(wide.header.channel, 0x0B0A'0908u);
  EXPECT_EQ(wide.value, 0x0F0E'0D0Cu);
  EXPECT_EQ(wide.beyond, 0u);
}

}  // namespace
