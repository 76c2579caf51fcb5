// Board 172's fitting: the chips, where each hangs, and the pins that release the PMUs.
#include "rig/hosts/camera/board_172.h"

#include <algorithm>
#include <vector>

#include "q6isp/drivers/ADC-DAC/wire/cd3710.h"
#include "q6isp/drivers/CAPACITY/wire/zelkor.h"
#include "q6isp/drivers/GPIO/wire/gpio.h"
#include "q6isp/drivers/STROBE/wire/dastro.h"
#include "rig/devices/camera/calibration/imx590/imx590_image.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/devices/camera/sensors/imx414/imx414_model.h"
#include "rig/devices/camera/sensors/imx590/imx590_model.h"
#include "rig/devices/camera/sensors/vd56g0/vd56g0_model.h"
#include "rig/hosts/camera/board172_back_wide_module.h"

namespace rig {
namespace board172 {
namespace {

constexpr size_t kBootArguments = 20;
/// The IMX590's silicon (ES2) and its PLL multiplier. Synthetic.
constexpr uint8_t kImx590Revision = 2;
constexpr uint16_t kImx590Multiplier = 100;
/// A YB module of the IMX514, and an infrared camera that boots from its own tables (neither
/// provisioned with keys). Synthetic.
constexpr uint8_t kImx514Frev0 = 0x09;

}  // namespace

VrnHost::Settings Settings() {
  VrnHost::Settings settings = CameraBoard::DefaultSettings();
  settings.platform_id = kPlatformId;
  settings.boot_arguments.assign(kBootArguments, 0);
  settings.boot_arguments[kRevisionArgument] = kRevisionP1;
  settings.boot_arguments[kCardArgument] = kAbsent;
  return settings;
}

}  // namespace board172

namespace {

using namespace board172;
using camera::sensors::Imx343;
using camera::sensors::SensorModel;

std::unique_ptr<SensorModel> MakeSensor(Board& board, SensorChip chip) {
  switch (chip) {
    case SensorChip::kImx503: {
      auto sensor =
          std::make_unique<Imx343>(board, Imx343::Imx503Identity(), Imx343::kDescription503);
      sensor->SetOtpImage(board172::BackWideModule());
      return sensor;
    }
    case SensorChip::kImx356a:
      return std::make_unique<Imx343>(board, Imx343::Identity{.high = 0x03, .low = 0x56},
                                      Imx343::kDescriptionImx353);
    case SensorChip::kImx514:
      return std::make_unique<camera::sensors::Imx414Model>(
          board, camera::sensors::Imx414Model::Identity{
                     .model_high = 0x05, .model_low = 0x14, .frev0 = kImx514Frev0, .frev1 = 0});
    case SensorChip::kVd56g0:
      return std::make_unique<camera::sensors::Vd56g0Model>(
          board, camera::sensors::Vd56g0Model::Identity{.provisioned = false});
    case SensorChip::kImx372:
      return std::make_unique<Imx343>(board, Imx343::Identity{.high = 0x03, .low = 0x72},
                                      Imx343::kDescriptionImx353);
    case SensorChip::kImx590:
      return std::make_unique<camera::sensors::Imx590Model>(board, kImx590Revision,
                                                            kImx590Multiplier);
  }
  return nullptr;
}

}  // namespace

Board172::Board172(CameraBoard& camera)
    : camera_(camera),
      bias_dac_(camera.board()),
      projector_(camera.board()),
      monitor_(camera.board()),
      laser_(camera.board()),
      laser_monitor_(camera.board()),
      depth_storage_(camera.board(), camera::calibration::EncodeImx590Calibration({})) {
  AddPmus();
  AddPeripherals();
  AddSensors();
  FitFrontIr();
}

Board172::~Board172() = default;

I2cBus& Board172::bus(unsigned number) {
  const unsigned index = number - FirstBridgeBus(0);
  return pmus_.at(index / 4)->bus(index % 4);
}

void Board172::AddPmus() {
  for (unsigned index = 0; index < kPmus; ++index) {
    pmus_[index] = std::make_unique<camera::CameraPmu>(camera_.board(), camera_.spmi(index),
                                                       kPmuRevisions[index]);
  }
  // The PMUs leave reset when the ISP raises their lines; nothing else on this board hangs on the
  // ISP's pins that the rig models.
  camera_.pins().OnChange([this](unsigned pin, bool high) {
    for (unsigned index = 0; index < kPmus; ++index) {
      if (pin == kPmuResetPins[index] && high) pmus_[index]->Enable();
    }
  });
}

void Board172::AddPeripherals() {
  bus(kExpanderBus).Attach(q6isp::wire::gpio_expander::kAddress, expander_);
  bus(kBiasDacBus).Attach(q6isp::wire::cd3710::kAddress, bias_dac_);
  focus_ = std::make_unique<camera::Ad584xChip>(camera_.board(), camera::kAD5844, false);
  focus_->Attach(bus(kFocusBus));
  // The back wide module's stabiliser swings as its calibration describes it.
  for (const auto axis : {camera::Ad584xChip::Axis::kX, camera::Ad584xChip::Axis::kY})
    focus_->SetPlant(
        axis,
        {.f0Hz = kStabiliserResonanceHz, .q = kStabiliserQuality, .gain = 1.0, .sagUmPerG = 0.0});
  bus(kProjectorBus).Attach(camera::DastroChip::kAddress, projector_);
  bus(kMonitorBus).Attach(camera::ZelkorChip::kAddress, monitor_);
  bus(kFitting[5].bus).Attach(kLaserTransmitterAddress, laser_);
  bus(kFitting[5].bus).Attach(kLaserMonitorAddress, laser_monitor_);
  bus(kFitting[5].bus).Attach(camera::ModuleEeprom::kAddress, depth_storage_);
}

// ---- Channel 3, the face-depth camera ----

namespace {

constexpr unsigned kFrontIrChannel = 3;
/// An armed capacitance monitor that is ready: arm state 2 with bits 0 and 4. Synthetic.
constexpr uint32_t kMonitorReady = 0x15;
/// The projector's OTP page: the maximum-current codes of IOUT0, IOUT1 and IOUT2 in bits 4-11,
/// 12-19 and 20-27 of bytes 53-56. Synthetic.
constexpr size_t kOtpBytes = 80, kMaxCurrentWord = 53;
constexpr uint32_t kDotMaxCode = 200, kFloodMaxCode = 255;

std::array<uint8_t, kOtpBytes> ProjectorOtp() {
  std::array<uint8_t, kOtpBytes> otp{};
  const uint32_t word = kDotMaxCode << 4 | kDotMaxCode << 12 | kFloodMaxCode << 20;
  for (size_t i = 0; i < 4; ++i) otp[kMaxCurrentWord + i] = static_cast<uint8_t>(word >> (8 * i));
  return otp;
}

}  // namespace

void Board172::FitFrontIr() {
  monitor_.SetStatus(kMonitorReady);
  projector_.SetOtp(ProjectorOtp());
  // The strobe output: high for the exposure of the next frame, up to its start, when the
  // projector's pulse ends. That exposure is known once the frame in progress passed its latch
  // line; half a frame on, the rise is placed.
  projector_.Trigger(false);
  camera::sensors::SensorModel& sensor = *sensors_[kFrontIrChannel];
  placed_[kFrontIrChannel]->feed().OnStarted(
      [this, &sensor](const camera::sensors::FrameRecord& frame) {
        const Duration period = sensor.period();
        const Time next = frame.start + period;
        Board& board = camera_.board();
        board.At(frame.start + period / 2, [this, &sensor, next] {
          const camera::sensors::FrameGeometry& geometry = sensor.geometry();
          if (geometry.pixel_clock == 0) return;
          const Duration exposure = std::chrono::duration_cast<Duration>(
              std::chrono::duration<double>(double(sensor.next_exposure_lines()) *
                                            geometry.line_length / double(geometry.pixel_clock)));
          Board& board = camera_.board();
          board.At(std::max(board.now(), next - exposure), [this] { projector_.Trigger(true); });
          board.At(next, [this] { projector_.Trigger(false); });
        });
      });
}

SensorPlacement Board172::PlacementOf(unsigned channel) {
  const Position& position = kFitting.at(channel);
  SensorPlacement placement{.bus = position.bus,
                            .address = position.address,
                            .link = position.link,
                            .sif = position.sif,
                            .i2c = &bus(position.bus)};
  for (const int8_t lane : position.lanes) {
    if (lane != kNoLane) placement.lanes.push_back(static_cast<unsigned>(lane));
  }
  return placement;
}

void Board172::AddSensors() {
  for (unsigned channel = 0; channel < kPositions; ++channel) {
    sensors_[channel] = MakeSensor(camera_.board(), kFitting[channel].sensor);
    placed_[channel] =
        std::make_unique<PlacedSensor>(camera_, *sensors_[channel], PlacementOf(channel));
    // The image's capture lines arm each sensor interface for the frame they take. Channels 3
    // and 5 share SIF 3, and with it its arming: a go there arms the next frame of whichever of
    // the two streams.
    camera::sensors::FrameFeed& feed = placed_[channel]->feed();
    const auto shared =
        std::ranges::find_if(kFitting.begin(), kFitting.begin() + channel,
                             [&](const Position& p) { return p.sif == kFitting[channel].sif; });
    if (shared == kFitting.begin() + channel) {
      feed.RequireArming();
    } else {
      feed.ShareArming(placed_[static_cast<unsigned>(shared - kFitting.begin())]->feed());
    }
  }
}

}  // namespace rig
