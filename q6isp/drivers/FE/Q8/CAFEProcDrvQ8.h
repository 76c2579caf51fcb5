// The Q8 phase-detect AFE processing units: each groups a phase-detect pixel block, a
// gain-offset-clip block and an AFE block (focus-pixel extraction FPX, correction FPC and the
// AFE proper) and streams the AFE output to memory. They are programmed from the settings that
// the phase-detection generators produce.
#pragma once

#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"

class CBuffer;
class CGOCDrvQ8;
class CPDPDrvQ8;

/// The AFE block of a unit.
class CAFEDrvQ8 final : public CDeviceDriver {
 public:
  CAFEDrvQ8(const char* name, CObject* parent, hal::Window base)
      : CDeviceDriver(name, parent, base) {}

  uint32_t Reset() override { return 1; }
  uint32_t Standby(bool) override { return 0; }

  void Enable(bool enable);
  /// The 16 tables of 81 words, each behind index 256 x table.
  void SetFPXTables(const PDAF::ISP::FPX& fpx);
  void SetFPX(const PDAF::ISP::FPX& fpx);
  void BypassFPX();
  void SetFPC(const PDAF::ISP::FPC& fpc);
  void BypassFPC();
  void SetAFE(const PDAF::ISP::AFE& afe);
  void BypassAFE();
};

class CAFEProcDrvQ8 final : public CDeviceDriver {
 public:
  /// Unit 0 or 1 in register bank `bank` (0-2).
  CAFEProcDrvQ8(const char* name, CObject* parent, uint32_t unit, uint32_t bank);
  ~CAFEProcDrvQ8() override;

  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }

  virtual void SetInput(uint32_t selection, bool flag, uint32_t width, uint32_t height);  // 19
  virtual void SetCrop(uint32_t outWidth, uint32_t outHeight, uint32_t x0, uint32_t y0, uint32_t x1,
                       uint32_t y1, bool flag);  // 20
  /// Passes the input through, every stage off and the output DMA stopped.
  virtual void Bypass(uint32_t selection, bool flag, uint32_t width, uint32_t height);  // 21
  virtual void SetFPXTables(const PDAF::ISP::FPX& fpx);                                 // 22
  /// `dmaEnabled`: whether the AFE output goes to `buffer`, which must hold it whole.
  virtual void Setup(const PDAF::ISP::AFEProc& setting, CBuffer* buffer, bool& dmaEnabled,
                     bool loadTables);                  // 23
  virtual void AFEDMAEnable(bool enable);               // 24
  virtual void AFEDMASetByteSize(uint32_t bytes);       // 25
  virtual void AFEDMASetDataPointer(uint64_t address);  // 26

  CPDPDrvQ8* PDPDrvGet() const { return pdp; }
  CGOCDrvQ8* GOCDrvGet() const { return goc; }
  CAFEDrvQ8* AFEDrvGet() const { return afe; }

 private:
  hal::Window dma;
  CPDPDrvQ8* pdp = nullptr;
  CGOCDrvQ8* goc = nullptr;
  CAFEDrvQ8* afe = nullptr;
};
