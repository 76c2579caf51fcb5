// The audio codec as a peripheral node ("CS42L77"): 32-bit registers at 32-bit addresses on its
// bus, the reference-clock switch between the internal RC oscillator (RCO) and an external input,
// and the clocks of its four serial ports (ASP). The codec lock serialises the clock state, which
// the master-clock node and the ASP clock nodes share.
#pragma once

#include <array>

#include "zizov/audio/codec/Peripheral.h"

namespace audio {

enum class CS42L77RefClockSource : uint32_t { kNone = 0, kRCO = 1, kExternal2 = 2, kExternal3 = 3 };

namespace CS42L77ASPBus {
inline constexpr uint32_t kCount = 4;
}

/// How words travel on the codec's bus.
struct CS42L77BusDataTransferConfig {
  uint32_t addressStep;       ///< Address units per 32-bit word.
  uint32_t maxWordsPerWrite;  ///< Words in one write transfer.
  uint8_t byteSwap;           ///< Addresses and words are sent byte-reversed.
  uint8_t unused[3];
};
static_assert(sizeof(CS42L77BusDataTransferConfig) == 12);

/// One serial port's clocking, as its clock node gives it.
struct CS42L77ASPBusClockConfig {
  uint32_t sampleRate;  ///< Hz.
  uint32_t mSRDivideN;
  uint32_t mSRDivideM;
  uint32_t carried;  ///< Kept with the record; the driver reads no further.
  uint8_t busClock;  ///< 1: the port drives its bus clock.
  uint8_t config2LowBit;
  uint8_t dataControl;   ///< 0 sets data-control bit 3.
  uint8_t dataWordCode;  ///< 0 to 4.
};
static_assert(sizeof(CS42L77ASPBusClockConfig) == 20);

/// The codec's own bus: it keeps whether the chip has been found and brought up.
class CS42L77Bus final : public PeripheralBus {
 public:
  using PeripheralBus::PeripheralBus;
  Status setDeviceReady(bool ready) override;
  bool deviceReady();

 private:
  bool device_ready_ = false;
};

class CS42L77 final : public Peripheral {
 public:
  /// The largest write transfer the driver stages, in words.
  static constexpr uint32_t kMostWordsPerWrite = 16;

  CS42L77(FourCC identifier, VelmoAOPAudioPropertyTable& table, CS42L77Bus& bus);

  const char* getName() override { return "CS42L77"; }

  Status setConfig(const void* data, size_t size);
  Status enableASPBus(uint32_t bus, bool enable);
  Status configureASPBusClock(uint32_t bus, const CS42L77ASPBusClockConfig& config);
  Status selectRefClockSource(CS42L77RefClockSource source);
  /// Finds the chip, learns its clock state and marks the bus ready.
  Status enableI2CPort(bool enable);
  bool deviceReady() { return bus_.deviceReady(); }
  /// Leaves the RCO on even while an external reference drives the codec; once only.
  void keepRCOOn();

  mrl_lock& codecLock() { return codec_lock_; }

 protected:
  Status _readRegister(const void* address, size_t addressSize, void* out, size_t size) override;
  Status _writeRegister(const void* address, size_t addressSize, const void* data,
                        size_t size) override;

 private:
  Status _readMultipleRegisters(const void* address, size_t addressSize, void* data, size_t size);
  Status _writeMultipleRegisters(const void* address, size_t addressSize, const void* data,
                                 size_t size);
  Status _read32Reg(uint32_t address, uint32_t& out, uint32_t retries = kRetries);
  Status _write32Reg(uint32_t address, uint32_t value, uint32_t retries = kRetries);
  Status _maskWrite32Reg(uint32_t address, uint32_t mask, uint32_t value);
  Status _enableRCO(bool enable);
  Status _waitForRCOReady();
  Status _ping();
  void _determineCurrentClockSource();

  static constexpr uint32_t kRetries = 5;

  CS42L77Bus& bus_;
  mrl_lock codec_lock_;
  CS42L77BusDataTransferConfig mBusDataTransferConfig{};
  std::array<CS42L77ASPBusClockConfig, CS42L77ASPBus::kCount> mASPBusClockConfig{};
  CS42L77RefClockSource current_source_ = CS42L77RefClockSource::kNone;
  uint8_t rco_enabled_ = 0;
  uint8_t rco_kept_on_ = 0;
};

}  // namespace audio
