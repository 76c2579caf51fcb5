#include "q6isp/drivers/STROBE/CStrobeDisplay.h"

#include "q6isp/bases/CDeviceDriver.h"
#include "vrn/os/environment.h"

namespace {

/// The only platform whose board map makes the ISP's GPIO driver that the display's line needs.
constexpr uint32_t kDisplayLinePlatform = 162;

}  // namespace

CStrobeDriver* CStrobeDisplay::IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                          unsigned long) {
  return new CStrobeDisplay(name, parent, bus);
}

CStrobeDisplay::CStrobeDisplay(const char* name, CObject* parent, CSMBusController* bus)
    : CStrobeKelv(name, parent, bus) {}

CStrobeDisplay::~CStrobeDisplay() = default;

void CStrobeDisplay::DisplayLineSet(bool level) const {
  const uint32_t platform =
      CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
  if (platform == kDisplayLinePlatform) LineSet(level);
}

uint32_t CStrobeDisplay::Reset() {
  DisplayLineSet(false);
  return 0;
}

uint32_t CStrobeDisplay::Standby(bool) {
  DisplayLineSet(false);
  return 0;
}

void CStrobeDisplay::PowerOff() { DisplayLineSet(false); }

void CStrobeDisplay::SetStrobe(unsigned int) { DisplayLineSet(true); }

uint32_t CStrobeDisplay::DurationGet(unsigned int* first, unsigned int* second) {
  if (first != nullptr) *first = 0xFFFF'FFFF;
  if (second != nullptr) *second = 10;
  return 0;
}
