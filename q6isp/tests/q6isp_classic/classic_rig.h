// Board 174 with the classic test image, for its scenarios: the camera board with its host, the
// host's camera client on "IO", the debug agent's client with the harness's steps over it, and
// the front colour camera's IMX354 (channel 2: bus 2 at 0x10, MIPI 0, SIF 3) with a synthetic
// module memory, whose sensor interface writes a frame only when armed for it. The host's buffer
// books on "BUF_T2H" are taken over at the first call of Lender(); from then on every delivery is
// also kept in deliveries(). Boot() waits until power-on has made the channel controller.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/tests/q6isp_classic/classic_board.h"
#include "q6isp/tests/q6isp_classic/classic_steps.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "q6isp/tests/support/camera_image_scenario.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/trace_unit.h"
#include "rig/devices/camera/calibration/sensor_otp/sensor_otp.h"
#include "rig/devices/camera/sensors/base/sif_arming.h"
#include "rig/devices/camera/sensors/imx314/imx314_model.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/sensor_placement.h"
#include "rig/hosts/vrn/buffer_lender.h"
#include "vrn/wire/debug.h"

namespace classic_test {

/// The IMX354's mode 4, as its documentation gives it: the scenarios' closed forms start here.
namespace front_mode4 {
inline constexpr uint32_t kConfiguration = 4;
inline constexpr uint32_t kWidth = 3856, kHeight = 1170;
inline constexpr uint32_t kLineLength = 4616, kFrameLength = 1264;
inline constexpr uint64_t kPixelClockHz = 349'714'284;
/// Frames a second in 8.8: (clock << 8) / (frame length x line length).
inline constexpr uint32_t kMaximumRate = 15'344;
/// Pixel clocks a frame.
inline constexpr uint64_t kFrameClocks = uint64_t{kFrameLength} * kLineLength;
static_assert((kPixelClockHz << 8) / kFrameClocks == kMaximumRate && kFrameClocks == 5'834'624);
}  // namespace front_mode4

class ClassicScenario : public test_support::CameraImageScenario {
 protected:
  using Imx314Model = rig::camera::sensors::Imx314Model;

  ClassicScenario() : CameraImageScenario(kImageName) {
    front_sensor.SetRevision(kFrontRevisionByte, kFrontRevision);
    front_sensor.SetOtp(front_otp_);
    front_placed.feed().RequireArming();
  }

