// Board 174 with the channel test image, for its scenarios: the camera board with its rails, the
// host's camera client on "IO", the back channel's host, the debug agent's client with the
// harness's steps over it, the ISP's whole register window and the peer window's PMP, id-clear
// and power-domain registers. Boot() waits until power-on has made the channel controller, and
// BootAndStart() goes on to the host's system start. The helpers send channel commands, read the
// stand-ins' call record and what they keep, and the power model's rail switches, and give the
// host's buffer books and memory.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "q6isp/common/imageflow/tests/graph_doubles.h"
#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/tests/isp_channels/isp_channels.h"
#include "q6isp/tests/support/camera_image_scenario.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/multicam_session.h"
#include "q6isp/wire/output_commands.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/buffer_lender.h"

namespace channels_test {

/// The host's system start after the boot.
struct SystemStart {
  /// START's selection (kStartWideAndTele, ...); 0 lets board 174 choose the channels.
  uint32_t selection = 0;
  /// Whether the image's prints are turned on first, so that its lines reach log().
  bool prints = false;
};

class ChannelsScenario : public test_support::CameraImageScenario {
 protected:
  ChannelsScenario() : CameraImageScenario(kImageName) {}

  /// Boots the image and waits until "ISP" is on with its channel controller and the harness
  /// answers; without a channel controller the scenario ends with the boot's log.
  void Boot() { BootUntil(kReady, kNotBuilt, "the channel image's power-on"); }

  /// Boot(), then the prints if asked and START; each is answered done. Run it under
  /// ASSERT_NO_FATAL_FAILURE where further steps follow it.
  void BootAndStart(SystemStart start = {}) {
    using q6isp::wire::Status;
    ASSERT_NO_FATAL_FAILURE(Boot());
    if (start.prints) {
      const q6isp::wire::PrintEnableCommand print{.enable = 1};
      ASSERT_EQ(client.Call(q6isp::wire::CISP_CMD_PRINT_ENABLE, print).status, Status::kDone);
    }
    const q6isp::wire::StartStopCommand command{.selection = start.selection};
    ASSERT_EQ(client.Call(q6isp::wire::CISP_CMD_START, command).status, Status::kDone) << log();
  }

  // Commands on a channel, as the host's driver sends them.

  /// Sends `record` (its first `length` bytes) as channel command `id` on channel word `word`
  /// (rig::CameraClient::ChannelWord); the answer holds the status (u16 at 6) and the reply.
  template <typename Record>
  rig::CameraClient::ChannelAnswer Command(uint16_t id, uint32_t word, const Record& record,
                                           size_t length = sizeof(Record)) {
    return client.Channel(id, word, record, length);
  }
  rig::CameraClient::ChannelAnswer Command(uint16_t id, uint32_t word) {
    return client.Channel(id, word);
  }

  /// Channel `channel`'s crops and output as the host's commands set them for a zoom:
  /// configuration 0, the FES crop {0, 0, 4000, 3000} into a 2000 x 1500 FSCL output, output 0 of
  /// 960 x 720 enabled, and its crop {0, 0, 2000, 1500}; each is answered done.
  void SetUpCropsAndOutput(uint32_t channel) {
    using namespace q6isp::wire;
    const uint32_t word = rig::CameraClient::ChannelWord(channel);
    sCIspCmdChOutputConfigSet output{};
    output.width = 960;
    output.height = 720;
    output.strides[0] = 960;
    output.strides[1] = 960;
    output.bufferHeight = 720;
    output.bufferWidth = 960;
    ASSERT_EQ(Command(CISP_CMD_CH_CAMERA_CONFIG_SELECT, word, sCIspCmdChValue32{}).status,
              Status::kDone);
    ASSERT_EQ(
        Command(CISP_CMD_CH_FES_CROP_SET, word, sCIspCmdChRect{{}, {0, 0, 4000, 3000}}).status,
        Status::kDone);
    ASSERT_EQ(Command(CISP_CMD_CH_FES_OUTPUT_SIZE_SET, word, sCIspCmdChSize{{}, 2000, 1500}).status,
              Status::kDone);
    ASSERT_EQ(Command(CISP_CMD_CH_OUTPUT_CONFIG_SET, word, output).status, Status::kDone);
    ASSERT_EQ(Command(CISP_CMD_CH_OUTPUT_ENABLE, word, sCIspCmdChOutputEnable{{}, 0, 1}).status,
              Status::kDone);
    ASSERT_EQ(Command(CISP_CMD_CH_CROP_SET, word, sCIspCmdChRect{{}, {0, 0, 2000, 1500}}).status,
              Status::kDone);
  }

  /// The host's multi-camera session of channels 0 and 1 as one synchronised group (sync type 1).
  static q6isp::wire::sCIspCmdMultiCamSessionCreate SynchronisedPair() {
    q6isp::wire::sCIspCmdMultiCamSessionCreate create{};
    create.numCh = 2;
    create.chMask = 0x3;
    create.numGrps = 1;
    create.groups[0].numChInGrp = 2;
    create.groups[0].chMaskInGrp = 0x3;
    create.groups[0].syncType = 1;
    return create;
  }

  // The stand-ins' call record, through the shell's steps.

