/*
 * Switches the back-end power domain as a whole and notes the time of each switch. A power-on
 * request for one of its sections turns the domain on, and turning it off is refused while a
 * section or one of its banks has a nonzero state. Both paths hold the base class's lock over the
 * check, the switch and the update of the power states, where 0 is on and 1 is off.
 */
#include "q6isp/IspEngine/CIspHWStateQ8.h"

#include <algorithm>

#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/service/PowerControlService/CPowerControlService.h"

namespace {

/// The ISP time code, or 0 before the configuration block has a driver.
uint64_t TimeCodeNow() {
  if (CConfigDrv::instance == nullptr) return 0;
  uint32_t low = 0;
  uint32_t high = 0;
  CConfigDrv::instance->TimeCodeGet(&low, &high);
  return uint64_t{high} << 32 | low;
}

void SwitchBackEnd(bool on) {
  if (CPowerControlService::instance != nullptr)
    CPowerControlService::instance->PowerControl(CIspHWStateQ8::kBackEndPowerDomain, on);
}

}  // namespace

CIspHWStateQ8::CIspHWStateQ8(const char* name, CObject* parent, uint32_t banks, uint32_t sections)
    : CIspHWState(name, parent, banks, sections) {}

bool CIspHWStateQ8::InBackEndDomain(uint8_t section) {
  return (section >= 24 && section <= 42) || (section >= 53 && section <= 56);
}

void CIspHWStateQ8::SetBackEndPower(uint32_t state) {
  for (uint8_t section : kBackEndSections) sectionPowerState[section].state = state;
}

void CIspHWStateQ8::PowerOnSection(uint8_t section) {
  KS_lockw(lock);
  if (InBackEndDomain(section) && section < sectionCount && DomainOff()) {
    SwitchBackEnd(true);
    powerOnTime_ = TimeCodeNow();
    SetBackEndPower(0);
  }
  KS_unlock(lock);
}

// Takes no lock itself: PowerOffOneDomain calls it with the lock held, so the answer still stands
// when the power is cut.
bool CIspHWStateQ8::AnyBackEndSectionReserved() const {
  return std::ranges::any_of(kBackEndSections, [this](uint8_t section) {
    if (sectionState[section].state != 0) return true;
    for (uint32_t b = 0; b < bankCount; ++b) {
      if (bankState[section * bankCount + b].state != 0) return true;
    }
    return false;
  });
}

// For another domain count is left untouched. A null result with count 0 means that the domain was
// already off or is still reserved.
const uint8_t* CIspHWStateQ8::PowerOffOneDomain(uint8_t domain, uint32_t& count) {
  if (domain != kBackEndDomain) return nullptr;
  KS_lockw(lock);
  const uint8_t* sections = nullptr;
  count = 0;
  if (!DomainOff() && !AnyBackEndSectionReserved()) {
    SwitchBackEnd(false);
    powerOffTime_ = TimeCodeNow();
    SetBackEndPower(1);
    count = kBackEndSections.size();
    sections = kBackEndSections.data();
  }
  KS_unlock(lock);
  return sections;
}
