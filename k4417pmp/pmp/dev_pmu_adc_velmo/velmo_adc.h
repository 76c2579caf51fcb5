// The rail ADC of the Velmo PMU: two conversion ports, each with a list of up to 16 channel codes,
// a rate code and the sums of its results over the rounds since its last read. On port 0 the
// codes 239-254 are no channels: they switch on auxiliary measurements, whose results come from
// slots of their own.
#pragma once

#include "k4417pmp/pmp/dev_pmu_adc_velmo/pmu_adc.h"

namespace k4417pmp {

/// One row of the register map.
struct VelmoRegisterMap {
  struct Port {
    uint16_t control;  ///< The first register of the port's control group.
    uint16_t channel_list;
    uint16_t results;  ///< 4 bytes a channel.
    uint16_t rounds;
  };
  std::array<Port, kAdcPorts> ports;
  uint16_t auxiliary_interval;  ///< In units of 2000 µs.
  uint16_t auxiliary_enable;
  uint16_t auxiliary_acknowledge;  ///< 0: none.
  uint16_t auxiliary_results;      ///< 8 bytes a measurement.
  uint16_t interrupt_acknowledge;  ///< + port
  uint16_t interrupt_mask;         ///< + port; bit 0 masks
  uint8_t rate_offset;             ///< From the control base.
  uint8_t first_start_offset;
  uint8_t second_start_offset;  ///< Also written after each read.
  uint8_t auxiliary_result_offset;
  uint8_t auxiliary_clear_offset;
  uint8_t round_bytes;
};

class VelmoAdc final : public pmu_adc_device {
 public:
  constexpr explicit VelmoAdc(const PmuAdcConfig& config)
      : pmu_adc_device(config, "pmp/dev_pmu_adc_velmo") {}

  /// The interval that a wanted interval is programmed as, and its rate code.
  struct Rate {
    uint32_t interval;
    uint8_t code;
  };
  static Rate RateFor(uint32_t port, uint32_t interval);

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override {
    return velmo_adc_control(operation, argument, out);
  }
  /// The driver's control method, with the operations that the three drivers share.
  MRL_status velmo_adc_control(mrl_dev_operation operation, mrl_argument argument,
                               mrl_argument out) {
    return pmu_adc_device::OnControl(operation, argument, out);
  }
  MRL_status Init(uint32_t test_mode) override;
  MRL_status Attach(uint32_t port, pmu_adc_client* client) override;
  MRL_status Read(uint32_t port, AdcResults& results) override;
  void Sleep() override;
  void Wake() override;

  const VelmoRegisterMap& map() const;
  uint8_t AuxiliaryMaskOf(uint32_t port) const {
    return port == 0 && clients_[0] != nullptr ? AuxiliaryMask(clients_[0]->auxiliary_flags) : 0;
  }
  uint16_t RateRegister(uint32_t port) const {
    return map().ports[port].control + map().rate_offset;
  }
  void velmo_adc_port_program(uint32_t port);
  void velmo_adc_port_enable(uint32_t port, bool on) { on ? PortOn(port) : PortOff(port); }
  void PortOn(uint32_t port);
  void PortOff(uint32_t port);
};

}  // namespace k4417pmp
