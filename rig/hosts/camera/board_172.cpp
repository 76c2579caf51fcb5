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

/// The back wide camera's module memory (8,192 bytes). Synthetic: only the block layout's marker
/// (0xFE, 0x00, header revision 4), the rest 0. A module of that layout reports an actuator and a
/// focus unit, so the image looks for the module's focus-and-stabiliser chip at discovery; no
/// calibration block is filled (no defects, no shading table, the stabiliser's defaults).
constexpr size_t kBackWideModuleBytes = 8192;
constexpr uint8_t kBackWideModuleHead[] = {0xFE, 0x00, 0x04};

std::vector<uint8_t> BackWideModule() {
  std::vector<uint8_t> image(kBackWideModuleBytes, 0);
  std::ranges::copy(kBackWideModuleHead, image.begin());
  return image;
}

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

/// How long a statistics pipe takes over a frame it takes in line from a sensor interface.
constexpr Duration kInlineStatisticsCost = std::chrono::microseconds(500);

std::unique_ptr<SensorModel> MakeSensor(Board& board, SensorChip chip) {
  switch (chip) {
    case SensorChip::kImx503: {
      auto sensor =
          std::make_unique<Imx343>(board, Imx343::Imx503Identity(), Imx343::kDescription503);
      sensor->SetOtpImage(BackWideModule());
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
  bus(kProjectorBus).Attach(camera::DastroChip::kAddress, projector_);
  bus(kMonitorBus).Attach(camera::ZelkorChip::kAddress, monitor_);
  bus(kFitting[5].bus).Attach(kLaserTransmitterAddress, laser_);
  bus(kFitting[5].bus).Attach(kLaserMonitorAddress, laser_monitor_);
  bus(kFitting[5].bus).Attach(camera::ModuleEeprom::kAddress, depth_storage_);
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
    // The image's capture lines arm each sensor interface for the frame they take.
    placed_[channel]->feed().RequireArming();
    placed_[channel]->feed().OnWritten([this](const camera::sensors::FrameFeed::Written& frame) {
      camera_.statistics().TakeInline(frame.destinations, frame.bank, frame.width, frame.height,
                                      frame.samples, kInlineStatisticsCost);
    });
  }
}

}  // namespace rig
