// The system configurator: everything fixed by the board rather than by a camera channel. The ISP
// clocks and sensor input clocks, the four ISP timers, the I2C masters of the ISP and the dummy
// bus, the board's GPIO map with reference-counted shared pins under one lock, GPIO interrupts,
// the clock and bandwidth requests to the power-management processor (PMP), the tunable modes of
// the high-performance blocks, the statistics master of a multi-camera session, the memory-cache
// stream table that the back channel keeps, and the channel connectivity tables. One object, the
// hardware generation's subclass, made by the channel controller at power-on; every part reaches
// it through `instance`, which is null before and after, and tests it first.
//
// Invariants: the PMP requests store nothing until `PMPControlSetup` has taken descriptors that
// the command layer checked; GPIO reference counts return to 0 on `GpioSuspend`. The protected
// two-argument constructor makes a stand-in that builds none of the board (test images whose
// drivers only need the calls they override).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/misc/channel_connectivity.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CObject.h"

class CDebugUtility;
class CGPIODriver;
class CISPTimer;
class CLPDPQ8;
class CMemoryDump;
class CPowerSupply;
class CConfigDrv;
class CSMBusController;
class CSpmiController;
class CStrobeDriver;
class TunableManager;
struct sSMBSetupRegs;

/// The ISP clocks that the PMP can be asked for.
enum eISPClock : uint32_t {
  kISPClock300MHz = 0,
  kISPClock427MHz = 1,
  kISPClock533MHz = 2,
};

/// How a channel streams (the graph's).
using eImageFlowStreamingMode = uint32_t;
/// An optional hardware block of the ISP; block 0 is the face-detection section.
using eISPHWBlock = uint32_t;

/// Where the PMP wants its requests: a data register and a doorbell, as the host gives them. Each
/// address is ORed with kPMPRegisterWindow before the 32-bit store.
struct [[gnu::packed]] sCIspPMPControlDescriptor {
  uint64_t scratch;             ///< The request data register.
  uint64_t interrupt_register;  ///< The doorbell register.
  uint32_t bit;                 ///< The doorbell bit.
};
static_assert(sizeof(sCIspPMPControlDescriptor) == 20 &&
              offsetof(sCIspPMPControlDescriptor, interrupt_register) == 8 &&
              offsetof(sCIspPMPControlDescriptor, bit) == 16);

/// ORed into every PMP register address before its store.
inline constexpr uint32_t kPMPRegisterWindow = 0xF000'0000;

/// What the image flow hands the multi-scale back end's one-time set-up: the main buffer and up
/// to four planes, and the frame size (13 bits each).
struct sMsBEInitParam {
  uint32_t planeCount;  ///< 1 to 4.
  uint32_t mainSize;    ///< Bytes.
  uint32_t planeSizes[4];
  uint32_t mainAddress;  ///< A bus address below 2^32.
  uint32_t reserved;
  uint64_t planeAddresses[4];
  uint32_t width;
  uint32_t height;
};
static_assert(sizeof(sMsBEInitParam) == 72 && offsetof(sMsBEInitParam, planeSizes) == 8 &&
              offsetof(sMsBEInitParam, mainAddress) == 24 &&
              offsetof(sMsBEInitParam, planeAddresses) == 32 &&
              offsetof(sMsBEInitParam, width) == 64 && offsetof(sMsBEInitParam, height) == 68);

/// One entry of the board's GPIO table: the pin of a driver, and a name.
struct sGPIOEntry {
  /// The driver that owns the pin; null (or a null result) for a pin that is not connected.
  CGPIODriver* (*driver)();
  uint16_t pin;  ///< 0xFFFF when not connected.
  uint8_t reserved[6];
  const char* name;
};
static_assert(sizeof(sGPIOEntry) == 24 && offsetof(sGPIOEntry, pin) == 8 &&
              offsetof(sGPIOEntry, name) == 16);

/// The board's GPIO map: the drivers in the order they were added (driver 0 is the ISP's own
/// pins), the table that callers index, and the ON counts of the shared pins.
struct sGPIOConfig {
  static constexpr size_t kDrivers = 8;

