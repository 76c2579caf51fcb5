// Open-loop voice-coil focus drivers: a current DAC or a position register, moved to a logical
// position 0-255, ramped between the parked state and the infinity end. Each is found by its
// probe; variants of one chip are rows of a table over one implementation.
#pragma once

#include <cstdint>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/drivers/FOCUS/soft_approach.h"

struct sCImageSensorInfo;

namespace q6isp::focus {
/// DAC = minimum + ((maximum - minimum + 1) x position) >> 8, unsigned.
uint16_t LogicalToDac(uint16_t minimum, uint16_t maximum, uint16_t position);

/// The landing of the chips that approach the ends one position at a time (the AD5816's and the
/// ROHM64290's slow zones, ISRC): a position every 16,667 us, at most 170 a call.
CAutoFocusSoftwareSlewRateConfigGet FineLandingRecord(bool towardInfinity);
/// The landing without ringing control (SX8750, ROHM64293 without ISRC): 4 every 1,900 us.
CAutoFocusSoftwareSlewRateConfigGet CoarseLandingRecord(bool towardInfinity);
/// The hyperfocal distance of focal length `efl` (mm, 16.16) for circle of confusion `nc` (mm):
/// truncate((f + f^2 / nc) x 0.1) in cm, shifted left by 8.
int HyperfocalDistance(int efl, float nc);
}  // namespace q6isp::focus

/// The AD5816 and its module variants: 8-bit registers, gravity-following travel.
class CAutoFocusAD5816 : public CAutoFocusDevice {
 public:
  struct Variant {
    uint16_t focusId;   ///< Accepted besides 0 and 0xFFFF.
    bool moduleValues;  ///< The module's sensitivity and chart distances are known.
    bool dacLimiting;
  };
  static constexpr Variant kPlain{.focusId = 5, .moduleValues = false, .dacLimiting = false};

  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);

  CAutoFocusAD5816(const char* name, CObject* parent, CSMBusController* bus,
                   const Variant& variant = kPlain);

  int Info() const override;
  uint32_t IDGet() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  int MoveToPosition(unsigned short position) override;
  void MoveToPosition(unsigned short position, unsigned short mode) override;
  void FocusLimitsSet(unsigned short minimum, unsigned short maximum) override;
  void NativeFocusLimitsSet(unsigned short minimum, unsigned short maximum) override;
  uint32_t SettlingTimeGet() override;
  void SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* record,
                                        bool towardInfinity) override;
  int InfinityToStandby(unsigned int* delay) override;
  uint32_t InfinityToStandbyDelayGet() override;
  int StandbyToInfinity(unsigned int* delay) override;
  uint32_t StandbyToInfinityDelayGet() override;
  int UpdateZGravity(float gz, bool move) override;
  float GetNominalEFL() override;
  void GetHyperFocalObjectDistance(int efl, float* nc, int* distance) override;

  virtual uint16_t applyAFDACLimits(uint16_t dac);
  virtual uint32_t MoveToDac(uint16_t dac);
  virtual void SoftwareSlewRateControl(uint16_t position);

 protected:
  template <const Variant& kVariant>
  static CAutoFocusDevice* Probe(CSMBusController* bus, const char* name, CObject* parent,
                                 const sCImageSensorInfo* sensor);

 private:
  void Initialise();
  uint32_t StepDelay() const;

  q6isp::focus::VcmModule module;
  q6isp::focus::SoftApproach travel;
  uint8_t chipRevision = 0;
  uint8_t parkingCode = 0;
  float lastGravity = 0;
  uint32_t lastMoveResult = 0;  ///< Of the last DAC write, for the one-argument move.
};

class CAutoFocusAD5816IMX149 : public CAutoFocusAD5816 {
 public:
  static constexpr Variant kVariant{.focusId = 21, .moduleValues = true, .dacLimiting = true};
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  using CAutoFocusAD5816::CAutoFocusAD5816;
};

class CAutoFocusAD5816OV5690 : public CAutoFocusAD5816 {
 public:
  static constexpr Variant kVariant{.focusId = 37, .moduleValues = true, .dacLimiting = false};
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  using CAutoFocusAD5816::CAutoFocusAD5816;
};

/// The chips moved by bare 16-bit command words at 0x0C: AD5820, DW9712, DW9717A.
class CAutoFocusCommandWord : public CAutoFocusDevice {
 public:
  struct Chip;

  CAutoFocusCommandWord(const char* name, CObject* parent, CSMBusController* bus, const Chip& chip);
  uint32_t IDGet() const override;
  uint32_t Standby(bool enter) override;
  int MoveToPosition(unsigned short position) override;
  int InfinityToStandby(unsigned int* delay) override;
  uint32_t InfinityToStandbyDelayGet() override;
  int StandbyToInfinity(unsigned int* delay) override;
  uint32_t StandbyToInfinityDelayGet() override;