  /// Boots the image and waits until "ISP" is on with its channel controller and the harness
  /// answers; without a channel controller the scenario ends with the boot's log.
  void Boot() { BootUntil(kReady, kNotBuilt, "the classic image's power-on"); }
  /// Before Boot: boot argument `index` reads `value`.
  void SetBootArgument(size_t index, uint32_t value) {
    std::vector<uint32_t>& arguments = host.settings().boot_arguments;
    if (arguments.size() <= index) arguments.resize(index + 1, 0);
    arguments[index] = value;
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
  /// Stops channel `ch`'s exposure filter, as every scenario does before a start: it then gives
  /// no first-frame rate.
  rig::CameraClient::ChannelAnswer StopExposure(uint32_t ch) {
    return Command(q6isp::wire::CISP_CMD_CH_AE_STOP, rig::CameraClient::ChannelWord(ch));
  }

  /// Calls SpecialFn(function, a, b, c) of the object named `name` over the debug agent, as the
  /// debug tool does (board::kSpecialFnConfirmation is what it passes to confirm).
  void SpecialFn(std::string_view name, uint64_t function, uint64_t a, uint64_t b, uint64_t c) {
    const auto object = debug.Find(name);
    ASSERT_TRUE(object.has_value()) << name;
    debug.Call(vrn::wire::DebugCommand::kSpecialFn,
               vrn::wire::DebugSpecialFn{object->handle, {function, a, b, c}});
  }

  // The host's buffers.

  rig::BufferLender& Lender() {
    if (!lender_) {
      lender_.emplace(host);
      lender_->Consume([this](const rig::BufferLender::Delivery& d) {
        deliveries_.push_back(d);
        Relend(d);
      });
    }
    return *lender_;
  }
  /// The host's pool of a channel's pool slot: 31 a channel.
  static constexpr uint32_t HostPool(uint32_t ch, uint32_t slot) {
    return static_cast<uint32_t>(q6isp::kPoolsPerChannel * ch + slot);
  }
  /// The slots that feed the capture filter's raw pool (0) and host-metadata pool (5).
  static constexpr uint32_t kRawSlot = kDynamicPoolICSlot0;
  static constexpr uint32_t kHostMetaDataSlot = kDynamicPoolICSlot5;
  /// Lends `count` buffers of one plane of `bytes` to pool slot `slot` of channel `ch`.
  std::vector<rig::BufferLender::Buffer> LendBuffers(uint32_t ch, uint32_t slot, size_t count,
                                                     uint32_t bytes) {
    std::vector<rig::BufferLender::Buffer> lent;
    const uint32_t planes[] = {bytes};
    for (size_t n = 0; n < count; ++n)
      lent.push_back(Lender().Allocate(HostPool(ch, slot), planes));
    Lender().Lend(lent);
    Lender().AwaitTaken();
    return lent;
  }
  /// From now on every buffer that comes back is lent again, as the host's driver does, unless
  /// `keep` answers true for it (its contents are kept for the scenario to judge).
  void RelendReturned(std::function<bool(const rig::BufferLender::Returned&)> keep) {
    keep_ = std::move(keep);
    relend_ = true;
  }
  /// Every message of the image's on "BUF_T2H" since Lender() was first called, oldest first.
  const std::vector<rig::BufferLender::Delivery>& deliveries() const { return deliveries_; }
  rig::HostMemory& host_memory() { return camera.memory(); }

  // The doubles, through the rig's steps.

  uint64_t FrameMessages(uint32_t ch) { return Step("qrfhcnt", ch); }
  uint64_t FrameMessage(uint32_t ch, uint64_t n, FrameMessageField field) {
    return Step("qrfhrec", ch, n, static_cast<uint64_t>(field));
  }
  uint64_t AFEProcessing(uint32_t ch, AFECount which) {
    return Step("qrafe", ch, static_cast<uint64_t>(which));
  }

  // The models.

  /// The front colour camera's sensor interface: its arming and done order, its errors.
  rig::camera::sensors::SifArming& front_sif() { return *front_placed.feed().arming(); }
  const rig::camera::sensors::FrameFeed& front_feed() { return front_placed.feed(); }
  /// Whether the raw frame at host address `address` (lines `stride` bytes apart, a 16-bit word a
  /// sample) is what the front sensor sent for `frame`, sample for sample.
  bool RawMatchesFrame(uint64_t address, uint64_t stride,
                       const rig::camera::sensors::FrameRecord& frame) {
    const rig::camera::sensors::FrameGeometry& g = front_sensor.geometry();
    std::vector<uint16_t> expected(size_t{g.width} * g.height);
    front_sensor.Render(frame, expected, g.width);
    const size_t line_bytes = size_t{g.width} * sizeof(uint16_t);
    for (uint32_t row = 0; row < g.height; ++row) {
      const auto got = board.bus().Bytes(address + row * stride, line_bytes);
      if (std::memcmp(got.data(), expected.data() + size_t{row} * g.width, line_bytes) != 0) {
        return false;
      }
    }
    return true;
  }
  /// The front module's memory as the sensor holds it (2,176 bytes).
  const std::vector<uint8_t>& front_otp() const { return front_otp_; }
  /// A word of the trace unit's block, as last written.
  uint32_t TraceUnitWord(uint32_t offset) { return camera.processor().trace_unit().Peek32(offset); }
  /// What the image last wrote to a system register that the rig keeps.
  uint64_t KeptRegister(hal::SystemRegister reg) {
    return camera.core().KeptRegister(reg.encoding());
  }

  /// ES2 silicon.
  static constexpr uint8_t kFrontRevisionByte = 0xC0, kFrontRevision = 0x00;

  Imx314Model front_sensor{board, Imx314Model::Variant::kImx354};
  rig::PlacedSensor front_placed{camera, front_sensor, rig::Board174Channel2(camera)};

 private:
  /// SYNTHETIC: the front module's memory (layout 0xF0, configuration 45 12, no defect).
  static rig::camera::calibration::Imx314Otp FrontOtp() {
    rig::camera::calibration::Imx314Otp otp;
    otp.bytes = {{4, 0x45}, {5, 0x12}};
    return otp;
  }

  std::vector<uint8_t> front_otp_ = rig::camera::calibration::EncodeImx314Otp(FrontOtp());
  void Relend(const rig::BufferLender::Delivery& delivery) {
    if (!relend_) return;
    std::vector<rig::BufferLender::Buffer> again;
    for (const auto& buffer : delivery.buffers) {
      if (!buffer.planes.empty() && !(keep_ && keep_(buffer))) again.push_back(buffer);
    }
    if (!again.empty()) lender_->Lend(again);
  }

  std::optional<rig::BufferLender> lender_;
  bool relend_ = false;
  std::function<bool(const rig::BufferLender::Returned&)> keep_;
  std::vector<rig::BufferLender::Delivery> deliveries_;
};

}  // namespace classic_test
