// Board 174 with the focus test image and the models around it, for the scenarios and the
// benchmarks: the module's focus actuator on its bus (the board file's DW9718 over a lens that
// settles with its time constant, and the lens's logical face), the focus scene with the
// statistics block's AF results of it, and the harness's steps over the debug agent.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/focus_board.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_harness.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/chips/lens_actuator.h"
#include "rig/devices/camera/chips/voice_coil_chips.h"
#include "rig/devices/camera/scene/af_statistics.h"
#include "rig/devices/camera/scene/focus_scene.h"
#include "rig/devices/camera/scene/statistics_writer.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"

namespace focus_test {

namespace scene = rig::camera::scene;

class FocusRig {
 public:
  explicit FocusRig(rig::Board& board, uint32_t board_number = rig::CameraBoard::kPlatformId)
      : board_(board), camera(board, "q6isp_focus", Settings(board_number)) {
    camera.i2c_bus(board::kFocusBus).Attach(board::kFocusAddress, chip);
  }

  static rig::VrnHost::Settings Settings(uint32_t board_number) {
    rig::VrnHost::Settings settings = rig::CameraBoard::DefaultSettings();
    settings.platform_id = board_number;
    return settings;
  }

  void Boot() {
    camera.Boot();
    host.AwaitLog(kReady);
    steps_.FindHarness();
  }
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }
  const std::string& log() { return host.log().text(); }

  /// One frame in lock step: the scene's statistics block at the lens's position `midExposure`
  /// after the exposure's start, which is now; answers the "afframe" step's posted:: bits and
  /// leaves the exchange in `exchange()`.
  uint64_t Frame(uint32_t frameNumber, rig::Duration midExposure) {
    if (exchange_ == 0) exchange_ = host.memory().Allocate(sizeof(FrameExchange));
    const std::vector<std::byte> block = StatisticsBlock(midExposure);
    std::span<std::byte> bytes = host.memory().Bytes(exchange_, sizeof(FrameExchange));
    std::ranges::fill(bytes, std::byte{0});
    auto* record = base::View<FrameExchange>(bytes);
    record->exposureStart = camera.time_code().Now();
    record->frameNumber = frameNumber;
    record->statisticsLength =
        static_cast<uint32_t>(std::min(block.size(), sizeof record->statistics));
    std::memcpy(record->statistics, block.data(), record->statisticsLength);
    return Step("afframe", exchange_, sizeof(FrameExchange));
  }
  const FrameExchange& exchange() {
    return *base::View<const FrameExchange>(
        std::span<const std::byte>(host.memory().Bytes(exchange_, sizeof(FrameExchange))));
  }

  /// The logical position of the lens `after` from now.
  double LensIn(rig::Duration after) { return actuator.LogicalAt(board_.now() + after); }
  /// The statistics block of the scene with the lens as it is `midExposure` from now.
  std::vector<std::byte> StatisticsBlock(rig::Duration midExposure) {
    std::vector<std::byte> block = writer.Write(
        std::vector<scene::Rgb>(writer.setup().windowHeight, scene::Rgb{128, 128, 128}), frames_++);
    const double lens = LensIn(midExposure);
    statistics.Write(block, windows, focus, [lens](double) { return lens; });
    if (inject) inject(block);
    return block;
  }

 private:
  rig::Board& board_;

 public:
  rig::CameraBoard camera;
  rig::VrnHost& host = camera.host();
  rig::DebugClient debug{host};
  rig::VcmLens lens{board_,
                    {.z0 = 0,
                     .micronsPerCode = board::kMicronsPerCode,
                     .sagPerG = 0,
                     .settling = std::chrono::microseconds(board::kSettlingUs)}};
  rig::RegisterVcm chip{board_, lens, rig::RegisterVcm::Kind::kDw9718};
  rig::LensActuator actuator{lens, {.infinity = board::kInfinityCode, .macro = board::kMacroCode}};
  scene::FocusScene focus;
  scene::StatisticsWriter writer;
  scene::AFStatisticsModel statistics{writer.setup()};
  /// Header bytes that no model writes (the focus tile sets of the road's blocks), set by a
  /// scenario on every block.
  std::function<void(std::vector<std::byte>&)> inject;
  std::array<scene::AFWindow, scene::kAFWindows> windows =
      scene::CentralWindows(writer.setup().windowWidth, writer.setup().windowHeight);

 private:
  drv_test::HarnessSteps steps_{host, debug};
  uint32_t frames_ = 0;
  uint32_t exchange_ = 0;
};

}  // namespace focus_test