 protected:
  static CAutoFocusDevice* Probe(const Chip& chip, CSMBusController* bus, const char* name,
                                 CObject* parent, const sCImageSensorInfo* sensor);

 private:
  uint32_t Send(uint16_t word);
  const Chip& chip;
};

class CAutoFocusAD5820 : public CAutoFocusCommandWord {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  using CAutoFocusCommandWord::CAutoFocusCommandWord;
};

class CAutoFocusDW9712 : public CAutoFocusCommandWord {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  using CAutoFocusCommandWord::CAutoFocusCommandWord;
};

class CAutoFocusDW9717A : public CAutoFocusCommandWord {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  using CAutoFocusCommandWord::CAutoFocusCommandWord;
};

/// The chips with a 16-bit position register behind a one-byte sub-address: AD5823, DW9718.
class CAutoFocusPositionRegister : public CAutoFocusDevice {
 public:
  struct Chip;

  CAutoFocusPositionRegister(const char* name, CObject* parent, CSMBusController* bus,
                             const Chip& chip);
  uint32_t IDGet() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  int MoveToPosition(unsigned short position) override;
  uint32_t SettlingTimeGet() override;
  void SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* record,
                                        bool towardInfinity) override;
  int InfinityToStandby(unsigned int* delay) override;
  uint32_t InfinityToStandbyDelayGet() override;
  int StandbyToInfinity(unsigned int* delay) override;
  uint32_t StandbyToInfinityDelayGet() override;

 protected:
  static CAutoFocusDevice* Probe(const Chip& chip, CSMBusController* bus, const char* name,
                                 CObject* parent, const sCImageSensorInfo* sensor);

 private:
  uint32_t SendPosition(uint16_t dac, bool slew);
  uint32_t Send(uint8_t reg, uint32_t value, unsigned bytes);
  const Chip& chip;
};

class CAutoFocusAD5823 : public CAutoFocusPositionRegister {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  using CAutoFocusPositionRegister::CAutoFocusPositionRegister;
};

class CAutoFocusDW9718 : public CAutoFocusPositionRegister {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  using CAutoFocusPositionRegister::CAutoFocusPositionRegister;
};

/// Chips that hold a target in DAC units and can hold a fixed position while focus is disabled:
/// the SX8750 (a position register clamped to 320-620) and the STAMFI (moved by timed charge and
/// discharge cycles).
class CAutoFocusHeldTarget : public CAutoFocusDevice {
 public:
  int FocusEnable(bool enable, unsigned short position) override;
  uint32_t SettlingTimeGet() override;
  uint32_t InfinityToStandbyDelayGet() override;
  uint32_t StandbyToInfinityDelayGet() override;

 protected:
  CAutoFocusHeldTarget(const char* name, CObject* parent, CSMBusController* bus,
                       unsigned long address);

  uint16_t limitCopy[4] = {320, 620, 320, 620};
  uint16_t targetPosition = 0;
  uint8_t focusEnabled = 1;
  uint16_t disabledPosition = 0;
};

class CAutoFocusSX8750 : public CAutoFocusHeldTarget {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  CAutoFocusSX8750(const char* name, CObject* parent, CSMBusController* bus);
  ~CAutoFocusSX8750() override;

  uint32_t IDGet() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  int MoveToPosition(unsigned short position) override;
  void SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* record,
                                        bool towardInfinity) override;
  int InfinityToStandby(unsigned int* delay) override;
  int StandbyToInfinity(unsigned int* delay) override;
  int FocusEnable(bool enable, unsigned short position) override;

 private:
  uint32_t WritePosition(uint16_t dac);
  uint8_t slewProfile = 0;  ///< Selects the slower soft landing; never set by the driver.
};

class CAutoFocusSTAMFI : public CAutoFocusHeldTarget {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  CAutoFocusSTAMFI(const char* name, CObject* parent, CSMBusController* bus);
  ~CAutoFocusSTAMFI() override;

  uint32_t IDGet() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  int MoveToPosition(unsigned short position) override;
  void MoveToPosition(unsigned short position, unsigned short fraction) override;
  void SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* record,
                                        bool towardInfinity) override;
  int InfinityToStandby(unsigned int* delay) override;
  int StandbyToInfinity(unsigned int* delay) override;

  /// One timed cycle: `width` and `period` in the chip's units (0.01 us steps of 10 and 100).
  uint32_t Discharge(uint32_t width, uint32_t period);
  uint32_t Charge(uint32_t width, uint32_t period);

 private:
  uint32_t Cycle(uint32_t width, uint32_t period, bool charge);
  uint32_t ReadStatus();
  uint32_t lastMoveResult = 0;
};