  /// Calls of `op` that the stand-ins of `target` took on channel `ch` (any by default).
  uint64_t Calls(graph_test::doubles::Target target, graph_test::doubles::Op op,
                 uint64_t ch = graph_test::kAnyChannel) {
    return Step("chcount", graph_test::What(target, op), ch);
  }
  /// Argument `n` (0-2) of the last such call; graph_test::kNoCall without one.
  uint64_t LastArgument(graph_test::doubles::Target target, graph_test::doubles::Op op, uint64_t ch,
                        uint64_t n) {
    return Step("charg", graph_test::What(target, op), ch, n);
  }
  /// The field of type T at byte `offset` of what the last such call kept (its argument area,
  /// then the records it pointed at, for a capture command).
  template <typename T>
  T Kept(graph_test::doubles::Target target, graph_test::doubles::Op op, uint64_t ch,
         size_t offset) {
    std::array<std::byte, sizeof(T)> bytes{};
    for (size_t at = 0; at < sizeof(T); at += sizeof(uint64_t)) {
      const uint64_t word = Step("chrec", graph_test::What(target, op), ch, offset + at);
      std::memcpy(bytes.data() + at, &word,
                  sizeof(T) - at < sizeof(word) ? sizeof(T) - at : sizeof(word));
    }
    return std::bit_cast<T>(bytes);
  }
  uint64_t KeptSize(graph_test::doubles::Target target, graph_test::doubles::Op op, uint64_t ch) {
    return Step("chrecsz", graph_test::What(target, op), ch);
  }
  void ClearCalls() { EXPECT_EQ(Step("chclear"), 0u); }

  // Capture commands (eCICCmd), as the capture stand-ins record them.

  uint64_t CaptureCalls(q6isp::eCICCmd code, uint64_t ch = graph_test::kAnyChannel) {
    return Calls(graph_test::doubles::Target::kCapture, CaptureOpOf(code), ch);
  }
  /// Argument `n` (0-2, in the command's row order) of the last such command.
  uint64_t CaptureArgument(q6isp::eCICCmd code, uint64_t ch, uint64_t n) {
    return LastArgument(graph_test::doubles::Target::kCapture, CaptureOpOf(code), ch, n);
  }
  /// The field at message byte `messageByte` of the last such command's argument area.
  template <typename T>
  T CaptureField(q6isp::eCICCmd code, uint64_t ch, size_t messageByte) {
    return Kept<T>(graph_test::doubles::Target::kCapture, CaptureOpOf(code), ch,
                   messageByte - q6isp::kCICCommandAreaOffset);
  }
  /// The record that the last such command pointed at (ZoomUpdate's sZoomParam, ...), from its
  /// byte `offset` on; records after the first follow it.
  template <typename T>
  T CapturePointed(q6isp::eCICCmd code, uint64_t ch, size_t offset = 0) {
    return Kept<T>(graph_test::doubles::Target::kCapture, CaptureOpOf(code), ch,
                   sizeof(q6isp::sCICCommandArea) + offset);
  }
  /// A capture property as the stand-in reads it back (board-file default until written).
  uint64_t CaptureProperty(uint64_t ch, uint32_t property) { return Step("chprop", ch, property); }

  /// The board file's zoom ratios (teleRatio, wideRatio, secondRatio) into the records of the
  /// module channels 0 and 1, which no command writes; after the start that sets them up.
  void ApplyBoardRatios() {
    EXPECT_EQ(Step("chratio", 0), 0u);
    EXPECT_EQ(Step("chratio", 1), 0u);
  }

  // The frame history's general-process messages.

  uint64_t GeneralProcessMessages(uint64_t ch) { return Step("chgpcnt", ch); }
  bool GeneralProcessBuffer(uint64_t ch, uint64_t n, uint64_t slot) {
    return Step("chgpbuf", ch, n, slot) == 1;
  }
  uint64_t GeneralProcessData(uint64_t ch, uint64_t n, uint64_t slot, uint64_t offset) {
    return Step("chgpdat", ch, n, slot | offset << 8);
  }

  // The models' truth.

  /// Every rail switch of the camera power model since the fixture began, in order.
  struct RailSwitch {
    rig::camera::CameraPower::Rail rail;
    bool on;
    bool operator==(const RailSwitch&) const = default;
  };
  const std::vector<RailSwitch>& rail_switches() const { return rail_switches_; }
  void ClearRailSwitches() { rail_switches_.clear(); }
  bool RailOn(rig::camera::CameraPower::Rail rail) { return camera.power().on(rail); }
  /// What the debug agent describes of object `name` (pools, pipes, filters).
  std::string Describe(std::string_view name) { return debug.Info(name); }
  /// The host's buffer books on "BUF_T2H", taken over at the first call (after Boot()).
  rig::BufferLender& Lender() {
    if (!lender_) lender_.emplace(host);
    return *lender_;
  }
  /// The host memory that the host's records and buffers lie in.
  rig::HostMemory& host_memory() { return camera.memory(); }

  static graph_test::doubles::Op CaptureOpOf(q6isp::eCICCmd code) {
    return graph_test::doubles::CaptureOp(static_cast<uint32_t>(code));
  }

 private:
  std::vector<RailSwitch> rail_switches_;
  std::optional<rig::BufferLender> lender_;
  bool listening_ = [this] {
    camera.power().OnSwitch([this](rig::camera::CameraPower::Rail rail, bool on) {
      rail_switches_.push_back({rail, on});
    });
    return true;
  }();
};

}  // namespace channels_test
