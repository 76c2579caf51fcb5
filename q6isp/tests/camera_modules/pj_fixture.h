// The fixture of the face-depth projector scenarios: board 172 (Z7v P2, boot argument 12 = 2)
// with the projector chip on bus 0, its capacitance monitor on bus 7 and its temperature chip
// behind the always-on link's stand-in, each a model; the projector bound for sensor 0xD56 on
// channel 3 through the strobe probe table.
#pragma once

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "q6isp/tests/camera_modules/module_fixture.h"
#include "q6isp/tests/camera_modules/pj_module_data.h"
#include "rig/devices/camera/strobes/dastro_chip.h"
#include "rig/devices/camera/strobes/tukko_chip.h"
#include "rig/devices/camera/strobes/zelkor_chip.h"

namespace pj_test {

inline constexpr uint32_t kBoard = 172;
inline constexpr unsigned kProjectorMaster = 0;
/// Where the rig carries board 172's bus 7, which the always-on link's stand-in also uses.
inline constexpr unsigned kMonitorMaster = 2;
inline constexpr uint64_t kSensor = 0xD56;
inline constexpr uint64_t kChannel = 3;

/// The dot outputs' current code: the nearest step of 9.86 mA.
inline constexpr uint8_t DotCode(uint32_t milliamps) { return (milliamps * 1000 + 4930) / 9860; }

/// °C of an NTC code by the chip's divider (8.5 kΩ to 1.8 V) and a 10 kΩ, beta 3400 thermistor.
inline float NtcCelsius(uint32_t code) {
  const float volts = static_cast<float>(code) * 1.8f / 1024.0f;
  const float ratio = 8500.0f * volts / (1.8f - volts) / 10000.0f;
  return static_cast<float>(1.0 / (1.0 / 298.0 + std::log(static_cast<double>(ratio)) / 3400.0) -
                            273.0);
}

class FaceDepthProjector : public modules_test::ModuleScenario {
 protected:
  FaceDepthProjector() : ModuleScenario(kBoard) {
    dastro.SetOtp(DastroOtp());
    zelkor.SetStatus(0);
    zelkor.SetScale(300, 310);
    zelkor.SetCount(2000);
    zelkor.SetOtp(ZelkorRecord());
    camera.i2c_bus(kProjectorMaster).Attach(rig::camera::DastroChip::kAddress, dastro);
    camera.i2c_bus(kMonitorMaster).Attach(rig::camera::ZelkorChip::kAddress, zelkor);
    camera.i2c_bus(kMonitorMaster).Attach(rig::camera::TukkoChip::kAddress, tukko);
    auto& arguments = host.settings().boot_arguments;
    if (arguments.size() < 14) arguments.resize(14);
    arguments[12] = 2;
  }
  void TearDown() override {
    if (booted_) {
      (void)Step("PJdel");
      (void)Step("PJlink", 0);
    }
    ModuleScenario::TearDown();
  }
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    const uint64_t result = ModuleScenario::Step(name, a, b, c);
    board.RunFor(std::chrono::milliseconds(3));
    return result;
  }
  /// Boots, makes the always-on link's stand-in (unless `link` is false) and binds the projector:
  /// its IDGet, or 0.
  uint64_t BootAndBind(bool link = true) {
    Boot();
    booted_ = true;
    if (link) (void)Step("PJlink", 1);
    return Step("PJbind", 0, kSensor, kChannel);
  }
  void Bind(bool link = true) { ASSERT_EQ(BootAndBind(link), 0x1B6u) << log(); }
  size_t LogCount(std::string_view text) {
    size_t count = 0;
    for (size_t at = log().find(text); at != std::string::npos; at = log().find(text, at + 1)) {
      ++count;
    }
    return count;
  }
  float Reading(unsigned index) {
    return std::bit_cast<float>(static_cast<uint32_t>(Step("PJread", index)));
  }
  /// The last value written to the chip's register `reg`.
  int LastWrite(uint8_t reg) {
    const auto values = dastro.ValuesOf(reg);
    return values.empty() ? -1 : values.back();
  }

  rig::camera::DastroChip dastro{board};
  rig::camera::ZelkorChip zelkor{board};
  rig::camera::TukkoChip tukko{board};

 private:
  bool booted_ = false;
};

}  // namespace pj_test
