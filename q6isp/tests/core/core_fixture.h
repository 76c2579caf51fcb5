// Board 174 with the real camera image, for the core line's scenarios: the camera board with its
// host, the host's camera client on "IO", the debug agent's client, the frame host on "BUF_T2H"
// (lending, checks, the frames it got), and the two cameras in front of their scenes: the wide
// IMX343A on channel 0 (bus 0 at 0x10, LPDP lanes 9-11 of receiver 1, SIF 0) before the grey card,
// and the front IMX354 on channel 2 (bus 2, MIPI 0, SIF 3). Both sensor interfaces write a frame
// only when armed for it. The core line is the front group's and the rear group's unless boot
// argument 16 is set.
//
// A scenario boots, starts the system, selects a configuration, lends and starts a channel with
// the helpers below, or sends its own commands; it judges against the models' truth (the feeds'
// truths and renderings, the chips' records) and closed forms of its own.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "q6isp/tests/support/camera_image_scenario.h"
#include "q6isp/wire/command.h"
#include "rig/devices/camera/calibration/board174_modules.h"
#include "rig/devices/camera/scene/board174_grey_card.h"
#include "rig/devices/camera/scene/grey_card.h"
#include "rig/devices/camera/sensors/base/frame_feed.h"
#include "rig/devices/camera/sensors/imx314/imx314_model.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/frame_host.h"
#include "rig/hosts/camera/sensor_placement.h"

