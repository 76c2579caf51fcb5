// The face-depth projector's controller chip. One chip fires the dot projector module (outputs
// IOUT0 and IOUT1), the flood illuminator (IOUT2) and two small auxiliary outputs (IOUT3, IOUT4);
// the module's capacitance monitor and temperature chip are drivers this one creates, owns and
// alone calls. A mode becomes the chip's context A, the context becomes values of a register
// list, and turning the projector on writes the list through a write-through cache.
//
// Probe, life, power and the chip's reset in CStrobeDastro.cpp; the cache, the context, current
// codes, the OTP image and the module's description in dastro_registers.cpp; modes, commands and
// firing in dastro_modes.cpp; interrupts, errors, temperatures, state and validation in
// dastro_safety.cpp; the debug functions, the register dump and the debug entry in
// dastro_debug.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/bases/projector_records.h"
#include "q6isp/drivers/STROBE/dastro_records.h"
#include "q6isp/drivers/STROBE/wire/dastro.h"
#include "q6isp/filters/IC/ProjectorMode.h"

class CSMBusController;
class CZelkor;
class CTukko;
struct sPowerRailInfo;

class CStrobeDastro : public CStrobeDriver {
 public:
  static constexpr size_t kOutputs = 5;
  static constexpr size_t kLimits = 7;
  static constexpr size_t kRegListEntries = 32;
  static constexpr size_t kDefaultModes = 7;
  static constexpr float kNoTemperature = -999.0f;

  /// Bits of `flags`.
  struct Flag {
    static constexpr base::Bit kVerboseInterrupts{0};
    static constexpr base::Bit kKeepContinuityCheck{1};  ///< ChipInit skips the disable.
    static constexpr base::Bit kDebugEntryAtInit{2};
    static constexpr base::Bit kErrorRecovery{4};
    static constexpr base::Bit kSequence{5};  ///< A multi-register sequence runs.
  };
  /// The temperature cache, °C; at or below -273 absent.
  enum Temperature : size_t {
    kStandbyNtc,
    kIdleNtc,
    kActiveNtc,
    kStandbyDie,
    kIdleDie,
    kActiveDie,
    kActiveNtcHistory,  ///< Three raw samples, newest first.
    kTempChip = kActiveNtcHistory + 3,
    kTemperatures,
  };

