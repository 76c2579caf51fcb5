// The core fixture on the capture test image, with the chip that board 174 cannot reach placed on
// I2C bus 1 at 0x10: a second IMX343A on channel 1 (LPDP lanes 7, 6 and 5 on link controller 1,
// SIF 2), which follows the wide camera's frame starts when its sync mode makes it a slave; or
// the IMX590 time-of-flight camera on channel 5 (LPDP lane 8 on link controller 4, SIF 3, which
// the front camera's interface shares: its arming then takes SIF 3's gos, so the front camera
// stays unstarted). Both interfaces write a frame only when armed for it.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "q6isp/tests/core/core_fixture.h"
#include "rig/devices/camera/sensors/imx590/imx590_model.h"

namespace core_test {

/// The second wide camera's channel and the time-of-flight camera's.
inline constexpr uint32_t kSecondWideChannel = 1, kTimeOfFlightChannel = 5;

class CaptureScenario : public CoreScenario {
 protected:
  enum class Second { kWide, kTimeOfFlight };
  using Imx590Model = rig::camera::sensors::Imx590Model;

  /// IMX590 ES2.1 with the PLL multiplier that its scenarios use.
  static constexpr uint8_t kTofRevision = 3;
  static constexpr uint16_t kTofPllMultiplier = 0x0190;

  explicit CaptureScenario(Second second, std::string image = "q6isp_capture")
      : CoreScenario(std::move(image)) {
    // Board 174 starts channels 0 and 2 of its own; the placed chip's channel is started too.
    start_channels = 1u << wide_mode8::kChannel | 1u << front_mode0::kChannel |
                     1u << (second == Second::kWide ? kSecondWideChannel : kTimeOfFlightChannel);
    if (second == Second::kWide) {
      tele = std::make_unique<Imx343>(board);
      tele->SetOtpImage(rig::camera::board174::WideNvm());
      tele->SetPixelScene(&scene);
      tele_placed = std::make_unique<rig::PlacedSensor>(camera, *tele, SecondWidePlacement());
      tele_placed->feed().RequireArming();
      wide.Lead(*tele);
    } else {
      tof = std::make_unique<Imx590Model>(board, kTofRevision, kTofPllMultiplier);
      tof_placed = std::make_unique<rig::PlacedSensor>(camera, *tof, TimeOfFlightPlacement());
      tof_placed->feed().RequireArming();
    }
  }

  Camera CameraOn(uint32_t channel) override {
    if (channel == kSecondWideChannel && tele) return {&tele_placed->feed(), &tele->geometry()};
    if (channel == kTimeOfFlightChannel && tof) return {&tof_placed->feed(), &tof->geometry()};
    return CoreScenario::CameraOn(channel);
  }

  static rig::SensorPlacement SecondWidePlacement() {
    return {
        .bus = 1, .link = {rig::camera::sensors::LinkKind::kLpdp, 1}, .sif = 2, .lanes = {7, 6, 5}};
  }
  static rig::SensorPlacement TimeOfFlightPlacement() {
    return {.bus = 1,
            .link = {rig::camera::sensors::LinkKind::kLpdp, 1},
            .sif = 3,
            .lanes = {8},
            .link_controller = 4};
  }

  std::unique_ptr<Imx343> tele;
  std::unique_ptr<rig::PlacedSensor> tele_placed;
  std::unique_ptr<Imx590Model> tof;
  std::unique_ptr<rig::PlacedSensor> tof_placed;
};

}  // namespace core_test
