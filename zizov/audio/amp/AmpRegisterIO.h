// Register access to one speaker amplifier over its control bus: 32-bit registers at 32-bit
// addresses, both most significant byte first. Every access is retried on bus errors, 1 ms apart,
// and counted in the amplifier's I/O statistics; verified writes read each register back and
// require every bit written as 1 to read 1.
#pragma once

#include <cstdint>

#include "zizov/audio/core/check.h"

class KQSMBDevice;

namespace audio {

/// Property 209 of an amplifier.
struct AmpIOStatistics {
  uint32_t writeRetries;
  uint32_t writeFailures;
  uint32_t writeMismatches;
  uint32_t writeBusErrors;
  uint32_t readRetries;
  uint32_t readFailures;
  uint32_t readBusErrors;
};
static_assert(sizeof(AmpIOStatistics) == 28);

class AmpRegisterIO {
 public:
  /// Attempts of one word before the call gives up: 10 failures are retried, the 11th ends it.
  static constexpr uint32_t kAttempts = 11;
  /// Word `index` of a write.
  using WordAt = uint32_t (*)(const void* source, uint32_t index);

  AmpRegisterIO(const char* name, AmpIOStatistics& statistics) : name_(name), stats_(statistics) {}

  void setDevice(KQSMBDevice* device) { device_ = device; }
  /// The bus device the words go through; null until the set-up links one.
  KQSMBDevice* _getIODevice() const { return device_; }

  [[nodiscard]] Status readMultiple(uint32_t address, uint32_t* out, uint32_t words);
  [[nodiscard]] Status writeMultiple(uint32_t address, const uint32_t* words, uint32_t count,
                                     bool verify);
  /// As writeMultiple, with word k taken from `wordAt(source, k)`.
  [[nodiscard]] Status writeEach(uint32_t address, const void* source, WordAt wordAt,
                                 uint32_t count, bool verify);
  [[nodiscard]] Status read32(uint32_t address, uint32_t* out) {
    return readMultiple(address, out, 1);
  }
  [[nodiscard]] Status write32(uint32_t address, uint32_t value, bool verify = true) {
    return writeMultiple(address, &value, 1, verify);
  }
  /// Read, then write (value & mask) | (old & ~mask).
  [[nodiscard]] Status maskWrite32(uint32_t address, uint32_t mask, uint32_t value,
                                   bool verify = true);

 private:
  Status WriteWord(uint32_t address, uint32_t word, bool verify);

  const char* name_;
  AmpIOStatistics& stats_;
  KQSMBDevice* device_ = nullptr;
};

}  // namespace audio