  /// Raises the rails, reads the chip's identity: a driver, or null (rails lowered again).
  static CStrobeDriver* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                   unsigned long position);

  /// `registerBase` is not used; `chipId` is DEVID << 16 | version << 8.
  CStrobeDastro(const char* name, CObject* parent, hal::Window registerBase, CSMBusController* bus,
                uint32_t chipId);
  ~CStrobeDastro() override;

  uint64_t SpecialFn(uint64_t fn, uint64_t a, uint64_t b, uint64_t c) override;
  int Info() const override { return CDeviceDriver::Info(); }
  uint32_t IDGet() const override { return chipId_ >> 16; }
  uint32_t Reset() override;
  uint32_t Standby(bool standby) override;
  void PowerOn() override;
  void PowerOff() override;
  void SetStrobe(unsigned int) override {}
  uint32_t DurationGet(unsigned int* first, unsigned int* second) override;
  void LEDTorchControl(unsigned int command) override;
  uint32_t GetLEDType() const override { return kFlashLEDProjector; }
  uint32_t GetProjectorDefaultLUT(ProjectorMode* table, int) override;
  uint32_t ProjectorModeControl(eStrobeType type, unsigned int auxOutput, unsigned int level,
                                unsigned int pulseWidth, ProjectorMode* out) override;
  uint32_t ProjectorModeControl(const ProjectorMode* mode) override;
  uint32_t TorchOnGet() override { return IsPowerOn(); }
  uint32_t ISRReady() override { return monitor_ != nullptr ? 1 : 0; }
  int32_t InterruptCheck(CStrobeDriver* driver) override;
  uint32_t GetProjectorErrors(ProjectorError* record) override;
  uint32_t GetPrimaryPulseWidth(ProjectorMode* mode) override;
  uint32_t GetProjectorSpec(ProjectorSpec* spec) override;
  uint32_t IsPDECompatible(ProjectorMode* mode, eStrobeType* type, unsigned short* level,
                           unsigned short* auxMask) override;
  uint32_t ProjectorTemperatureReadGet(sProjectorTemperature* record) override;
  void SetDebugEntry(unsigned int entry) override;
  uint32_t ValidateConfig(int expectedCount) override;
  uint32_t NVMDataGet(eProjectorComponent component, unsigned int offset, unsigned char* buffer,
                      unsigned int length) override;
  void SetCalCurrents(unsigned int* currents) override;
  void SetVosmereSN(unsigned char* serial) override;
  void SetBrindoParams(unsigned char* params, unsigned int length) override;
  void LockDown() override;
  void AllowOn() override;
  uint32_t GetSerialNumberString(char* buffer, unsigned int size) override;
  void SetErrorRecovery(bool on) override {
    flags_ = static_cast<uint32_t>(Flag::kErrorRecovery.with(flags_, on));
  }
  int32_t GetProjectorStatus(eProjectorComponent component, bool) override;
  uint32_t ProjectorHardwareVersionGet() override { return ProjectorHWVersionGet(); }
  uint32_t ProjectorIsFiring(unsigned int n, bool* isFlood, unsigned int* pulses) override;
  uint32_t EnterProtectionMode(bool on, unsigned int) override;
  uint32_t ProjectorProtectionModeGet() override { return ProtectionModeGet(); }
  const ProjectorMode* ProjectorCurrentModeGet() override { return ProjectorModeGet(); }
  uint32_t ProjectorState(bool dump, unsigned char* raw) override;
  uint32_t StrobePulseCountGet(bool read) override;
  uint32_t ChangeOTPPage(unsigned int page) override;
  uint32_t EnableTestMode(bool on) override;
  void ReloadStrobeSN() override;
  void Resume() override { resetDone_ = 0; }

  // Added slots, in order.
  virtual void OneByteUpdateQueue(uint8_t reg, uint8_t value);
  virtual void RegDump(const char* title, const uint32_t* registers);
  virtual void GetOTPVersion();
  virtual uint32_t GetADCValue(bool ntc, uint8_t* buffer, uint8_t length);
  virtual uint8_t GetCurrentCode(uint32_t microamps, uint8_t output);
  virtual void SetContext();

  // The projector's names of the base's slots 91, 94 and 95.
  uint32_t ProjectorHWVersionGet();
  uint32_t ProtectionModeGet() const { return protectionMode_; }
  /// The last applied mode.
  const ProjectorMode* ProjectorModeGet() const { return &currentMode_; }
  void ChipInit();
  void PowerOnSequence(const sPowerRailInfo* rails);
  uint32_t GetTemperature(bool ntc, float* idle, float* active, float* standby);
  void ContinuityCheck(bool report);

  // What the tests and the debug agent look at.
  const sDastroContext& Context() const { return context_; }
  uint32_t Flags() const { return flags_; }
  bool Armed() const { return armed_ != 0; }
  bool ThermalOff() const { return thermalOff_ != 0; }
  uint32_t MaxCurrentMa(size_t output) const { return maxCurrentMa_[output]; }
  uint32_t LastCurrentUa(size_t output) const { return lastCurrentsUa_[output]; }
  const uint8_t* SerialNumber() const { return serialNumber_; }
  CZelkor* Monitor() const { return monitor_; }
  CTukko* TempChip() const { return tempChip_; }

 private:
  /// The write-through cache of registers 0x28-0x75 and 0xE0-0xE5.
  class WriteCache {
   public:
    /// Whether a write of `value` to `reg` must reach the chip; remembers it.
    bool Changed(uint8_t reg, uint8_t value);
    void Clear();
    static bool Cached(uint8_t reg);

   private:
    static constexpr uint8_t kLowFirst = 0x28, kLowLast = 0x75, kHighFirst = 0xE0, kHighLast = 0xE5;
    bool lowValid_[kLowLast - kLowFirst + 1] = {};
    uint8_t low_[kLowLast - kLowFirst + 1] = {};
    bool highValid_[kHighLast - kHighFirst + 1] = {};
    uint8_t high_[kHighLast - kHighFirst + 1] = {};
  };

  // Chip access.
  uint32_t ReadRegisters(uint8_t reg, uint8_t* data, uint32_t length, unsigned int timeout) const;
  void DirectWrite(uint8_t reg, uint8_t value);
  void WriteList(const sDastroRegPair* list);
  void SetRegListValue(uint8_t reg, uint16_t value);
  uint16_t RegListValue(uint8_t reg) const;
  void SequenceBegin() { flags_ = static_cast<uint32_t>(Flag::kSequence.with(flags_, true)); }
  void SequenceEnd() { flags_ = static_cast<uint32_t>(Flag::kSequence.with(flags_, false)); }
  void Disarm();

  // Modes and commands.
  static const ProjectorMode& DefaultMode(size_t row);
  ProjectorMode ThrottledMode(const ProjectorMode& mode);
  void WarnLimits(uint32_t iout0, uint32_t iout1, uint32_t iout2, uint32_t width) const;
  void TurnOff(unsigned int command);
  void TurnOn(unsigned int command);
  void ZeroStoredCurrents();
  bool PermittedToFire();
  uint32_t PulsesFor(uint32_t n, bool flood) const;

  // Temperatures and safety.
  float NtcCelsius(uint32_t code) const;
  static float DieCelsius(uint32_t code);
  void ReadTemperatures(sProjectorTemperature& record);
  void ThermalControl(sProjectorTemperature& record);
  /// The registers the configuration check compares, as read at its start.
  struct ConfigRegisters {
    uint32_t iout0, iout1, iout2, iout3, iout4, select, selectC, aux, state;
  };
  ConfigRegisters ReadConfigRegisters() const;
  uint32_t CheckRegisters(const ConfigRegisters& chip);

  // Debug.
  uint64_t InterruptFunction(uint64_t a, uint64_t b);
  uint64_t DumpFunction(uint64_t a, uint64_t b, uint64_t c);
  void NvmFunction(uint64_t a);
  uint64_t TempChipFunction(uint64_t a);
  uint64_t MonitorFunction(uint64_t a, uint64_t b);
  void PrintErrors();
  void ShowConfig();
  void PulseCountTest(uint64_t b, uint64_t c);
  uint64_t SelfCheck();
  uint64_t GuardedFunction(uint64_t a, uint64_t b, uint64_t c);
  void DumpWholeMap();
  void PrintSerialNumber() const;

  uint32_t mclkHz_ = 12000000;
  uint32_t idleVoltMv_ = 1100;
  uint8_t mclkCode_ = 0;
  uint8_t idleVoltCode_ = 0;
  uint16_t reg46Value_ = 4;
  uint16_t dotModuleBuild_ = 0xFF;
  uint8_t thermalOff_ = 0;
  uint8_t armed_ = 0;
  uint8_t resetDone_ = 0;
  uint8_t auxSelect_ = 0;
  uint8_t tempReadCounter_ = 0xFE;
  float temperatures_[kTemperatures];
  WriteCache cache_;
  uint32_t chipId_;
  CZelkor* monitor_ = nullptr;
  CTukko* tempChip_ = nullptr;
  uint32_t flags_ = 10;
  uint32_t lastCurrentsUa_[kOutputs] = {};
  uint8_t channelSelect_ = 0;
  uint8_t floodVariant_ = 0;

  // The fault state.
  uint8_t faultThisCheck_[8] = {};
  uint8_t faultLatch_[5] = {};
  uint8_t ccState_ = 0;
  uint8_t ccStatus_ = 0;
  uint8_t deviceState_ = 0;
  uint8_t pulseCount_ = 0xFF;
  uint8_t prevPulseCount_ = 0xFF;
  uint32_t monitorStatus_ = 0;
  uint32_t capacitance_ = 0;
  uint32_t tempChipStatus_ = 0;
  uint16_t throttleA_ = 0;
  uint16_t throttleB_ = 0;

  uint8_t otpImage_[dastro::kOtpImageBytes] = {};
  uint8_t serialNumber_[10] = {};
  uint32_t limits_[kLimits] = {};
  uint32_t floodCalPulseUs_ = 9000;
  uint32_t floodCalCurrentUa_ = 0;
  uint32_t maxCurrentMa_[kOutputs] = {};
  sDastroRegPair* regList_ = nullptr;
  sDastroContext context_{};
  ProjectorMode currentMode_{};
  uint8_t overheatEvent_ = 0;
  uint8_t protectionMode_ = 0;
  uint32_t protectionCounter_ = 0;
};
