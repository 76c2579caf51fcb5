// The camera PMU's GPIO driver: 32 indices behind the common GPIO interface (clock outputs 0-3,
// GPIOs 4-16, rail enables 17-31), with GPIO direction, pull and drive, sequencing slots, clock
// drive strength, rail voltages, GPIO interrupts and the general-purpose ADC. Every register
// access is one transaction of the SPMI controller, which serialises them; the driver takes no
// lock of its own. Initialize brings the PMU from reset to active and learns the chip revision,
// on which the clock strengths, the slots and the bridges' class depend.
//
// Invariant: the two register caches hold GPIO registers 1 and 0 as Initialize read them and
// Configure wrote them; GpioSet builds on the cache and leaves it as it is.
#pragma once

#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"

class CSpmiController;

/// A clock output's drive strength in mA. A0 takes 1, 2, 4 and 8; B0 4, 6, 8 and 10.
enum ePemberkClkExpanderClkOConfigDrvStrength : uint32_t {
  kPemberkClkODrvStrength1mA = 1,
  kPemberkClkODrvStrength2mA = 2,
  kPemberkClkODrvStrength4mA = 4,
  kPemberkClkODrvStrength6mA = 6,
  kPemberkClkODrvStrength8mA = 8,
  kPemberkClkODrvStrength10mA = 10,
};

class CGPIODriverPemberk : public CGPIODriver {
 public:
  static constexpr unsigned short kIndices = 32;
  /// The unset ADC temperature offset.
  static constexpr uint16_t kOffsetUnset = 0xFFFF;

  CGPIODriverPemberk(const char* name, CObject* parent, CSpmiController* spmi);
  ~CGPIODriverPemberk() override;

  /// 1: clock-output configuration; 0xADC: ADC reads. Returns 0.
  uint64_t SpecialFn(uint64_t param, uint64_t arg1, uint64_t arg2, uint64_t arg3) override;
  /// Register 0x0103 reads non-zero within 2 ms.
  bool IsPoweredOn() override;
  /// 0, 2 when the idle or active state did not come, or the failing SPMI result.
  uint32_t Initialize(bool alreadyOn) override;
  uint32_t DeInitialize() override { return 0; }
  uint32_t Reset(bool alreadyOn) override { return Initialize(alreadyOn); }
  /// 0 when written, 1 for an index outside 4-16.
  uint32_t Configure(unsigned int index, gpioAttrib attributes) override;
  /// 0 or the SPMI result; 1 when refused.
  uint32_t PowerOnOffSlotConfigure(unsigned int index, unsigned int slot) override;
  /// 0; 1 for an output of 4 or more. Only 1, 2, 4 and 8 mA change the strength.
  uint32_t ClockConfigure(unsigned int output, bool enable, unsigned int milliamps) override;
  /// Returns 1.
  uint32_t GpioSet(unsigned int index, bool level) override;
  uint32_t GpioRead(unsigned int index) override;
  /// 1 when written, 0 for an index outside 17-26.
  uint32_t SetVoltage(unsigned int index, int millivolts) override;
  /// mV, mA or degrees Celsius by the channel; 0.0 on any failure.
  float GetOutputs(unsigned int channel, bool print) override;
  /// 1 for indices 17-28, else 0 with both -1.
  uint32_t GetAdcChannel(unsigned int index, int& first, int& second) override;
  /// The SPMI result; 1 when refused.
  uint32_t GpioInterruptRegister(unsigned int index, long semaphore) override;
  uint32_t GpioInterruptUnregister(unsigned int index, long semaphore) override;
  uint32_t GpioInterruptClear(unsigned int index) override;

  /// One byte from the PMU; the byte is stored only on success.
  [[nodiscard]] uint32_t SpmiByteRead(uint16_t reg, uint8_t* value, uint32_t timeoutMs);
  /// The 2-bit code of a drive strength for the chip's revision.
  uint8_t ClockDrvStrengthRegVal(unsigned int milliamps);

  /// The OTP trim byte that Initialize read (0 before).
  uint8_t OtpTrimGet() const { return otpTrim_; }
  /// The chip revision code, all ones until Initialize has read it.
  uint64_t ChipRevisionGet() const { return interruptRegistration; }
  CSpmiController* SpmiControllerGet() const { return spmi_; }

 private:
  /// Register reads of the operations that do not check them.
  static constexpr uint32_t kReadTimeoutMs = 10;

  // Initialize's steps; each answers 0 or the code that ends it.
  [[nodiscard]] uint32_t AwaitIdle(bool alreadyOn, long semaphore);
  [[nodiscard]] uint32_t StartSequencer();
  [[nodiscard]] uint32_t ReadRevision();
  [[nodiscard]] uint32_t AwaitActive(long semaphore);
  void FillCaches();
  void ReadOtpTrim();

  [[nodiscard]] uint32_t WriteRegister(uint16_t reg, uint8_t value);
  /// The byte, or `fallback` when the read fails.
  uint8_t ReadOr(uint16_t reg, uint8_t fallback);
  /// The level register that GpioSet writes for `index`.
  uint16_t LevelRegister(unsigned int index) const;
  /// Logs and answers false unless `index` is an input GPIO.
  bool InterruptIndexValid(unsigned int index, long semaphore, bool needsSemaphore,
                           const char* operation);
  void ConfigureClocks(uint32_t configuration);
  void PrintClocks();
  void PrintAllChannels();

  CSpmiController* spmi_;
  uint8_t otpTrim_ = 0;
  uint8_t register1Cache_[kIndices] = {};
  uint8_t register0Cache_[kIndices] = {};
  uint16_t temperatureOffset_ = kOffsetUnset;
};
