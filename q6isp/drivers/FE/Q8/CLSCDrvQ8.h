// The Q8 front end's lens-shading block: a gain grid over a region, read from memory by its own
// source DMA channel "LSCDMA". The grid steps are 2^32 / (interval + 1); the grid read is sized
// from the block's own region, steps, spacing and offsets.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FE/CGOCDrv.h"

class CDMADrvQ8Src;

class CLSCDrvQ8 final : public CLSCDrv {
 public:
  /// The block's two banks, then the grid DMA's.
  CLSCDrvQ8(const char* name, CObject* parent, hal::Window bank0, hal::Window bank1,
            hal::Window dma0, hal::Window dma1);

  /// Disabling also stops the grid read.
  void Enable(bool enable) override;
  void ConfigFirstPix(uint32_t pixel) override;
  /// Corners on multiples of 4.
  void RegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override;
  void RegionGet(q6isp::wire::sBTRect* region) override;
  /// Interval 0 gives step 0: 2^32 does not fit.
  void GridIntervalSet(uint32_t x, uint32_t y, uint32_t) override;
  void GridAccessSet(uint32_t) override {}
  void GridOffsetSet(uint32_t x, uint32_t y) override;
  void GridSpacingSet(uint32_t x, uint32_t y) override;
  /// The grid read runs exactly while it has an address.
  void LSCTableSet(uint64_t address, uint32_t stride) override;
  void ConfigPixelFormat(uint32_t format, uint32_t pack) override;
  void RegisterBankSelect(eRegisterBankSelection bank) override;
  void LSCDMASizeConfig() override;

 private:
  CDMADrvQ8Src* gridDma;
};
