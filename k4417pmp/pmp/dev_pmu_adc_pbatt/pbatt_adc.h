// The battery-side ADC: the PMU's battery telemetry block, read as six values at a time for the
// one client of port 1. One control register starts and stops its conversions.
#pragma once

#include "k4417pmp/pmp/dev_pmu_adc_velmo/pmu_adc.h"

namespace k4417pmp {

/// What the client code attaches through: a port's channel and its client.
struct PbattChannel {
  pmu_adc_client* client = nullptr;
};

class PbattAdc final : public pmu_adc_device {
 public:
  /// One channel a port, by port: port 0 has none, and refuses an attach. Entries beyond the
  /// ports are the board's and never reached.
  constexpr PbattAdc(const PmuAdcConfig& config, std::span<PbattChannel* const> channels)
      : pmu_adc_device(config, "pmp/dev_pmu_adc_pbatt"), channels_(channels) {}

  /// The board's list; taken before the device is initialised.
  void UseChannels(std::span<PbattChannel* const> channels) { channels_ = channels; }

  /// The interval that a wanted interval is rounded to; 0 above the slowest.
  static uint32_t IntervalFor(uint32_t interval);

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override {
    return pbatt_adc_control(operation, argument, out);
  }
  /// The driver's control method, with the operations that the three drivers share.
  MRL_status pbatt_adc_control(mrl_dev_operation operation, mrl_argument argument,
                               mrl_argument out) {
    return pmu_adc_device::OnControl(operation, argument, out);
  }
  MRL_status Init(uint32_t test_mode) override;
  MRL_status Attach(uint32_t port, pmu_adc_client* client) override;
  MRL_status Read(uint32_t port, AdcResults& results) override;
  void Sleep() override;
  void Wake() override;

  void Start(pmu_adc_client& client, uint32_t port);
  PbattChannel* ChannelOf(uint32_t port) const {
    return port < channels_.size() ? channels_[port] : nullptr;
  }

  std::span<PbattChannel* const> channels_;
  uint8_t* block_ = nullptr;
};

}  // namespace k4417pmp
