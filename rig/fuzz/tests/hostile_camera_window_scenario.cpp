// Command slots that name the image's host window past the memory that the host hands out: the
// host's memory fills the window, so the image takes the record that lies there, as it does on a
// device, on either core: one the host wrote is answered in place, and the zeroes of memory that
// nobody wrote are a system start, which leaves the stream alone. A slot past the window is
// refused with a line and comes back empty. Either way the image goes on answering.
#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using rig::CameraBoard;

constexpr uint32_t kHostMemoryEnd = bsp::wire::kSharedBase + CameraBoard::kHostMemorySize;

class HostileCameraWindow : public rig::HostileCameraFixture {
 protected:
  /// Hands the image the slot of `length` bytes at `address`, asking for as many back, and waits
  /// for the slot to come back.
  rig::Slot Send(uint32_t address, uint32_t length) {
    std::optional<rig::Slot> answer;
    camera.host().channel("IO").Send({address, length, length},
                                     [&](const rig::Slot& slot) { answer = slot; });
    board.RunUntil([&] { return answer.has_value(); }, 1s, "the slot to come back");
    return *answer;
  }
};

class HostileCameraWindowPlace : public HostileCameraWindow,
                                 public testing::WithParamInterface<uint32_t> {};

TEST_P(HostileCameraWindowPlace, ARecordTheHostWroteThereIsAnsweredInPlace) {
  const uint32_t address = GetParam();
  camera.memory().WriteBytes(address,
                             stream.client().Encode(CISP_CMD_CONFIG_GET, ConfigGetCommand{}));
  const rig::Slot answer = Send(address, sizeof(ConfigGetCommand));
  EXPECT_EQ(answer.address, address);
  EXPECT_EQ(answer.length, sizeof(ConfigGetCommand));
  const auto reply = camera.memory().Read<ConfigGetCommand>(address);
  EXPECT_EQ(reply.header.status.get(), Status::kDone);
  EXPECT_EQ(reply.channel_count.get(), 6u);
  ExpectAnswering();
}

// Just past the host's own memory, a word with the top bit set, and the window's last record.
INSTANTIATE_TEST_SUITE_P(PastTheHostsOwnMemory, HostileCameraWindowPlace,
                         testing::Values(kHostMemoryEnd, 0x8000'0000u,
                                         static_cast<uint32_t>(CameraBoard::kHostWindowEnd -
                                                               sizeof(ConfigGetCommand))));

// A slot as the hostile host bent it (seed 3, message 68): its memory, which nobody wrote, reads
// as a system start with mode 0, and a second start leaves channel 0 streaming.
TEST_F(HostileCameraWindow, MemoryThatNobodyWroteIsTakenAsTheSystemStartItReadsAs) {
  constexpr uint32_t kBent = 0x82eb'cc48;
  const rig::Slot answer = Send(kBent, sizeof(StartStopCommand));
  EXPECT_EQ(answer.length, sizeof(StartStopCommand));
  const auto reply = camera.memory().Read<StartStopCommand>(kBent);
  EXPECT_EQ(reply.header.id.get(), CISP_CMD_START);
  EXPECT_EQ(reply.header.status.get(), Status::kDone);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(ExpectStreamingAndMainJob());
}

TEST_F(HostileCameraWindow, ASlotPastTheWindowIsRefusedAndComesBackEmpty) {
  constexpr auto kPast = static_cast<uint32_t>(CameraBoard::kHostWindowEnd);
  const rig::Slot answer = Send(kPast, sizeof(ConfigGetCommand));
  EXPECT_EQ(answer.address, kPast);
  EXPECT_EQ(answer.length, 0u);
  camera.host().AwaitLog("command at 0xa0000000, 28 bytes, is not in host memory");
  ExpectAnswering();
}

}  // namespace
