// Where boards wire their camera positions, and the link's state as the receivers' models have it.
#include "rig/hosts/camera/sensor_placement.h"

#include <algorithm>

#include "q6isp/drivers/LPDP/wire/lpdp.h"
#include "q6isp/drivers/MIPI/wire/csi2_q8.h"

namespace rig {
namespace {

namespace lpdp = q6isp::wire::lpdp;
namespace csi2 = q6isp::wire::csi2_q8;
using camera::sensors::LinkKind;

/// How long a statistics pipe takes over a frame it takes in line from a sensor interface.
constexpr Duration kInlineStatisticsCost = std::chrono::microseconds(500);

}  // namespace

SensorPlacement Board174Channel0(const CameraBoard& camera) {
  return {.bus = 0,
          .rails = {camera.rails().channel0_clock, camera.rails().channel0_enable},
          .link = {LinkKind::kLpdp, 1},
          .sif = 0,
          .lanes = {9, 10, 11},
          .link_controller = 0};
}

SensorPlacement Board174Channel2(const CameraBoard& camera) {
  return {.bus = 2,
          .rails = {camera.rails().channel2_clock, camera.rails().channel2_enable},
          .link = {LinkKind::kMipi, 0},
          .sif = 3};
}

SensorPlacement Board224Rear(const CameraBoard& camera) {
  return {.bus = 0,
          .rails = {camera.rails().channel0_clock, camera.rails().channel0_enable},
          .link = {LinkKind::kMipi, 0},
          .sif = 0};
}

SensorPlacement Board175Front(const CameraBoard& camera) {
  return {.bus = 2,
          .rails = {camera.rails().channel2_clock, camera.rails().channel2_enable},
          .link = {LinkKind::kLpdp, 0},
          .sif = 2,
          .lanes = {1, 0}};
}

SensorPlacement Board172TimeOfFlight(const CameraBoard& camera) {
  return {.bus = 1,
          .rails = {camera.rails().channel0_clock, camera.rails().channel0_enable},
          .link = {LinkKind::kLpdp, 1},
          .sif = 3,
          .lanes = {8}};
}

PlacedSensor::PlacedSensor(CameraBoard& camera, camera::sensors::SensorModel& chip,
                           const SensorPlacement& placement)
    : camera_(camera), chip_(chip), placement_(placement) {
  camera::CameraPower& power = camera.power();
  const std::vector<camera::CameraPower::Rail> rails = placement.rails;
  power.Attach(Bus(), placement.address, chip, rails);
  chip.PowerFrom([&power, rails] {
    for (const camera::CameraPower::Rail rail : rails) {
      if (!power.on(rail)) return false;
    }
    return true;
  });
  chip.PowerChanged();
  // The supply outlives the placement; a switch after it finds no chip.
  power.OnSwitch([this, alive = alive_](camera::CameraPower::Rail rail, bool) {
    if (*alive && std::ranges::find(placement_.rails, rail) != placement_.rails.end()) {
      chip_.PowerChanged();
    }
  });
  // A chip without an AUX window trains its link by itself.
  if (placement.link.kind == LinkKind::kLpdp && chip.description().aux.present()) {
    aux_ = std::make_unique<camera::sensors::LpdpAuxBridge>(camera.board(), chip);
  }
  feed_ = std::make_unique<camera::sensors::FrameFeed>(camera.board(), camera.banks(), chip,
                                                       placement.sif, [this] { return LinkUp(); });
  // A frame the sensor interface writes also reaches the statistics pipes its go names, as on
  // every board: a pipe mode whose statistics come from the front end (1) gets them.
  feed_->OnWritten(
      [&camera](const camera::sensors::FrameFeed::Written& frame) {
        camera.statistics().TakeInline(frame.destinations, frame.bank, frame.width, frame.height,
                                       frame.samples, kInlineStatisticsCost);
        // A go that names an AFE unit ends its frame there too. The boards' sensors describe no
        // focus sites, so the unit writes no records; it still reports the frame.
        for (unsigned unit = 0; unit < camera::AfeUnits::kUnits; ++unit) {
          if (!camera::AfeUnits::Routed(frame.destinations, unit)) continue;
          (void)camera.afe_units().FrameEnd(
              unit, frame.bank, camera::PhaseLayout{},
              [unit](const camera::PhaseSite& site) { return camera::AfeUnits::Tag(site, unit); });
        }
      },
      [](uint32_t destinations) {
        return camera::StatisticsPipes::TakesInline(destinations) ||
               camera::AfeUnits::Routed(destinations, 0) ||
               camera::AfeUnits::Routed(destinations, 1);
      });
}

PlacedSensor::~PlacedSensor() {
  *alive_ = false;
  Bus().Detach(placement_.address);
  feed_.reset();
  aux_.reset();
  chip_.PowerFrom(nullptr);
}

I2cBus& PlacedSensor::Bus() const {
  return placement_.i2c != nullptr ? *placement_.i2c : camera_.i2c_bus(placement_.bus);
}

bool PlacedSensor::LinkUp() {
  const unsigned port = placement_.link.port;
  if (placement_.link.kind == LinkKind::kMipi) {
    return csi2::controller::kOnBit.in(
               camera_.mipi().controller_word(port, csi2::controller::kOn)) &&
           csi2::wrapper::kOnBit.in(camera_.mipi().wrapper_word(port, csi2::wrapper::kOn));
  }
  camera::LpdpReceiver& receiver = camera_.lpdp();
  if (!lpdp::power::kResetStatus.in(receiver.word(lpdp::PowerControl(port)))) return false;
  for (const unsigned lane : placement_.lanes) {
    if (!lpdp::kLaneAcknowledge.in(receiver.word(lpdp::LaneStatus(lane)))) return false;
  }
  if (placement_.link_controller &&
      receiver.word(lpdp::Link(*placement_.link_controller) + lpdp::link::kStreamEnable) == 0) {
    return false;
  }
  return !placement_.lanes.empty() && (aux_ == nullptr || aux_->trained());
}

}  // namespace rig
