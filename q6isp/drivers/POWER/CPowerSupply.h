// The camera power supply: the one object through which drivers and capture filters switch the
// rails of the six camera positions. Switching runs on the supply's own task, one command at a
// time in the order posted; a caller either waits for its command or goes on at once. The supply
// keeps, per position and rail group, whether the rails are on and the driver registered there,
// and per device bit the time code at which power came on. It also turns a board's rail-token
// lists into the sPowerRailInfo that device drivers sequence themselves, and runs power scripts.
//
// The class is abstract: a board class derives from CPowerSupplyPemberk (or directly from this)
// and supplies its rail tables and the switching. Only the supply's task writes the flags and time
// codes (and the constructor); queries read them without a lock. At most eight callers wait on
// commands at once: a further one waits until a reply semaphore is free.
//
// Deleting the supply lets every command queued before run first, while the board class that
// handles them is still whole; only then do the destructors run. A board class derives from this
// class first (it is at the start of the object) and needs no waiting of its own.
//
// The order of the virtual functions is the contract: slots 19-53 follow CDeviceDriver's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "q6isp/bases/CDeviceDriver.h"
#include "rtxc/rtxc.h"

class CPipe;
struct vrnMsg;

/// The rails of one camera device: GPIO indices of the system configurator's map, 0xFFFF where
/// the device has no such rail. Each field is filled by the rail token named beside it.
struct sPowerRailInfo {
  uint16_t avdd1Gpio;     ///< 0xAA550003: first analog supply.
  uint16_t avdd2Gpio;     ///< 0xAA550004: second analog supply.
  uint16_t dvddGpio;      ///< 0xAA550005: digital core supply or its regulator enable.
  uint16_t aux1Gpio;      ///< 0xAA550006
  uint16_t aux2Gpio;      ///< 0xAA550007
  uint16_t afGpio;        ///< 0xAA550008: focus-actuator supply.
  uint16_t aux3Gpio;      ///< 0xAA550009
  uint16_t aux4Gpio;      ///< 0xAA55000A
  uint16_t clockGpio;     ///< 0xAA550001: enable of the device's reference clock.
  uint16_t shutdownGpio;  ///< 0xAA550002: shutdown line (or the supply of a one-rail device).
};
static_assert(sizeof(sPowerRailInfo) == 20 && offsetof(sPowerRailInfo, afGpio) == 10 &&
              offsetof(sPowerRailInfo, clockGpio) == 16 &&
              offsetof(sPowerRailInfo, shutdownGpio) == 18);

inline constexpr uint16_t kNoPowerRail = 0xFFFF;

/// The tokens of a board's rail-token lists.
enum ePowerRailToken : uint32_t {
  kRailTokenClock = 0xAA55'0001,
  kRailTokenShutdown = 0xAA55'0002,
  kRailTokenAvdd1 = 0xAA55'0003,
  kRailTokenAvdd2 = 0xAA55'0004,
  kRailTokenDvdd = 0xAA55'0005,
  kRailTokenAux1 = 0xAA55'0006,
  kRailTokenAux2 = 0xAA55'0007,
  kRailTokenAf = 0xAA55'0008,
  kRailTokenAux3 = 0xAA55'0009,
  kRailTokenAux4 = 0xAA55'000A,
  /// Ends a list; its GPIO is all ones in the board tables.
  kRailTokenEnd = 0xAA55'FFFF,
};

/// One entry of a board's constant rail-token list; the list ends with kRailTokenEnd.
struct sPowerRailDescr {
  uint32_t token;
  uint32_t gpio;
};
static_assert(sizeof(sPowerRailDescr) == 8 && offsetof(sPowerRailDescr, gpio) == 4);

/// The rail groups of one camera position. The boards give 0-4 their meaning; on every board of
/// the system these hold. 5 names all five at once.
enum ePowerRail : uint32_t {
  kPowerRailSensor = 0,
  kPowerRailSensorAlt = 1,  ///< Maps to the sensor's list.
  kPowerRailFocus = 2,
  kPowerRailProjector = 3,  ///< Asked for by the face-depth projector; no board has a list.
  kPowerRailPhotometer = 4,
  kPowerRailAll = 5,
};

/// One record of a board's power script.
struct sConfigScript {
  uint16_t target;  ///< A GPIO index, or the device of a register map.
  uint8_t value;    ///< A level, milliseconds or a register value.
  uint8_t command;  ///< eConfigScriptCommand.
};
static_assert(sizeof(sConfigScript) == 4 && offsetof(sConfigScript, command) == 3);

