// The power and reservation state of the Q8 ISP: which bank of each section is reserved for
// loading, which sections of the running hardware are in use, and whether the back-end power
// domain is on. The domain is switched off only while none of its sections is reserved.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/IspEngine/CIspEngineServer.h"
#include "q6isp/service/PowerControlService/CPowerControlService.h"

class CIspHWStateQ8 : public CIspHWState {
 public:
  /// The back-end domain's sections, in the order the power-down reports them.
  static constexpr std::array<uint8_t, 23> kBackEndSections = {
      24, 25, 26, 27, 28, 29, 30, 33, 31, 32, 34, 35, 36, 37, 43, 53, 54, 55, 56, 39, 40, 41, 42};
  /// The power-control service's number of the back-end domain, and the caller's.
  static constexpr _ePowerDomainId kBackEndPowerDomain = kPowerDomainWarpEngine;
  static constexpr uint8_t kBackEndDomain = 1;

  CIspHWStateQ8(const char* name, CObject* parent, uint32_t banks, uint32_t sections);

  /// Powers the back-end domain on when `section` lies in it and it is off.
  void PowerOnSection(uint8_t section) override;
  const uint8_t* PowerOffOneDomain(uint8_t domain, uint32_t& count) override;

  bool DomainOff() const { return sectionPowerState[kBackEndSections[0]].state != 0; }
  /// Only the domain's own sections are marked while it is off; a section of the power-on range
  /// outside the domain (38) never is, so reserving it alone does not switch the domain on.
  bool SectionPoweredOff(uint8_t section) const {
    return section < sectionCount && sectionPowerState[section].state != 0;
  }
  uint64_t PowerOnTimeGet() const { return powerOnTime_; }
  uint64_t PowerOffTimeGet() const { return powerOffTime_; }
  /// The tables, for the resource service that reserves through them.
  sEntry& BankEntry(uint32_t section, uint32_t bank) {
    return bankState[section * bankCount + bank];
  }
  sEntry& SectionEntry(uint32_t section) { return sectionState[section]; }
  uint32_t BankCountGet() const { return bankCount; }

 private:
  static bool InBackEndDomain(uint8_t section);
  bool AnyBackEndSectionReserved() const;
  void SetBackEndPower(uint32_t state);

  uint64_t powerOnTime_ = 0;
  uint64_t powerOffTime_ = 0;
};