  CGPIODriver* drivers[kDrivers];
  uint16_t firstIndex[kDrivers];  ///< Global number of each driver's pin 0.
  const sGPIOEntry* entries;
  uint16_t count;  ///< GPIO indices 0 .. count - 1.
  const uint32_t* sharedList;
  uint16_t sharedCount;
  uint16_t totalPins;
  uint8_t* refCounts;  ///< One ON count a GPIO index.
};
static_assert(sizeof(sGPIOConfig) == 120 && offsetof(sGPIOConfig, firstIndex) == 64 &&
              offsetof(sGPIOConfig, entries) == 80 && offsetof(sGPIOConfig, count) == 88 &&
              offsetof(sGPIOConfig, sharedList) == 96 &&
              offsetof(sGPIOConfig, sharedCount) == 104 &&
              offsetof(sGPIOConfig, totalPins) == 106 && offsetof(sGPIOConfig, refCounts) == 112);

/// What `SysConfigGet` returns. The channel controller's properties fill `flag` and `hostWord[2]`.
struct sSystemConfig {
  uint8_t flag;  ///< 1 at construction and reset.
  /// [0] the local tone-mapping filter's word; [1] read by statistics, focus and exposure; [2] the
  /// tunable mode of a few configurations (IspHPerfBlockInit).
  uint32_t hostWord[3];
  eISPClock defaultClock;
  uint32_t defaultClockMHz;  ///< 0: use defaultClock.
  uint32_t currentPMPMHz;
  uint16_t ditherMode;
  uint16_t lastDither;
  uint32_t totalBandwidth;  ///< MB/s.
  uint32_t lastReadBandwidth;
  uint32_t lastWriteBandwidth;
};
static_assert(sizeof(sSystemConfig) == 44 && offsetof(sSystemConfig, hostWord) == 4 &&
              offsetof(sSystemConfig, defaultClock) == 16 &&
              offsetof(sSystemConfig, ditherMode) == 28 &&
              offsetof(sSystemConfig, totalBandwidth) == 32 &&
              offsetof(sSystemConfig, lastWriteBandwidth) == 40);

// The board functions, one set a board (the board tables): Init fills the GPIO map with the
// board's table and its first drivers (1 on success); Append adds the rest once the PMUs exist
// (0 on success); SmbDeviceAppend adds the buses of devices outside the connectivity table.
int GpioMapInitZ7v(sGPIOConfig& config, CObject* parent);
int GpioMapAppendZ7v(sGPIOConfig& config, CObject* parent);
void SmbDeviceAppendZ7v(uint32_t& busMask);
int GpioMapInitT8Q(sGPIOConfig& config, CObject* parent);
int GpioMapAppendT8Q(sGPIOConfig& config, CObject* parent);
void SmbDeviceAppendT8Q(uint32_t& busMask);
int GpioMapInitW905(sGPIOConfig& config, CObject* parent);
int GpioMapAppendW905(sGPIOConfig& config, CObject* parent);
void SmbDeviceAppendW905(uint32_t& busMask);

class CSystemConfigurator : public CObject {
 public:
  static constexpr size_t kISPBuses = 4;
  static constexpr size_t kTimers = 4;
  static constexpr size_t kIdClearTables = 4;
  static constexpr size_t kMCacheStreams = 5;
  static constexpr size_t kMemoryDumpBytes = 1'536;
  // The boards of this firmware.
  static constexpr uint32_t kBoardZ7v = 172;
  static constexpr uint32_t kBoardZ7vB = 173;
  static constexpr uint32_t kBoardT8Q = 174;
  static constexpr uint32_t kBoardW905 = 175;

  /// One memory-cache stream, as the host granted it.
  struct sMCacheStream {
    uint32_t size;  ///< Granted bytes.
    uint8_t count;  ///< Data-stream ids in use, 1 to 3.
    uint8_t ids[3];
    uint8_t active;
    uint8_t reserved[3];
  };
  static_assert(sizeof(sMCacheStream) == 12 && offsetof(sMCacheStream, count) == 4 &&
                offsetof(sMCacheStream, ids) == 5 && offsetof(sMCacheStream, active) == 8);
  /// The five streams, by `eCIspMCacheStreamID`.
  struct sMCacheStreamTable {
    sMCacheStream streams[kMCacheStreams];
  };
  static_assert(sizeof(sMCacheStreamTable) == 60);
  using sPMPDescriptor = sCIspPMPControlDescriptor;

  /// The board's configurator, as the channel controller makes it at power-on.
  CSystemConfigurator(const char* name, CObject* parent, bool restoreTunables);
  ~CSystemConfigurator() override;

