// The projector module's temperature chip. The camera does not reach it on a bus of its own:
// every transfer is an I2C request through the always-on processor's link. The chip converts one
// temperature at a time; the pipelined read returns the conversion that the previous call started
// and starts the next, so a frame's read never waits. The projector driver creates it, keeps it
// and alone calls it.
#pragma once

#include <cstdint>
#include <optional>

#include "q6isp/bases/CDeviceDriver.h"

class CSMBusController;

class CTukko : public CDeviceDriverPeripheral {
 public:
  /// GetTemperature's answer when the chip cannot be read.
  static constexpr int kNoTemperature = -999;

  /// `bus` is not used. Null only without the always-on link.
  static CTukko* IsAttached(CSMBusController* bus, const char* name, CObject* parent);

  CTukko(const char* name, CObject* parent);
  ~CTukko() override = default;

  uint64_t SpecialFn(uint64_t fn, uint64_t a, uint64_t b, uint64_t c) override;
  int Info() const override { return CDeviceDriver::Info(); }
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  void PowerOn() override {}
  void PowerOff() override {}

  /// The status register, or -1.
  virtual int Status();
  virtual uint32_t Capacitance() { return 0; }
  /// °C, or kNoTemperature.
  virtual int GetTemperature(bool pipelined);

  bool Present() const { return present_ != 0; }

 private:
  /// Before each access while the chip was not seen: reads its identity.
  bool CheckPresence();
  int Read(uint16_t reg, uint8_t* data, uint8_t count) const;
  int Write(uint16_t reg, uint8_t value) const;
  /// Each answers the link's result, -1 for an absent chip; below 0 is a failure.
  int ReadPresent(uint16_t reg, uint8_t* byte);
  int WritePresent(uint16_t reg, uint8_t value);
  /// The temperature, kNoTemperature after a time-out; none after a failed access.
  std::optional<int> Pipelined(int* link);
  std::optional<int> Blocking(uint64_t entryUs, int* link);
  int Celsius(uint8_t code) const;
  static uint64_t NowUs();

  uint8_t present_ = 0;
  uint8_t baseline_ = 0xFF;
  uint64_t startUs_ = 0;  ///< The running conversion's start.
};