enum eConfigScriptCommand : uint8_t {
  kScriptNop = 0,
  kScriptNop1 = 1,
  kScriptWaitMs = 17,
  kScriptResetMapWrite = 18,
  kScriptClockMapWrite = 19,
  kScriptGpioSet = 20,
  kScriptEnd = 255,
};

/// A measurement request and its answer. Only the selector is read by the supplies of this system.
struct sPowerSupplyMeasurements {
  /// kMeasurementsGpioDump asks for the configurator's GPIO listing; nothing else is supported.
  uint32_t selector;
  float values[8];
};
static_assert(sizeof(sPowerSupplyMeasurements) == 36);

inline constexpr uint32_t kMeasurementsGpioDump = 0xFFFF'FFFF;

/// The outputs of MiscOutputSet, as the callers use them.
enum ePowerOutputSrc : uint32_t {
  kPowerOutputLensCode = 0,
  kPowerOutputLensMillivolts = 1,
  kPowerOutputLensBoost = 2,
  kPowerOutputLaserCalibration = 4,
  kPowerOutputSpadBias = 5,
};

class CPowerSupply : public CDeviceDriver {
 public:
  static constexpr unsigned long kPositions = 6;
  static constexpr unsigned kRailGroups = 5;
  static constexpr unsigned kReplySemaphores = 8;
  static constexpr unsigned kDeviceBits = 32;
  static constexpr uint64_t kNotPowered = ~uint64_t{0};
  /// The ISP's sensor-control registers, where script commands 18 and 19 write.
  static constexpr uint64_t kRegisterBase = 0x2'2BAE'4000;
  static constexpr int kPipeDepth = 8;
  static constexpr int kTaskPriority = 55;
  /// Bytes. The task used 1,328 on arm64 turning a position on and off, more than 1,024, and
  /// 2,448 switching board 172's rails, more than 2,048.
  static constexpr size_t kTaskStack = 3328;
  static constexpr char kTaskName[] = "PowerSupplyDrvTask";
  static constexpr char kPipeName[] = "PMUCmdPipe";

  /// The commands that the requests post to the task.
  enum eCommand : uint32_t {
    kCmdWaitHWReady = 0,
    kCmdInit = 1,
    kCmdReset = 2,
    kCmdTurnOnPower = 3,
    kCmdTurnOnDevicePower = 4,
    kCmdTurnOffPower = 5,
    kCmdTurnOffDevicePower = 6,
    kCmdTurnOnAllRail = 7,
    kCmdTurnOffSelRail = 8,
    kCmdTurnOffAllRail = 9,
  };

  /// The third argument is not kept.
  CPowerSupply(const char* name, CObject* parent, unsigned long unused);
  /// Lets every queued command run first, then gives back the task and the kernel objects.
  ~CPowerSupply() override;
  /// Waits for the commands queued so far, then destroys the whole supply and frees it.
  static void operator delete(CPowerSupply* supply, std::destroying_delete_t);

  int Info() const override;
  /// Posts the reset command and answers 0 at once.
  uint32_t Reset() override;