  // Virtual operations, in slot order.
  uint64_t SpecialFn(uint64_t code, uint64_t a, uint64_t b, uint64_t c) override;
  int Info() const override;
  virtual uint32_t SpmiControllerInit();
  virtual void IspClockInit();
  virtual int IspSensorInputClockInit(uint32_t source, uint32_t frequency, bool flag);
  virtual void IspSensorInputClockOff(uint32_t source);
  virtual uint32_t SensorInputClockGet(uint32_t index);
  virtual uint32_t IspTimestampFrequency();
  /// Hz of the ISP timers' clock.
  virtual uint32_t IspTimerFrequency();
  virtual uint32_t IspSMBFrequency();
  virtual void IspClockOff();
  virtual uint32_t ClockToMicroSecondConvert(uint32_t ticks);
  virtual int GeneralGpioInit();
  virtual void IspHPerfBlockInit(uint32_t channel, bool flag, eImageFlowStreamingMode mode,
                                 bool override);
  virtual void IspHPerfBlockInit(uint32_t channel, bool pipe0, bool pipe1, bool override);
  virtual void IspHPerfBlockInitDual(uint32_t channel, bool flag, eImageFlowStreamingMode mode,
                                     bool override);
  virtual void IspHPerfBlockReset();
  virtual void UnloadRawReprocessingTunables(uint32_t channel);
  virtual void LoadRawReprocessingTunables(uint32_t channel);
  virtual void LoadUnitTestTunables();
  /// Buses 0 to 3; null for another or one that the board does not have.
  virtual CSMBusController* SMBInstanceGet(uint32_t bus);
  virtual CSpmiController* SpmiInstanceGet(uint32_t bus);
  virtual void SaveHWRegConfigs();
  virtual void LoadHWRegConfigs();
  /// Takes the PMP's two descriptors, which the command layer has checked, and asks for clock 0.
  virtual void PMPControlSetup(const sPMPDescriptor& frequency, const sPMPDescriptor& bandwidth);
  virtual void ReservedSlot0() {}
  virtual void PMPBandWidthRequest(uint32_t readMBs, uint32_t writeMBs);
  virtual uint32_t PMPBandWidthGet();
  virtual void PMPFrequencyRequest(eISPClock clock);
  virtual void PMPFrequencyRequestDefault();
  virtual void PMPFrequencyRequest(uint32_t mhz);
  /// `n` engine register pools.
  virtual void CreateISPEngine(uint32_t n);
  virtual void DeleteISPEngine();
  /// The tunable manager's real-time read and write bandwidth of a channel, and their sum.
  virtual uint32_t GetRTBWR(uint32_t channel, uint32_t& read, uint32_t& write);
  virtual uint32_t GetRTBWR(uint32_t& read, uint32_t& write);
  virtual void IrRgbModeSet(uint32_t value);
  /// The tunable manager's bandwidth of a real-time DMA: ⌊((width × height) >> 3) / rate + 0.99⌋.
  virtual void ConfigRTDma(uint32_t channel, uint32_t dma, uint32_t width, uint32_t height,
                           float rate);
  virtual uint32_t ReservedSlot1() { return 0; }
  // The memory-cache stream id-clear registers, by stream id (1 and up; 0 is none).
  /// Replaces the two low bits of the id's register in each table by those of `value`.
  virtual void DsIdClrRegClear(uint32_t id, uint32_t value);
  /// The OR of the two low bits of the id's register over the tables.
  virtual uint32_t DsIdClrRegCheck(uint32_t id);
  /// Whether the board's ISP has the optional hardware block `block`.
  virtual bool IsHWBlockSupported(eISPHWBlock block);
  virtual CDebugUtility* GetDebugUtility();
  virtual uint32_t HalvexInterruptCtrl(bool enable, SEMA semaphore);
  virtual uint32_t HalvexIntEventClear();
  virtual uint64_t HalvexIntTimeStamp();
  virtual uint32_t ReservedSlot2() { return 0; }
  virtual uint32_t ReservedSlot3() { return 0; }
  virtual uint32_t MaxInputWidthGet();
  virtual uint32_t MaxInputLinesGet();
  virtual uint32_t MaxFESOutputWidthGet(uint32_t channel);
  virtual uint32_t MaxFESOutputHeightGet();
  virtual uint32_t ReservedSlot4();
  virtual void GpioReset();
  virtual void GpioSuspend();
  virtual void SmbChannelInit();
  /// The board's hook that adds buses outside the connectivity table to the SMB bus mask.
  virtual void SmbDeviceAppend();
  virtual uint32_t GpioIsrRegister(int index, long handler);
  virtual uint32_t GpioIsrUnregister(int index, long handler);
  virtual uint32_t GpioIsrClear(int index);
  virtual bool IsMsBEInitRequried();
  virtual void MsBEInit(const sMsBEInitParam* param);