namespace core_test {

/// Configuration 8 of the wide camera (table A), as the scenarios' closed forms start from it.
namespace wide_mode8 {
inline constexpr uint32_t kChannel = 0;
inline constexpr uint32_t kConfiguration = 8;
/// The pixel frequency that selects table A.
inline constexpr uint32_t kPixelFrequencyIndex = 1;
inline constexpr uint32_t kWidth = 2112, kHeight = 1512;
inline constexpr uint32_t kLineLength = 2216, kFrameLength = 6028;
inline constexpr uint64_t kPixelClockHz = 801'600'000;
/// Frames a second in 8.8: (clock << 8) / (line length x frame length).
inline constexpr uint32_t kMaximumRate = 15'362;
/// A raw line: RU64(2 x width) bytes; the raw buffer of "SensorRaw" and "Preview".
inline constexpr uint32_t kRawStride = 4224;
inline constexpr uint32_t kRawBytes = kRawStride * kHeight;
/// "BPMeta": the host metadata's layout with section 33 (17,004 bytes), rounded up to 64.
inline constexpr uint32_t kMetadataBytes = 17'024;
inline constexpr uint64_t kFrameClocks = uint64_t{kLineLength} * kFrameLength;
/// 16.664 ms.
inline constexpr std::chrono::nanoseconds kFramePeriod{kFrameClocks * 1'000'000'000 /
                                                       kPixelClockHz};
static_assert((kPixelClockHz << 8) / kFrameClocks == kMaximumRate && kRawBytes == 6'386'688);
/// The binned modes' integration margin and line alignment of the IMX343 driver.
inline constexpr uint32_t kExposureMargin = 24, kLineAlignment = 0x3FFFC;
/// The coarse integration the driver's exposure update (without a frame length) writes for `us`
/// microseconds: whole lines, at most half the frame length less the margin, aligned. The capture
/// line reports the exposure it asked for; the sensor integrates these lines.
constexpr uint32_t ExposureUpdateLines(uint32_t us) {
  const auto lines = static_cast<uint32_t>(uint64_t{us} * kPixelClockHz / 1'000'000 / kLineLength);
  const uint32_t ceiling = kFrameLength / 2 - kExposureMargin;
  return std::max((lines < ceiling ? lines : ceiling) & kLineAlignment, uint32_t{2});
}
static_assert(ExposureUpdateLines(8'333) == 2'988 && ExposureUpdateLines(8'000) == 2'892);
}  // namespace wide_mode8

/// The front camera's configuration 0 on the classic line.
namespace front_mode0 {
inline constexpr uint32_t kChannel = 2;
inline constexpr uint32_t kConfiguration = 0;
}  // namespace front_mode0

class CoreScenario : public test_support::CameraImageScenario {
 protected:
  using Imx343 = rig::camera::sensors::Imx343;
  using Imx314Model = rig::camera::sensors::Imx314Model;
  using Kind = rig::FrameHost::Kind;
  using Answer = rig::CameraClient::ChannelAnswer;

  explicit CoreScenario(std::string image = "q6isp");

  /// Boots the image and waits until "ISP" is ready; the frame host takes "BUF_T2H" then.
  void Boot();
  /// Before Boot: boot argument `index` reads `value`.
  void SetBootArgument(size_t index, uint32_t value);
  /// CISP_CMD_START in `mode`, expected done: mode 0 lets the firmware choose the board's channels,
  /// another mode starts the channels of `channels` (a bit a channel).
  void StartSystem(uint32_t mode = 0, uint32_t channels = 0);

  // Channel commands, as the host's driver sends them.

  template <typename Record>
  Answer Command(uint16_t id, uint32_t channel, const Record& record,
                 size_t length = sizeof(Record)) {
    return client.Channel(id, rig::CameraClient::ChannelWord(channel), record, length);
  }
  Answer Command(uint16_t id, uint32_t channel) {
    return client.Channel(id, rig::CameraClient::ChannelWord(channel));
  }
  /// CISP_CMD_CH_CAMERA_CONFIG_SELECT, expected done.
  void SelectConfiguration(uint32_t channel, uint32_t configuration);
  /// A wide camera's configuration 8 on `channel`: table A's pixel frequency, as the host's driver
  /// selects it for this module, then the configuration.
  void SelectWideConfiguration(uint32_t channel);
  /// Lends eight buffers each of host metadata and sensor raw (and preview) of `raw_bytes` a
  /// buffer to `channel`'s pools.
  void LendStreamingBuffers(uint32_t channel, uint32_t raw_bytes, bool preview = false);
  /// The size of the buffers of `kind` that `channel`'s pool report gives; 0 for none.
  uint32_t ReportedPoolBytes(uint32_t channel, Kind kind);
  /// Lends eight buffers each of host metadata and sensor raw of the sizes that `channel`'s
  /// pool report gives, as the host's driver does.
  void LendReportedBuffers(uint32_t channel);
  /// CISP_CMD_CH_START, then AE and AWB start, each expected done.
  void StartChannel(uint32_t channel);
  /// CISP_CMD_CH_STOP, expected done.
  void StopChannel(uint32_t channel);
  /// The scenarios' usual road: Boot, START (mode 0), pixel frequency 1 (table A) and
  /// configuration 8 on channel 0, lending (and
  /// "Preview" after output 0 at 2112 x 1512 for pipeline mode 5), CH_START, AE_START, AWB_START.
  void StreamWide(bool copy = false);
  /// Runs the board for `count` wide frame periods.
  void RunFrames(uint64_t count);

  // The models.

  rig::camera::sensors::FrameFeed& wide_feed() { return wide_placed.feed(); }
  rig::camera::sensors::FrameFeed& front_feed() { return front_placed.feed(); }
  rig::camera::sensors::SifArming& wide_sif() { return *wide_feed().arming(); }
  /// A channel's camera as its frames are judged: the feed that latched and rendered them and the
  /// chip's geometry; null members for a channel without a placed camera.
  struct Camera {
    rig::camera::sensors::FrameFeed* feed = nullptr;
    const rig::camera::sensors::FrameGeometry* geometry = nullptr;
  };
  virtual Camera CameraOn(uint32_t channel);
  /// The feed of `channel`'s camera; fails the run for a channel without one.
  rig::camera::sensors::FrameFeed& FeedOf(uint32_t channel);
  rig::FrameHost& frames();
  /// The scene holds `chip`'s stream: no frame starts after the one in progress until `span` has
  /// passed, then frames start again at once.
  void HoldStream(rig::camera::sensors::SensorModel& chip, rig::Duration span);
  /// Whether `frame`'s raw (or preview) plane of `channel` was at its delivery, sample for sample,
  /// the rendering of the frame whose start latched its stamp. The sensor keeps only its latest
  /// renderings and the host lends each buffer again, so every frame is judged as it arrives.
  bool MatchesTruth(uint32_t channel, const rig::FrameHost::Frame& frame, Kind kind);
  /// The truth of the frame at the host: the frame whose start latched its stamp; null for none.
  const rig::camera::sensors::FrameTruth* TruthOf(uint32_t channel,
                                                  const rig::FrameHost::Frame& frame);
  /// The number of the model frame whose rendering `frame`'s raw plane of `channel` was at its
  /// delivery, found by its samples alone among the renderings the sensor still kept; none for
  /// none.
  std::optional<uint64_t> RenderedAs(uint32_t channel, const rig::FrameHost::Frame& frame);
  /// Writes frame.raw, frame.truth and (once a preview came) copy.raw of channel 0 into `folder`:
  /// the first raw and preview as delivered and the rendering of the raw's frame.
  void SaveFirstFrames(const std::filesystem::path& folder);
  /// Called at each frame's delivery after the fixture's own judgement, while the frame's planes
  /// are as delivered (`frames().Plane`).
  virtual void AtDelivery(const rig::FrameHost::Frame& /*frame*/) {}

  /// The channels that StreamWide's START starts (a bit a channel); 0 for the board's own.
  uint32_t start_channels = 0;

  rig::camera::GreyCard scene{rig::camera::board174::kGreyCard};
  Imx343 wide{board};
  rig::PlacedSensor wide_placed{camera, wide, rig::Board174Channel0(camera)};
  Imx314Model front{board, Imx314Model::Variant::kImx354};
  rig::PlacedSensor front_placed{camera, front, rig::Board174Channel2(camera)};

 private:
  /// The judgement of one frame at its delivery.
  struct Verdict {
    bool raw = false, preview = false;
    /// The number of the model frame that the raw plane's samples are, whatever the stamp says.
    std::optional<uint64_t> rendered;
  };
  static constexpr size_t kChannels = 6;

  void Judge(const rig::FrameHost::Frame& frame);
  const Verdict& VerdictOf(uint32_t channel, const rig::FrameHost::Frame& frame);

  std::optional<rig::FrameHost> frames_;
  /// Each channel's verdicts, in the order of its frames at the host.
  std::array<std::vector<Verdict>, kChannels> verdicts_;
  /// The rendering of channel 0's first raw frame at the host.
  std::vector<uint16_t> first_truth_;
};

}  // namespace core_test