  virtual void sendScript(unsigned long count, const sConfigScript* script);  // 19
  virtual void deinit() {}                                                    // 20
  virtual void CmdInit(bool /*reset*/) {}                                     // 21
  /// wait -1 posts and blocks until the task has handled it; any other value only posts.
  virtual int Cmd(vrnMsg* message, int wait);                                          // 22
  virtual uint32_t CmdTurnOnPower(unsigned long position, ePowerRail group);           // 23
  virtual uint32_t CmdTurnOffPower(unsigned long position, ePowerRail group);          // 24
  virtual uint32_t CmdTurnOnAllRail();                                                 // 25
  virtual uint32_t CmdTurnOffAllRail();                                                // 26
  virtual uint32_t CmdTurnOffSelRail(uint32_t positionMask, unsigned long count);      // 27
  virtual uint32_t CmdTurnOnDevicePower(uint32_t /*mask*/) { return 0; }               // 28
  virtual uint32_t CmdTurnOffDevicePower(uint32_t mask) = 0;                           // 29
  virtual uint32_t ConvertPowerRailBitfields(unsigned long position, ePowerRail) = 0;  // 30
  virtual void Run();                                                                  // 31
  virtual int WaitHWReady();                                                           // 32
  virtual void WaitTaskReady();                                                        // 33
  virtual uint32_t RegisterDevice(CDeviceDriverPeripheral* device, unsigned long position,
                                  ePowerRail group);                                   // 34
  virtual int TurnOnAllRail();                                                         // 35
  virtual int TurnOffAllRail();                                                        // 36
  virtual int TurnOffSelRail(uint32_t positionMask, unsigned long count);              // 37
  virtual uint32_t TurnOnPower(unsigned long position, ePowerRail group);              // 38
  virtual uint32_t TurnOffPower(unsigned long position, ePowerRail group);             // 39
  virtual uint32_t TurnOnDevicePower(uint32_t mask);                                   // 40
  virtual uint32_t TurnOffDevicePower(uint32_t mask);                                  // 41
  virtual bool IsPowerOn(unsigned long position, ePowerRail group);                    // 42
  virtual int MeasurementsReadGet(sPowerSupplyMeasurements* /*record*/) { return 0; }  // 43
  virtual uint64_t GetPowerOnTimeCode(uint32_t deviceBit);                             // 44
  virtual int Init();                                                                  // 45
  virtual int GetState(uint32_t* state);                                               // 46
  virtual int GetBoardInfo(uint32_t* platform, uint32_t* revision);                    // 47
  virtual int MiscOutputSet(ePowerOutputSrc output, float value, int argument,
                            unsigned long extra);                             // 48
  virtual int MiscOutputParamGet(uint32_t parameter, void* destination);      // 49
  virtual uint16_t ManualConversionRead(uint16_t channel, uint16_t setting);  // 50
  /// A board's stores its list of (position, group) in *list and answers 1, or answers 0.
  virtual int GetPowerRail(unsigned long position, ePowerRail group, void** list);  // 51
  /// Fills the fields that `list` names; the others keep what the caller put there.
  virtual void PowerRailMapping(const void* list, sPowerRailInfo* info);    // 52
  virtual void ForceTurnOnPowerRail(bool on, const sPowerRailDescr* list);  // 53

  static inline CPowerSupply* instance = nullptr;

 protected:
  /// The rail-on flags of a position: all five for kPowerRailAll.
  void RailFlagsSet(unsigned long position, ePowerRail group, bool on);
  /// Whether a request names a position and group that exist; logs the ones that do not.
  [[nodiscard]] bool IsValidTarget(const char* operation, unsigned long position, ePowerRail group,
                                   bool allowAll) const;

  CPipe* cmdPipe = nullptr;
  TASK taskHandle = 0;
  SEMA replySemaphores[kReplySemaphores] = {};
  SEMA readySemaphore = 0;
  uint64_t powerOnTimeCodes[kDeviceBits];
  uint32_t cameraPowerBitEnable = 0;
  uint8_t railOn[kPositions][kRailGroups] = {};
  CDeviceDriverPeripheral* registeredDevices[kPositions][kRailGroups] = {};

 private:
  struct sCommandArguments;

  /// Posts one command; `wait` as for Cmd.
  int Send(eCommand command, uint64_t first, uint64_t second, int wait);
  /// Takes a reply semaphore that is idle and unmarked, and marks it, in one step; waits while
  /// every one is taken.
  unsigned ReplySemaphoreTake();
  void ReplySemaphoreGive(unsigned index);
  void Handle(uint32_t command, const sCommandArguments& arguments);
  void TaskLoop();
  static void TaskEntry();

  /// Reply semaphores between their pick and the end of their sender's wait, a bit each.
  uint8_t replyTaken = 0;
  uint16_t sequence = 0;
};

/// The supply of the camera power-management chip: it keeps the time codes of device bits 0-5
/// and switches nothing itself; a board class switches the rails and calls it.
class CPowerSupplyPemberk : public CPowerSupply {
 public:
  static constexpr unsigned kTimedDeviceBits = 6;

  CPowerSupplyPemberk(const char* name, CObject* parent);

  int Info() const override;
  /// Does nothing: 1.
  uint32_t Standby(bool enter) override;
  /// Stamps the time code of each set bit of 0-5; 1.
  uint32_t CmdTurnOnDevicePower(uint32_t mask) override;
  /// Clears the time code of each set bit of 0-5; 1.
  uint32_t CmdTurnOffDevicePower(uint32_t mask) override;
  /// kMeasurementsGpioDump prints the configurator's GPIO state and answers 1; otherwise 0.
  int MeasurementsReadGet(sPowerSupplyMeasurements* record) override;
};