  // The same bandwidth arithmetic under the names that the front end and the capture call.
  /// `ConfigRTDma` (position, dma, width, bits, line time in µs).
  virtual void SensorRTDmaConfig(uint32_t position, uint32_t dma, uint32_t width, uint32_t bits,
                                 float lineTime);
  /// `ConfigRTDma` (channel, port, width, bits, line time in µs).
  virtual void InterfaceBandwidthSet(uint32_t channel, uint32_t port, uint32_t width, uint32_t bits,
                                     float lineTime);

  // Host commands and properties that land here.
  /// The four id-clear table bases, each checked by the command layer over the whole table.
  virtual void DsIdClrRegBaseSet(const uint32_t (&registers)[kIdClearTables]);
  virtual sMCacheStream& MCacheStreamGet(uint32_t stream);
  virtual void ResetParams();

  // Plain accessors.
  sSystemConfig* SysConfigGet() { return &sysConfig; }
  /// The tunable manager's check of its static tables: 1 when every one matches.
  int StaticTunablesCheck();
  /// Lends the first free ISP timer; null when none is free.
  virtual CISPTimer* ISPTimerGet();
  /// Takes a lent timer back; one that is in no slot is ignored.
  virtual void ISPTimerReturn(CISPTimer* timer);
  virtual CSMBusController* DummyInstanceGet() { return dummyBus; }
  CLPDPQ8* LPDPInstanceGet() const { return lpdp; }
  /// Stores the default clock (an `eISPClock`) and MHz (0: by the clock), then asks for it.
  virtual void DefaultISPClkControlSet(uint8_t clock, int mhz);
  eISPClock DefaultISPClkControlGet() const { return sysConfig.defaultClock; }
  uint32_t DefaultISPClkInMHzGet() const { return sysConfig.defaultClockMHz; }
  void FreqDitherModeSet(uint16_t mode) { sysConfig.ditherMode = mode; }
  uint16_t FreqDitherModeGet() const { return sysConfig.ditherMode; }
  virtual void StatsMasterSet(uint32_t channel) { statsMaster = static_cast<int32_t>(channel); }
  /// The statistics-master channel; all bits set when there is none.
  virtual uint32_t StatsMasterGet() const { return static_cast<uint32_t>(statsMaster); }
  /// An `eCIspStatsMasterMode`.
  virtual void StatsMasterModeSet(uint32_t mode) { statsMasterMode = mode; }
  virtual uint32_t StatsMasterModeGet() const { return statsMasterMode; }
  void IsPortraitModeSet(bool on) { portraitMode = on; }
  uint32_t IrRgbModeGet() const { return irRgbMode; }
  /// The start-up flag of the construction: the front-end statistics drivers then pulse their
  /// block reset when they are made.
  bool BlockResetAtStart() const { return restoreTunables; }

  // The board's GPIO map.
  const sGPIOEntry* GpioEntryGet(int index);
  /// Switches a board GPIO, counting the users of shared pins.
  virtual void GpioSet(int index, bool on);
  /// The level of a board GPIO in bit 0.
  virtual uint32_t GpioRead(int index);
  /// Prints the state of every GPIO of the board's map.
  virtual void GpioInfo();

  // The board tables: channel connectivity, groups, buses, strobes, power supply.
  static void ChannelMappingInit();
  /// The channel's connectivity; null for a channel at or past `totVCs`, read as not connected.
  virtual const sChannelConnectivity* ConnectivitiesGet(unsigned long channel);
  static void MasterChannelSet(unsigned long channel, unsigned long master);
  /// The master of the channel's group, or the channel itself.
  virtual uint32_t MasterChannelGet(uint32_t channel);
  static void Master3AChannelSet(unsigned long channel, unsigned long master);
  /// The 3A master channel of the channel's multi-camera group, or the channel itself.
  virtual uint32_t Master3AChannelGet(uint32_t channel);
  static bool SpmiBusUsed(uint32_t bus);
  /// Fills the bus's setup record from the board's table: 0, or 1 for a bus outside 0-3.
  virtual uint32_t GetDeviceSMBRegisterMap(unsigned long bus, sSMBSetupRegs* regs);
  /// Offsets in the sensor-control registers of a device's reset and clock words.
  virtual uint32_t GetDeviceSensorResetMap(uint32_t device);
  virtual uint32_t GetDeviceSensorClockMap(uint32_t device);
  uint32_t GetDeviceStrobeNTCVoltageMap();
  uint32_t GetDeviceStrobeIVFMVoltageMap();
  void SifInterfaceUpdate(uint32_t channel, int32_t sif);
  CStrobeDriver* StrobeConfiguratorGet(uint32_t bus, const char* name, uint16_t sensorId,
                                       uint32_t channel);
  static CPowerSupply* PowerDiscoverSMB(const char* name, CObject* parent);
  static CPowerSupply* PowerDiscoverSPMI(const char* name, CObject* parent);

