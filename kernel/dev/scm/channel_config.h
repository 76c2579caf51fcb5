// How a channel of a sensor control module reaches its device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/dev/wire/scm.h"
#include "kernel/status.h"

struct mrl_scm_chip_select {
  uint64_t reserved = 0;
  uint32_t index = 0;  ///< Below the module's channel count.
  uint32_t active_high = 0;
  /// Only the first entry's delays count.
  uint32_t first_delay_microseconds = 0;
  uint32_t second_delay_microseconds = 0;
};

/// An I2C module reads nothing from `chip_select_count` on.
struct mrl_scm_channel_config {
  uint32_t channel = 0;
  uint8_t device_address = 0;
  uint16_t transfer_setting = 0;
  uint16_t no_claim = 0;  ///< Configure without claiming the channel.
  uint32_t linked_channel = 0;
  uint8_t linked = 0;
  uint8_t link_mode = 0;
  uint32_t linked_count = 0;  ///< At most 255.

  uint32_t chip_select_count = 0;  ///< 0 counts as 1.
  std::array<mrl_scm_chip_select, 2> chip_selects = {};
  uint32_t bus_mode = 0;       ///< 0, 1 or 2.
  uint32_t word_setting = 0;   ///< For mode 1: 1, 4 or 8.
  uint32_t clock_source = 0;   ///< 0 the module's clock, 1 the bus clock.
  uint32_t clock_divider = 0;  ///< What the source is divided by for a bit's length: the bit rate.
  uint32_t first_phase = 0;    ///< 0 or 1.
  uint32_t second_phase = 0;
  uint32_t word_bits = 0;  ///< 8, 16 or 32.
  uint8_t first_option = 0;
  uint8_t second_option = 0;
  uint8_t third_option = 0;
  uint32_t first_timing_microseconds = 0;
  uint32_t second_timing_microseconds = 0;

  std::span<const mrl_scm_chip_select> used_chip_selects() const {
    return std::span(chip_selects).first(chip_select_count != 0 ? chip_select_count : 1);
  }
};
static_assert(sizeof(mrl_scm_channel_config) == 120 &&
              offsetof(mrl_scm_channel_config, chip_selects) == 32 &&
              offsetof(mrl_scm_channel_config, word_bits) == 104);

namespace kernel::scm {

struct Clocks {
  uint32_t module_hertz = 24'000'000;
  uint32_t bus_hertz = 3'000'000;
};

/// The periods of a clock in so many microseconds.
constexpr uint64_t Periods(uint32_t hertz, uint32_t microseconds) {
  return uint64_t{hertz} * microseconds / 1'000'000;
}

/// Checks the SPI settings of `config` and builds their descriptor.
MRL_status DescribeBus(const mrl_scm_channel_config& config, const Clocks& clocks,
                       wire::scm::BusDescriptor& descriptor);

}  // namespace kernel::scm
