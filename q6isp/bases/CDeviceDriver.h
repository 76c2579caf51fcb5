// The bases of every hardware driver of the camera. A driver of a memory-mapped block of the ISP
// keeps its register window (one, or two banks of which one is in use); a driver of a part on a
// bus derives through CDeviceDriverPeripheral and reaches it through its current bus controller.
// Bus controllers derive from CIOController, pin drivers from CGPIODriver. Other code holds
// drivers through these bases and calls them by virtual slot: the order of the virtual functions
// below is the contract, and a derived class appends its own after its base's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "hal/registers.h"
#include "vrn/core/CObject.h"

class CSMBusController;
struct sPowerRailInfo;

enum eRegisterBankSelection : uint32_t {
  kRegisterBank0 = 0,
  kRegisterBank1 = 1,
};

/// The configuration word of CGPIODriver::Configure; each GPIO driver reads its own bits.
using gpioAttrib = uint32_t;

class CDeviceDriver : public CObject {
 public:
  /// No device identity.
  static constexpr uint64_t kNoId = 0xFFFF'FFFF;
  /// Power states (`Standby` sets them).
  static constexpr uint32_t kPowerStandby = 1;
  static constexpr uint32_t kPowerActive = 2;

  /// A block with one register window.
  CDeviceDriver(const char* name, CObject* parent, hal::Window registerBase);
  /// A double-banked block; bank 0 is in use.
  CDeviceDriver(const char* name, CObject* parent, hal::Window bank0, hal::Window bank1);
  /// A part on a bus, by its bus address; it starts in standby.
  CDeviceDriver(const char* name, CObject* parent, unsigned long id);
  /// Frees the NVM data buffer.
  ~CDeviceDriver() override;  // 1-2

  // 3 DbgLevelSet, 4 SpecialFn: CObject's.
  int Info() const override;                                                 // 5
  virtual uint32_t IDGet() const;                                            // 6
  virtual uint32_t ReservedGet();                                            // 7
  virtual uint32_t NVMDataSizeGet();                                         // 8
  virtual uint8_t* NVMDataBufferGet();                                       // 9
  virtual uint32_t ErrorCountGet();                                          // 10
  virtual void ErrorCountAdd(int delta);                                     // 11
  virtual void ErrorCountClear();                                            // 12
  virtual hal::Window RegisterBaseGet();                                     // 13
  virtual uint32_t Reset() = 0;                                              // 14
  virtual uint32_t Standby(bool enter) = 0;                                  // 15
  virtual uint32_t PowerStateGet();                                          // 16
  virtual void RegisterSettingsLoad(const void* list, unsigned long bytes);  // 17
  virtual void RegisterBankSelect(eRegisterBankSelection bank);              // 18

  /// (offset, value) word pairs, relative to `base`.
  static void RegisterSettingsLoad(hal::Window base, const void* list, unsigned long bytes);

 protected:
  /// Takes ownership of a buffer from new[] (the previous one is freed).
  void NVMDataSet(uint8_t* buffer, uint32_t size);

  uint64_t id;
  hal::Window registerBase;
  hal::Window bank0Base;
  hal::Window bank1Base;
  uint32_t bankInUse = 0;
  uint32_t upperBankSelected = 0;
  uint32_t powerState = 0;
  uint8_t* nvmDataBuffer = nullptr;
  uint32_t nvmDataSize = 0;
  uint32_t errorCount = 0;
};

class CDeviceDriverPeripheral : public CDeviceDriver {
 public:
  CDeviceDriverPeripheral(const char* name, CObject* parent, hal::Window registerBase);
  CDeviceDriverPeripheral(const char* name, CObject* parent, unsigned long id);

  virtual void SMBusControllerSet(CSMBusController* controller);  // 19
  virtual void SMBusControllerRestore();                          // 20
  virtual void ReservedHook();                                    // 21
  virtual void PowerRailUpdate(const sPowerRailInfo* rails);      // 22
  virtual void PowerOn();                                         // 23
  virtual void PowerOff();                                        // 24

  CSMBusController* SMBusControllerGet() const { return busController; }

 protected:
  CSMBusController* busController = nullptr;
  CSMBusController* constructionBusController = nullptr;
};

/// A bus controller: every transfer answers 0 on success.
class CIOController : public CDeviceDriver {
 public:
  CIOController(const char* name, CObject* parent, hal::Window registerBase);

  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }

  virtual uint32_t Read(unsigned short address, const unsigned char* writeBuffer,
                        unsigned long writeBytes, unsigned char* readBuffer,
                        unsigned long readBytes, unsigned int timeout) = 0;  // 19
  virtual uint32_t Write(unsigned short address, const unsigned char* buffer1, unsigned long bytes1,
                         const unsigned char* buffer2, unsigned long bytes2,
                         unsigned int timeout) = 0;  // 20
  virtual uint32_t Write(unsigned short address, unsigned short reg, unsigned char value,
                         unsigned int timeout) = 0;  // 21
  virtual uint32_t Write(unsigned short address, unsigned short reg, unsigned short value,
                         unsigned int timeout) = 0;  // 22
  virtual uint32_t Write(unsigned short address, unsigned short reg, unsigned int value,
                         unsigned int timeout) = 0;  // 23
};

class CGPIODriver : public CDeviceDriverPeripheral {
 public:
  CGPIODriver(const char* name, CObject* parent, unsigned long id, unsigned short pinCount);

  uint32_t Reset() override { return Reset(false); }
  uint32_t Standby(bool) override { return 0; }

  virtual bool IsPoweredOn() { return false; }                                 // 25
  virtual uint32_t Initialize() { return Initialize(false); }                  // 26
  virtual uint32_t Initialize(bool) { return 0; }                              // 27
  virtual uint32_t DeInitialize() { return 0; }                                // 28
  virtual uint32_t Reset(bool) { return 0; }                                   // 29
  virtual uint32_t Configure(unsigned int, gpioAttrib) { return 0; }           // 30
  virtual uint32_t ConfigureAttrib(unsigned int pin, gpioAttrib attributes) {  // 31
    return Configure(pin, attributes);
  }
  virtual uint32_t PowerOnOffSlotConfigure(unsigned int, unsigned int) { return 1; }  // 32
  virtual uint32_t ClockConfigure(unsigned int, bool, unsigned int) { return 1; }     // 33
  virtual uint32_t PinCountGet() { return pinCount; }                                 // 34
  virtual bool IsPinValid(unsigned int pin) { return pin < pinCount; }                // 35
  virtual uint32_t GpioSet(unsigned int pin, bool level) = 0;                         // 36
  virtual uint32_t GpioRead(unsigned int pin) = 0;                                    // 37
  virtual uint32_t SetVoltage(unsigned int, int) { return 0; }                        // 38
  virtual float GetOutputs(unsigned int, bool) { return 0.0f; }                       // 39
  virtual uint32_t GetAdcChannel(unsigned int, int&, int&) { return 0; }              // 40
  virtual uint32_t GpioInterruptRegister(unsigned int, long) { return 1; }            // 41
  virtual uint32_t GpioInterruptUnregister(unsigned int, long) { return 1; }          // 42
  virtual uint32_t GpioInterruptClear(unsigned int) { return 1; }                     // 43
  /// The configuration the board's drivers run once after power-on.
  virtual uint32_t OneTimeConfig() { return Initialize(false); }  // 44
  /// Whether the chip is configured already, so that its set-up may keep what it holds.
  virtual bool OneTimeConfigDone() { return false; }  // 45

 protected:
  uint64_t interruptRegistration = ~uint64_t{0};
  uint8_t gpioField = 0xFF;
  uint16_t pinCount;
};
