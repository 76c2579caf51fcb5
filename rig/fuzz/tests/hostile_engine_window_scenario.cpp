// Command slots in the neural engine's host window, on its own board: the host's memory fills the
// window as one region, so a record that runs from the memory the host hands out into the rest
// of the window, or lies wholly past it, is answered in place on either core (once natively
// refused across the two and taken on the emulated core), and a slot past the window is refused
// with a line and comes back empty. Either way the image goes on answering.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include "ombrelfw/wire/command.h"
#include "rig/hosts/ombrel/ombrel_board.h"
#include "rig/testing/scenario.h"
#include "vrn/marlo/wire/board_map.h"

namespace {

using namespace std::chrono_literals;
using namespace ::ombrel::wire;
using rig::MarloBoard;

constexpr uint32_t kHostMemoryEnd = MarloBoard::kHostMemoryBase + MarloBoard::kHostMemorySize;
constexpr uint64_t kWindowEnd =
    vrn::wire::kNeuralEngineBoard.host_window_base + vrn::wire::kNeuralEngineBoard.host_window_size;
/// The engine takes a command of its own size only.
constexpr uint32_t kSlotLength = sizeof(sCBryxCmdConfigGet);

class HostileEngineWindow : public rig::Scenario {
 protected:
  void SetUp() override { ombrel.Boot(); }

  /// Hands the image the slot of `length` bytes at `address`, asking for as many back, and waits
  /// for the slot to come back.
  rig::Slot Send(uint32_t address, uint32_t length) {
    std::optional<rig::Slot> answer;
    ombrel.host().channel("IO").Send({address, length, length},
                                     [&](const rig::Slot& slot) { answer = slot; });
    board.RunUntil([&] { return answer.has_value(); }, 1s, "the slot to come back");
    return *answer;
  }

  /// The image answers its configuration: 3 streams.
  void ExpectAnswering() {
    const sCBryxCmdConfigGet asked{.header = {.id = CBRYX_CMD_CONFIG_GET}};
    const auto reply = ombrel.host().Call("IO", std::as_bytes(std::span(&asked, 1)), sizeof(asked));
    sCBryxCmdConfigGet config{};
    std::memcpy(&config, reply.record.data(), std::min(sizeof config, reply.record.size()));
    EXPECT_EQ(config.header.status, Status::kDone);
    EXPECT_EQ(config.streams.get(), 3u);
  }

  /// `bytes` at `address`, copied a byte at a time: a record across a border of the bus's
  /// regions is written and read all the same.
  void Put(uint32_t address, std::span<const std::byte> bytes) {
    for (size_t n = 0; n < bytes.size(); ++n)
      ombrel.memory().WriteBytes(address + n, bytes.subspan(n, 1));
  }
  sCBryxCmdConfigGet Take(uint32_t address) {
    sCBryxCmdConfigGet record{};
    auto* out = reinterpret_cast<std::byte*>(&record);
    for (size_t n = 0; n < sizeof record; ++n) out[n] = ombrel.memory().Bytes(address + n, 1)[0];
    return record;
  }

  rig::ombrel::OmbrelBoard ombrel{board, "ombrelfw"};
};

class HostileEngineWindowPlace : public HostileEngineWindow,
                                 public testing::WithParamInterface<uint32_t> {};

TEST_P(HostileEngineWindowPlace, ARecordTheHostWroteThereIsAnsweredInPlace) {
  const uint32_t address = GetParam();
  const sCBryxCmdConfigGet asked{.header = {.id = CBRYX_CMD_CONFIG_GET}};
  Put(address, std::as_bytes(std::span(&asked, 1)));
  const rig::Slot answer = Send(address, kSlotLength);
  EXPECT_EQ(answer.address, address);
  EXPECT_EQ(answer.length, kSlotLength);
  const sCBryxCmdConfigGet reply = Take(address);
  EXPECT_EQ(reply.header.status, Status::kDone);
  EXPECT_EQ(reply.streams.get(), 3u);
  ExpectAnswering();
}

// A record half in the host's own memory and half past it (the slot that the two cores once
// judged apart), one just past the host's memory, and the window's last record.
INSTANTIATE_TEST_SUITE_P(InTheWindow, HostileEngineWindowPlace,
                         testing::Values(kHostMemoryEnd - kSlotLength / 2, kHostMemoryEnd,
                                         static_cast<uint32_t>(kWindowEnd - kSlotLength)));

TEST_F(HostileEngineWindow, ASlotPastTheWindowIsRefusedAndComesBackEmpty) {
  constexpr auto kPast = static_cast<uint32_t>(kWindowEnd);
  const rig::Slot answer = Send(kPast, kSlotLength);
  EXPECT_EQ(answer.address, kPast);
  EXPECT_EQ(answer.length, 0u);
  char line[96];
  std::snprintf(line, sizeof line, "command at %#x, %u bytes, is not in host memory", kPast,
                kSlotLength);
  ombrel.host().AwaitLog(line);
  ExpectAnswering();
}

}  // namespace
