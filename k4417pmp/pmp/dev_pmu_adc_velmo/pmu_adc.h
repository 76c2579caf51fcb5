// What the PMU ADC drivers have in common: the client record through which the telemetry asks a
// port for a list of channels at an interval, the result buffer of a read, the device record, and
// the PMU register access with its error policy (a NAK or a parity error is logged and ignored,
// and nothing is ever retried).
//
// A port is off until a client is attached; attaching switches it off first, so that a new list
// never runs with an old one. Sleep switches both ports off and keeps the clients; wake programs
// and switches on again every port that has one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/dev/device.h"

class mrl_spmi_controller;

namespace k4417pmp {

inline constexpr uint32_t kAdcCodes = 16;
/// Ends a client's code list early.
inline constexpr uint8_t kEndOfCodes = 255;
inline constexpr uint32_t kAdcPorts = 2;

/// A client's request of a port. The driver writes back `interval` (what it programmed), may
/// rebuild `auxiliary_flags`, and clears the callback where the port has no interrupt line.
struct pmu_adc_client {
  std::array<uint8_t, kAdcCodes> codes;
  uint32_t auxiliary_flags;
  uint32_t interval;  ///< µs between conversion rounds
  void (*callback)(uint32_t argument);
  uint32_t callback_argument;
};

/// Entries 0-15: the results in code order; entry 16: the port's round count.
using AdcResults = std::array<uint32_t, kAdcCodes + 1>;
inline constexpr uint32_t kRoundCount = kAdcCodes;

/// One step of a driver's set-up list: mask 0 writes the value, else (old & ~mask) | value.
struct PmuInitEntry {
  uint16_t address;  ///< 0 ends the list.
  uint8_t mask;
  uint8_t value;
};

/// The auxiliary measurements that a client's flags switch on.
constexpr uint8_t AuxiliaryMask(uint32_t flags) {
  return static_cast<uint8_t>((flags & 0xFF) | ((flags >> 8) & 0xF8));
}

/// The PMU's registers as a driver reaches them: one SPMI command a call, to the PMU's slave.
class PmuRegisters {
 public:
  constexpr PmuRegisters(mrl_spmi_controller* spmi, uint8_t slave, const char* source)
      : spmi_(spmi), slave_(slave), source_(source) {}

  bool present() const { return spmi_ != nullptr; }
  /// Logs a NAK, and goes on.
  void Write(uint16_t address, std::span<const uint8_t> data, const char* caller) const;
  void Write8(uint16_t address, uint8_t value) const {
    Write(address, {&value, 1}, "pmu_adc_write_reg");
  }
  /// Logs a parity error, and keeps what was read.
  void Read(uint16_t address, std::span<uint8_t> data) const;
  uint8_t Read8(uint16_t address) const {
    uint8_t value = 0;
    Read(address, {&value, 1});
    return value;
  }
  /// Little-endian, of 1 to 4 bytes.
  uint32_t ReadLe(uint16_t address, uint32_t bytes) const;
  void Update8(uint16_t address, uint8_t clear, uint8_t set) const {
    Write8(address, static_cast<uint8_t>((Read8(address) & ~clear) | set));
  }
  void Apply(const PmuInitEntry* list) const;

  mrl_spmi_controller* spmi() const { return spmi_; }

 private:
  mrl_spmi_controller* spmi_;
  uint8_t slave_;
  const char* source_;
};

/// What the platform gives every PMU ADC.
struct PmuAdcConfig {
  uint8_t variant;  ///< The row of the driver's register map.
  mrl_spmi_controller* spmi;
  uint8_t slave;
  const PmuInitEntry* init = nullptr;
  uint16_t auxiliary_enable = 0;           ///< 0: none.
  uint16_t master_enable = 0;              ///< 0: none.
  std::array<uint8_t, kAdcPorts> lines{};  ///< The SPMI master's event line of each port; 0: none.
};

/// The device record of the three drivers. Control operations: 1 init, 2 and 3 nothing, 4 sleep,
/// 5 wake, 8 get (word index, uint64_t*), 9 attach (port, client or null), 10 read (port,
/// AdcResults*).
class pmu_adc_device : public mrl_device {
 public:
  static constexpr mrl_dev_operation kGetWord = 8;
  static constexpr mrl_dev_operation kAttach = 9;
  static constexpr mrl_dev_operation kRead = 10;

  /// The record's fields as 64-bit words, in their order; what the get operation answers.
  [[nodiscard]] MRL_status RecordWord(uint32_t index, uint64_t& word) const;
  /// Calls the attached client's callback; the ports' interrupt handler.
  static void Notify(void* client_slot);

 protected:
  constexpr pmu_adc_device(const PmuAdcConfig& config, const char* source)
      : config_(config), registers_(config.spmi, config.slave, source) {}

  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;

  virtual MRL_status Init(uint32_t test_mode) = 0;
  virtual MRL_status Attach(uint32_t port, pmu_adc_client* client) = 0;
  virtual MRL_status Read(uint32_t port, AdcResults& results) = 0;
  virtual void Sleep() = 0;
  virtual void Wake() = 0;

  /// Registers `handler` for each port that has a line, with the port's client slot.
  MRL_status AttachLines(void (*handler)(void* client_slot));
  void EnableLine(uint32_t port, bool on) const;

  PmuAdcConfig config_;
  PmuRegisters registers_;
  std::array<uint8_t, kAdcPorts> channel_counts_{};
  std::array<pmu_adc_client*, kAdcPorts> clients_{};
};

}  // namespace k4417pmp
