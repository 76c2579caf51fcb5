// The bases of the front end's gain-offset-clip and lens-shading blocks. Each keeps its register
// windows itself: the one in use, and bank 0 and bank 1 when it was given both; selecting a
// bank that was not given leaves no window in use. The order of the virtual operations is the
// contract.
#pragma once

#include <cstdint>

#include "hal/registers.h"
#include "q6isp/bases/CDeviceDriver.h"
#include "q6isp/wire/geometry.h"
#include "vrn/core/CObject.h"

using eColorChannel = uint32_t;

/// The register windows of a block with one or two banks.
class RegisterBanks {
 public:
  explicit RegisterBanks(hal::Window base) : inUse_(base) {}
  RegisterBanks(hal::Window bank0, hal::Window bank1)
      : inUse_(bank0), bank0_(bank0), bank1_(bank1) {}

  /// Bank 0 or 1; another value changes nothing.
  void Select(eRegisterBankSelection bank);
  const hal::Window& InUse() const { return inUse_; }
  /// "  Base addr: ..." and "  Register bank in use: ..." when a window is in use.
  int Print(vrn::Outputter print) const;

 private:
  hal::Window inUse_;
  hal::Window bank0_;
  hal::Window bank1_;
  uint32_t bankInUse_ = 0;
};

class CGOCDrv : public CObject {
 public:
  CGOCDrv(const char* name, CObject* parent, hal::Window base)
      : CObject(name, parent), banks(base) {}
  CGOCDrv(const char* name, CObject* parent, hal::Window bank0, hal::Window bank1)
      : CObject(name, parent), banks(bank0, bank1) {}

  int Info() const override;                                                            // 5
  virtual void Enable(bool enable) = 0;                                                 // 6
  virtual void RegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;       // 7
  virtual void RegionGet(q6isp::wire::sBTRect* region) = 0;                             // 8
  virtual void GainSet(eColorChannel channel, uint16_t gain) = 0;                       // 9
  virtual void OffsetsSet(eColorChannel channel, uint32_t a, uint32_t b) = 0;           // 10
  virtual void ClipsSet(eColorChannel channel, uint32_t low, uint32_t high) = 0;        // 11
  virtual uint32_t GetLowCount(eColorChannel channel) = 0;                              // 12
  virtual uint32_t GetHighCount(eColorChannel channel) = 0;                             // 13
  virtual void RegisterBankSelect(eRegisterBankSelection bank) { banks.Select(bank); }  // 14

  const hal::Window& RegisterBaseInUse() const { return banks.InUse(); }

 protected:
  RegisterBanks banks;
};

class CLSCDrv : public CObject {
 public:
  /// The two further windows are the grid DMA's, which the generation's class uses.
  CLSCDrv(const char* name, CObject* parent, hal::Window bank0, hal::Window bank1, hal::Window,
          hal::Window)
      : CObject(name, parent), banks(bank0, bank1) {}

  // 5 Info: CObject's.
  /// The grid DMA's Info.
  virtual int DMAInfo();                                                                // 6
  virtual void Enable(bool enable) = 0;                                                 // 7
  virtual void ConfigFirstPix(uint32_t pixel) = 0;                                      // 8
  virtual void RegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) = 0;       // 9
  virtual void RegionGet(q6isp::wire::sBTRect* region) = 0;                             // 10
  virtual void GridIntervalSet(uint32_t x, uint32_t y, uint32_t) = 0;                   // 11
  virtual void GridAccessSet(uint32_t mode) = 0;                                        // 12
  virtual void GridOffsetSet(uint32_t x, uint32_t y) = 0;                               // 13
  virtual void GridSpacingSet(uint32_t x, uint32_t y) = 0;                              // 14
  virtual void LSCTableSet(uint64_t address, uint32_t stride) = 0;                      // 15
  virtual void ConfigPixelFormat(uint32_t format, uint32_t pack) = 0;                   // 16
  virtual void RegisterBankSelect(eRegisterBankSelection bank) { banks.Select(bank); }  // 17
  virtual void LSCDMASizeConfig() {}                                                    // 18

  const hal::Window& RegisterBaseInUse() const { return banks.InUse(); }

 protected:
  RegisterBanks banks;
  /// Set by the generation's class.
  CDeviceDriver* dma = nullptr;
};
