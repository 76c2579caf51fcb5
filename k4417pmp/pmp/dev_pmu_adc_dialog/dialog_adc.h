// The ADC of the Dialog PMU: per-port register blocks, a long set-up list, an offset-trim
// correction of the results, a test mode behind an unlock sequence, and, where the record names no
// SPMI controller, register access as command words through a FIFO device.
#pragma once

#include <array>
#include <cstdint>

#include "k4417pmp/pmp/dev_pmu_adc_velmo/pmu_adc.h"

namespace k4417pmp {

/// Channels whose results a trim register corrects: bit c of `channels` is channel code c.
struct DialogTrimGroup {
  uint16_t trim_register;  ///< 0: none.
  std::array<uint64_t, 4> channels;
};
inline constexpr uint32_t kDialogTrimGroups = 5;

struct DialogConfig {
  /// Null: every register goes through this FIFO as command words.
  mrl_device* command_fifo = nullptr;
  const std::array<DialogTrimGroup, kDialogTrimGroups>* trims = nullptr;
  /// The test-mode unlock sequence; a setting of the board, with no value of its own.
  uint32_t unlock = 0;
};

class DialogAdc final : public pmu_adc_device {
 public:
  constexpr DialogAdc(const PmuAdcConfig& config, const DialogConfig& dialog)
      : pmu_adc_device(config, "pmp/dev_pmu_adc_dialog"), dialog_(dialog) {}

  /// The interval a wanted interval is programmed as, and its rate code.
  struct Rate {
    uint32_t interval;
    uint8_t code;
  };
  static Rate RateFor(uint32_t port, uint32_t interval);
  int8_t trim(uint32_t group) const { return trims_[group]; }

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override {
    return dialog_adc_control(operation, argument, out);
  }
  /// The driver's control method, with the operations that the three drivers share.
  MRL_status dialog_adc_control(mrl_dev_operation operation, mrl_argument argument,
                                mrl_argument out) {
    return pmu_adc_device::OnControl(operation, argument, out);
  }
  MRL_status Init(uint32_t test_mode) override;
  MRL_status Attach(uint32_t port, pmu_adc_client* client) override;
  MRL_status Read(uint32_t port, AdcResults& results) override;
  void Sleep() override;
  void Wake() override;

  uint8_t variant() const { return variant_; }
  uint16_t Base(uint32_t port) const;
  uint8_t AuxiliaryMaskOf(uint32_t port) const;
  void Write8(uint16_t address, uint8_t value) const;
  void dialog_adc_read_reg(uint16_t address, std::span<uint8_t> data) const;
  uint8_t Read8(uint16_t address) const;
  void Update8(uint16_t address, uint8_t clear, uint8_t set) const {
    Write8(address, static_cast<uint8_t>((Read8(address) & ~clear) | set));
  }
  void UnlockTestMode();
  void dialog_adc_port_program(uint32_t port);
  void dialog_adc_port_enable(uint32_t port, bool on) { on ? PortOn(port) : PortOff(port); }
  void PortOn(uint32_t port);
  void PortOff(uint32_t port);

  DialogConfig dialog_;
  uint8_t variant_ = 0;
  std::array<int8_t, kDialogTrimGroups> trims_{};
};

}  // namespace k4417pmp
