/*
 * Turns a channel's bus configuration into the descriptor that the module reads. Settings are
 * checked and translated to field codes first, so a rejected configuration leaves the descriptor
 * untouched. Clock and timing fields are then worked out from the clock rates.
 */
#include "kernel/dev/scm/channel_config.h"

#include <algorithm>
#include <optional>

namespace kernel::scm {
namespace {

constexpr uint32_t kModeWithWordSetting = 1;
constexpr uint32_t kLastMode = 2;
constexpr std::array<uint32_t, 3> kWordBits = {8, 16, 32};
constexpr std::array<uint32_t, 3> kWordSettings = {1, 4, 8};

std::optional<size_t> CodeOf(uint32_t value, const std::array<uint32_t, 3>& choices) {
  const auto found = std::ranges::find(choices, value);
  if (found == choices.end()) return std::nullopt;
  // The position in the table is the field's code, so 16 bits give 1, which is also the base-2
  // logarithm of its 2 bytes.
  return found - choices.begin();
}

}  // namespace

MRL_status DescribeBus(const mrl_scm_channel_config& config, const Clocks& clocks,
                       wire::scm::BusDescriptor& descriptor) {
  using namespace wire::scm::descriptor;
  const std::optional<size_t> word_size = CodeOf(config.word_bits, kWordBits);
  // Outside this mode the word setting is ignored and coded as 0, so an odd value there is not an
  // error.
  const std::optional<size_t> word_setting =
      config.bus_mode == kModeWithWordSetting ? CodeOf(config.word_setting, kWordSettings) : 0;
  if (!word_size || !word_setting || config.bus_mode > kLastMode || config.clock_divider == 0 ||
      std::max({config.clock_source, config.first_phase, config.second_phase}) > 1) {
    return MRL_ST_BAD_ARGUMENT;
  }

  const bool on_bus_clock = config.clock_source == 1;
  descriptor = {};
  descriptor.flags = kAlways | kMode.of(config.bus_mode) | kWordSetting.of(*word_setting) |
                     kBusClock.of(on_bus_clock) | kFirstPhase.of(config.first_phase) |
                     kSecondPhase.of(config.second_phase) | kLog2WordBytes.of(*word_size) |
                     kNotFirstOption.of(config.first_option == 0) |
                     kSecondOption.of(config.second_option) | kThirdOption.of(config.third_option);
  // A 24,000,000 Hz clock with a divider of 4 gives 6,000,000. The divider was checked against 0
  // above.
  descriptor.clock_ratio =
      (on_bus_clock ? clocks.bus_hertz : clocks.module_hertz) / config.clock_divider;
  descriptor.first_timing = Periods(clocks.bus_hertz, config.first_timing_microseconds);
  descriptor.second_timing = Periods(clocks.bus_hertz, config.second_timing_microseconds);
  return MRL_ST_OK;
}

}  // namespace kernel::scm
