// A board that the shipped image does not have: the Dialog PMU's ADC in place of the Velmo's as
// ADC 0, and a power monitor with both limiters. It runs the image's own start-up on it.
#include "k4417pmp/main/board.h"
#include "k4417pmp/main/settings.h"
#include "k4417pmp/main/startup.h"
#include "k4417pmp/pmp/battery/power_monitor.h"
#include "k4417pmp/pmp/dev_pmu_adc_dialog/dialog_adc.h"
#include "k4417pmp/pmp/telemetry/telemetry_config.h"

namespace k4417pmp {
namespace {

/// Every odd code from 19 to 47 in the trim group of that name, with 116-125, 144-146, 148-155.
constexpr std::array<uint64_t, 4> OddCodesAndRanges() {
  std::array<uint64_t, 4> mask{};
  const auto set = [&mask](uint32_t code) { mask[code / 64] |= uint64_t{1} << (code % 64); };
  for (uint32_t code = 19; code <= 47; code += 2) set(code);
  for (uint32_t code = 116; code <= 125; ++code) set(code);
  for (uint32_t code = 144; code <= 155; ++code)
    if (code != 147) set(code);
  return mask;
}
constexpr std::array<uint64_t, 4> Codes(std::initializer_list<uint32_t> codes) {
  std::array<uint64_t, 4> mask{};
  for (uint32_t code : codes) mask[code / 64] |= uint64_t{1} << (code % 64);
  return mask;
}
constexpr std::array<DialogTrimGroup, kDialogTrimGroups> kTrims{{
    {0x31C9, Codes({127, 128})},
    {0x31CA, Codes({1, 2})},
    {0x31CE, OddCodesAndRanges()},
    {0x31CF, Codes({147})},
    {0x31D0, {}},
}};

/// Synthetic limits: 1.5 W peak and 1 W sustained, in 16.16 W.
constinit PmonController peak{.tau = 20, .target = 98304, .kp = 4, .ki = 1};
constinit PmonController sustained{.tau = 200, .target = 65536, .kp = 2, .ki = 1};
/// The PCPU rail stands in for the battery: its voltage times its current.
constexpr PowerMonitorConfig kMonitor{.power_channels = 0,
                                      .first_channels = 1u << 4,
                                      .second_channels = 1u << 6,
                                      .hardware_period = 1000,
                                      .sample_period = 10000,
                                      .peak = &peak,
                                      .sustained = &sustained,
                                      .histogram = 0,
                                      .options = 1,
                                      .definition = nullptr};

const Platform& TestPlatform() {
  const Platform& shipped = ShippedPlatform();
  static DialogConfig dialog{.trims = &kTrims, .unlock = setting::kDialogUnlock.Read()};
  static DialogAdc adc({.variant = 1,
                        .spmi = shipped.spmi,
                        .slave = 15,
                        .auxiliary_enable = 0x1E00,
                        .lines = {50, 51}},
                       dialog);
  static pmu_telemetry_config telemetry = *shipped.telemetry;
  telemetry.adcs = {&adc, nullptr};
  static Platform platform = shipped;
  platform.telemetry = &telemetry;
  platform.power_monitor = &kMonitor;
  platform.battery = nullptr;
  return platform;
}

}  // namespace

void Main() { RunImage(TestPlatform()); }

}  // namespace k4417pmp
