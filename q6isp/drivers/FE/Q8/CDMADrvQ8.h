// The Q8 front end's DMA channels: a destination channel writes a unit's output to memory, a
// source channel reads memory into a unit. Both are a block of words in the front end's DMA area,
// in either register bank; the source channel's words sit one earlier and it has no region or
// compression words. Every write keeps the bits of the fields it does not name.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/wire/fe_dma.h"

/// What both channel kinds share, over the word layout of their kind.
class CDMADrvQ8 : public CDMADrv {
 public:
  /// Word indices of a channel kind's fields.
  using Layout = q6isp::wire::fe_dma::Layout;

  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  /// The channel's size, format and blocks, when it is enabled.
  int Info() const override;

  void Config(uint32_t width, uint32_t height, eDMAPixelFormat format, eFEPixelPackType pack,
              eDMACompandExpandType mode) override;
  /// Mode 0 clears the compander bit, 1 sets it (and the expander bit for RAW10), 2 sets it
  /// alone; other modes leave both.
  void ConfigFormat(eDMAPixelFormat format, eFEPixelPackType pack,
                    eDMACompandExpandType mode) override;
  void Enable(bool enable) override;
  void DMAConfig(uint64_t address, uint32_t stride, uint32_t x, uint32_t y) override;
  void RTTraffic(bool) override {}
  void DMACmpConfig(uint64_t, uint32_t, uint32_t) override {}
  /// The address is taken down to 64 bytes, the stride to a multiple of 64.
  void DMAConfigBaseStride(uint64_t address, uint32_t stride) override;
  void PixelScaleOffsetConfig(uint32_t scale, uint32_t offset, bool flag) override;
  /// Fills the frame's host entry of an enabled channel, where the host-metadata service hands
  /// one out.
  void DMAConfigInfoGet(uint32_t channel, sCIspMetaDataShared* metadata) override;
  void CompandSet(bool a, bool b) override;

 protected:
  CDMADrvQ8(const char* name, CObject* parent, hal::Window bank0, hal::Window bank1,
            const Layout& layout)
      : CDMADrv(name, parent, bank0, bank1), layout_(layout) {}

  uint64_t Word(uint32_t index) const { return 4 * uint64_t{index}; }
  void WriteXY(uint32_t word, uint32_t x, uint32_t y, unsigned width);
  bool Enabled() const;

  const Layout& layout_;
};

class CDMADrvQ8Dst final : public CDMADrvQ8 {
 public:
  CDMADrvQ8Dst(const char* name, CObject* parent, hal::Window bank0, hal::Window bank1);
  using CDMADrvQ8::DMACmpConfig;

  /// Enables compression, then the channel, with the same value.
  void CmpEnable(bool enable) override;
  void CmpEnableGet(uint8_t* enabled) override;
  /// Header and payload addresses are taken down to 128 bytes.
  void DMACmpConfig(uint64_t address, uint32_t headerOffset, uint32_t payloadOffset,
                    uint32_t tileOffset) override;
  void RegionSet(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
  void RegionGet(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) override;
  uint32_t DMACmpTileOffsetGet() override;
};

class CDMADrvQ8Src final : public CDMADrvQ8 {
 public:
  CDMADrvQ8Src(const char* name, CObject* parent, hal::Window bank0, hal::Window bank1);
  using CDMADrvQ8::DMACmpConfig;

  void CmpEnable(bool) override {}
  void DMACmpConfig(uint64_t, uint32_t, uint32_t, uint32_t) override {}
  void RegionSet(uint32_t, uint32_t, uint32_t, uint32_t) override {}
  void SrcSizeSet(uint32_t width, uint32_t height) override;
  void OffsetSet(uint32_t x, uint32_t y) override;
};

/// How many columns and rows of the lens-shading grid a region from (startX, startY) to the end
/// (endX low, endY high 32 bits) reads, and the first of each. Steps are 2^32 / (interval + 1).
void GetLSCDMASetting(uint64_t stepX, uint64_t stepY, uint32_t spacingX, uint32_t spacingY,
                      uint32_t offsetX, uint32_t offsetY, uint32_t startX, uint32_t startY,
                      uint64_t end, uint16_t* countX, uint16_t* countY, uint16_t* firstX,
                      uint16_t* firstY);
