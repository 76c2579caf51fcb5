// ROHM open-loop voice-coil drivers at 0x0C: no register map, every command a bare 16-bit word
// (24-bit for the ROHM64742's slew settings) with a 10-bit current code in its low bits.
#pragma once

#include <cstdint>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/drivers/FOCUS/soft_approach.h"

struct sCImageSensorInfo;

/// The ROHM64241 and ROHM64742, which differ only in their rows.
class CAutoFocusROHMOpenLoop : public CAutoFocusDevice {
 public:
  struct Chip;

  CAutoFocusROHMOpenLoop(const char* name, CObject* parent, CSMBusController* bus,
                         const Chip& chip);
  ~CAutoFocusROHMOpenLoop() override;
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
  uint32_t Queue(uint32_t word, unsigned bytes);
  const Chip& chip;
};

class CAutoFocusROHM64241 : public CAutoFocusROHMOpenLoop {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  using CAutoFocusROHMOpenLoop::CAutoFocusROHMOpenLoop;
};

class CAutoFocusROHM64742 : public CAutoFocusROHMOpenLoop {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  using CAutoFocusROHMOpenLoop::CAutoFocusROHMOpenLoop;
};

/// The ROHM64290: gravity-following travel and slow approach to both ends.
class CAutoFocusROHM64290 : public CAutoFocusDevice {
 public:
  CAutoFocusROHM64290(const char* name, CObject* parent, CSMBusController* bus,
                      unsigned long address);
  ~CAutoFocusROHM64290() override;

  int Info() const override;
  uint32_t IDGet() const override;
  uint32_t Standby(bool enter) override;
  int MoveToPosition(unsigned short position) override;
  void MoveToPosition(unsigned short position, unsigned short unused) override;
  void FocusLimitsSet(unsigned short minimum, unsigned short maximum) override;
  void NativeFocusLimitsSet(unsigned short minimum, unsigned short maximum) override;
  void SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* record,
                                        bool towardInfinity) override;
  int InfinityToStandby(unsigned int* delay) override;
  uint32_t InfinityToStandbyDelayGet() override;
  int StandbyToInfinity(unsigned int* delay) override;
  uint32_t StandbyToInfinityDelayGet() override;
  int UpdateZGravity(float gz, bool move) override;
  int FocusISRCEnableSet(bool enable) override;
  float GetNominalEFL() override;
  void GetHyperFocalObjectDistance(int efl, float* nc, int* distance) override;

  virtual uint16_t applyAFDACLimits(uint16_t dac);
  virtual uint32_t MoveToDac(uint16_t dac);
  virtual uint16_t SoftwareSlewRateControl(uint16_t position);

 protected:
  struct Variant {
    uint16_t focusId;
    bool dacLimiting;
    const char* announce;  ///< Printed with the identifier when the probe accepts; may be null.
  };
  template <typename Driver>
  static CAutoFocusDevice* Probe(const Variant& variant, CSMBusController* bus, const char* name,
                                 CObject* parent, const sCImageSensorInfo* sensor);
  void ModuleSet(const Variant& variant);

 private:
  void Park();

  uint8_t enableISRC = 0;
  uint32_t modeSelect = 0;
  q6isp::focus::SoftApproach travel;
  float lastGravity = 0;
  uint16_t lastCommandedDAC = 0;
  uint16_t margin = 0;
  q6isp::focus::VcmModule module;
  uint32_t lastMoveResult = 0;
};

class CAutoFocusROHM64290IMX149 : public CAutoFocusROHM64290 {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  using CAutoFocusROHM64290::CAutoFocusROHM64290;
};

class CAutoFocusROHM64290OV5690 : public CAutoFocusROHM64290 {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  using CAutoFocusROHM64290::CAutoFocusROHM64290;
};
