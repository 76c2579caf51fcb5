// The front flash of the platforms that light the scene with the display: a CStrobeKelv whose line
// operations act only on platform 162, where a GPIO driver of the ISP exists; elsewhere firing and
// idling change nothing.
#pragma once

#include <cstdint>

#include "q6isp/drivers/STROBE/CStrobeKelv.h"

class CStrobeDisplay : public CStrobeKelv {
 public:
  /// Always a driver; nothing is read.
  static CStrobeDriver* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                   unsigned long channel);
  CStrobeDisplay(const char* name, CObject* parent, CSMBusController* bus);
  ~CStrobeDisplay() override;

  uint32_t IDGet() const override { return 0xD5FA; }
  uint32_t Reset() override;
  uint32_t Standby(bool standby) override;
  void PowerOff() override;
  uint32_t gStrLookup(unsigned int, unsigned int) override { return 256; }
  void SetStrobe(unsigned int word) override;
  uint32_t DurationGet(unsigned int* first, unsigned int* second) override;

 private:
  /// Drives the line on platform 162 only.
  void DisplayLineSet(bool level) const;
};
