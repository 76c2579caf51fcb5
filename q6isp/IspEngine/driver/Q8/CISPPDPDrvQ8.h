// One phase-detect pixel block instance. The focus code computes the block's whole register
// record; this driver copies it into the shadow with the frame's crop offsets applied to the
// area origins, and writes its 1156-entry table where the block's base has one.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPPDPDrv.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"

class CIspHWRegConfigQ8;

class CISPPDPDrvQ8 : public CISPPDPDrv {
 public:
  CISPPDPDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow, uint32_t section,
               uint32_t base);

  int Reset() override { return 0; }                                                     // 6
  int Standby(bool) override { return 0; }                                               // 7
  void PDPBypass(bool bypass) override;                                                  // 8
  bool IsPDPBypass() override;                                                           // 9
  void PDPSet(const PDAF::Sensor& sensor, const PDAF::ISP::PDP::Input& input) override;  // 10
  void PDPSetParams(const PDAF::ISP::PDP& record, int dx, int dy) override;              // 11
  void PDPSetBlackLevel(int16_t level) override;                                         // 12

  /// The register table of the block at `base`, or none.
  static int TableOf(uint32_t base);

 private:
  void WriteAreas(const PDAF::ISP::PDP& record, int dx, int dy);

  ShadowRegisters regs_;
  [[maybe_unused]] uint32_t section_;
  uint32_t base_;
  PDAF::ISP::PDP record_{};
};