  // Multi-camera masks that readers name; 0 at construction, set only by their writers.
  /// One bit per channel: the channels whose exposure follows the frame-index watermark.
  virtual uint32_t Master3AChannelMaskGet() const { return master3AChannelMask; }
  /// One bit per channel of a synchronised multi-camera group.
  virtual uint32_t MultiCamChannelMaskGet() const { return multiCamChannelMask; }
  /// Bit c: channel c takes its face detections from its master channel.
  virtual uint32_t SharedFDChannelMaskGet() const { return sharedFDChannelMask; }

  static inline CSystemConfigurator* instance = nullptr;
  static inline sVirtualChannel* vcList = nullptr;
  static inline uint64_t totVCs = 0;
  static inline sMultiChannelGroup* multiChannelList = nullptr;
  static inline uint64_t totMultiChannels = 0;

  /// Advanced once by each engine apply step that tags a DMA of the rotating stream (1).
  uint8_t mcacheRotationCounter = 0;
  /// Which local tone-mapping driver the LTM filter runs: the current generation's filter sets it
  /// to 1 when it is made, and its property 0x202 stores and reads it.
  uint32_t ltmSelection = 0;
  /// The channel controller's property 2: a switch (bits 16-19 of the value) and a 6-bit value.
  bool property2Switch = false;
  uint32_t property2Value = 0;
  uint32_t multiCamChannelMask = 0;
  uint32_t master3AChannelMask = 0;
  uint32_t sharedFDChannelMask = 0;
  /// Set by the frame history's sink control: no frame goes to the sink.
  uint8_t sinkSuppression = 0;

 protected:
  /// A stand-in that builds none of the board; the subclass answers for it.
  CSystemConfigurator(const char* name, CObject* parent);

  /// Each id-clear table's register of stream id `id` (1 and up), or nothing for a base of 0.
  uint32_t IdClearRegister(size_t table) const { return idClearRegisters[table]; }
  /// The store of one PMP request: the data register, then the doorbell.
  void PMPRing(const sPMPDescriptor& descriptor, uint32_t value);
  /// The configuration block's driver that the clock queries forward to.
  CConfigDrv& ConfigDrv();
  /// De-initialises and deletes the GPIO drivers and returns the lock; the map is then empty.
  void GeneralGpioDeinit();

  CSMBusController* ispBuses[kISPBuses] = {};
  CSMBusController* dummyBus = nullptr;
  TunableManager* tunableManager = nullptr;
  int32_t statsMaster = -1;
  uint32_t irRgbMode = 0;
  bool portraitMode = false;
  uint32_t statsMasterMode = 0;
  sMCacheStreamTable mcacheStreams{};
  uint32_t idClearRegisters[kIdClearTables] = {};
  bool pmpControlEnable = false;
  sPMPDescriptor pmpFrequency{};
  sPMPDescriptor pmpBandwidth{};
  struct TimerSlot {
    CISPTimer* timer;
    bool available;
  };
  TimerSlot timers[kTimers] = {};
  CMemoryDump* memoryDump = nullptr;
  CConfigDrv* configDrv = nullptr;
  CLPDPQ8* lpdp = nullptr;
  CPowerSupply* powerSupply = nullptr;
  bool restoreTunables = false;
  sSystemConfig sysConfig{};
  uint32_t smbBusMask = 0;
  RESOURCE gpioLock = 0;
  sGPIOConfig gpioConfig{};
  bool msBEInitialised = false;

 private:
  // Construction and tear-down steps.
  void TraceEvent(uint32_t event);
  void ClearHostState();
  /// The driver behind a GPIO index, checked; null after logging why.
  CGPIODriver* GpioDriverOf(int index, const char* missingText);
  bool IsSharedGpio(int index) const;
  /// False for a stand-in, whose tear-down has nothing of the board to undo.
  bool boardBuilt = false;
};
