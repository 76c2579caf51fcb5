// The on-chip sensor bank: banks of sample registers in an SoC window, each sample a signed 15-bit
// value with a valid bit.
#pragma once

#include <array>
#include <cstdint>

#include "k4417pmp/wire/sensor_bank.h"
#include "kernel/dev/device.h"

namespace k4417pmp {

/// The answer of a read that found no valid sample.
inline constexpr MRL_status kSensorNoSample = static_cast<MRL_status>(3);
/// What a read gives when there is no sample.
inline constexpr int32_t kSensorNoValue = 0x3FC0;

struct SensorBankConfig {
  hal::BusAddress base;
  uint64_t size;
  /// By bank number 1-7: the bank's offset from the base; 0 for none.
  std::array<uint32_t, 8> bank_offsets;
};

class SensorBank final : public mrl_device {
 public:
  /// Operation 8: argument word index, out uint64_t*.
  static constexpr mrl_dev_operation kGetWord = 8;
  /// Operation 10: argument bank << 16 | channel, out int32_t*.
  static constexpr mrl_dev_operation kRead = 10;

  constexpr explicit SensorBank(const SensorBankConfig& config)
      : mrl_device({config.base, WindowSize(config)}), config_(config) {}

  /// 0; kSensorNoSample; MRL_ST_BAD_ARGUMENT for a bank that does not exist.
  MRL_status Read(uint32_t bank, uint32_t channel, int32_t& value);
  /// The record's fields as 64-bit words: the method table, the base, the size, then the flags
  /// byte and the offsets of banks 1-7 packed behind it, a u32 each.
  [[nodiscard]] MRL_status RecordWord(uint32_t index, uint64_t& word) const;

 private:
  /// The window must cover the banks, which lie beyond the stated size.
  static constexpr uint64_t WindowSize(const SensorBankConfig& config) {
    uint64_t size = config.size;
    for (uint32_t offset : config.bank_offsets)
      size = offset + kBankSpan > size ? offset + kBankSpan : size;
    return size;
  }
  static constexpr uint64_t kBankSpan = wire::sensor_bank::kBankSpan;
  /// Bit 0 of the record's flags byte.
  static constexpr uint32_t kMappedFlag = 1;

  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override {
    return sensor_bank_control(operation, argument, out);
  }
  /// The control method: 1 init maps the window, 8 get, 10 read (bank << 16 | channel).
  MRL_status sensor_bank_control(mrl_dev_operation operation, mrl_argument argument,
                                 mrl_argument out);

  SensorBankConfig config_;
};

}  // namespace k4417pmp
