// Board 174 with the classic test image, for its scenarios: the camera board with its host, the
// host's camera client on "IO", the debug agent's client with the harness's steps over it, and
// the front colour camera's IMX354 (channel 2: bus 2 at 0x10, MIPI 0, SIF 3) with a synthetic
// module memory, whose sensor interface writes a frame only when armed for it. The host's buffer
// books on "BUF_T2H" are taken over at the first call of Lender(); from then on every delivery is
// also kept in deliveries(). Boot() waits until power-on has made the channel controller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "q6isp/tests/q6isp_classic/classic_steps.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "q6isp/tests/support/camera_image_scenario.h"
#include "q6isp/wire/trace_unit.h"
#include "rig/devices/camera/calibration/sensor_otp/sensor_otp.h"
#include "rig/devices/camera/sensors/base/sif_arming.h"
#include "rig/devices/camera/sensors/imx314/imx314_model.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/sensor_placement.h"
#include "rig/hosts/vrn/buffer_lender.h"

namespace classic_test {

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

  // The host's buffers.

  rig::BufferLender& Lender() {
    if (!lender_) {
      lender_.emplace(host);
      lender_->Consume([this](const rig::BufferLender::Delivery& d) { deliveries_.push_back(d); });
    }
    return *lender_;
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
  std::optional<rig::BufferLender> lender_;
  std::vector<rig::BufferLender::Delivery> deliveries_;
};

}  // namespace classic_test
