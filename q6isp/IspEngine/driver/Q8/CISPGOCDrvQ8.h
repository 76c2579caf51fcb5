// The back end's gain-offset-clip, lens-shading and hue-map units, which other block drivers
// embed. Each holds one pointer, the first word of its block inside the register image of its
// owner's shadow, and changes words at fixed indices from it; the owner makes the words reach the
// registers (these units do not widen the shadow's dirty range). The order of the virtual
// operations is the contract.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPGOCDrv.h"

/// The words of one block of a register image.
class RegisterBlock {
 public:
  explicit RegisterBlock(uint32_t* first) : first_(first) {}

  uint32_t Read(unsigned word) const { return first_[word]; }
  void Write(unsigned word, uint32_t value) { first_[word] = value; }
  /// The bits of `mask` from `value`, the others kept.
  void Merge(unsigned word, uint32_t mask, uint32_t value) {
    first_[word] = (first_[word] & ~mask) | (value & mask);
  }

 private:
  uint32_t* first_;
};

/// Gain, offset and clip of the four Bayer channels, with clip counters.
class CISPGOCDrvQ8 : public CISPGOCDrv {
 public:
  /// The block pointer is also the interface's context.
  CISPGOCDrvQ8(const char* name, CObject* parent, uint32_t* block)
      : CISPGOCDrv(name, parent, block), block_(block) {}

  void Enable(bool enable) override;                                             // 6
  void RegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;   // 7
  void RegionGet(q6isp::wire::sBTRect* region) override;                         // 8
  void GainSet(eColorChannel channel, uint16_t gain) override;                   // 9
  void GainShiftSet(eColorChannel channel, uint16_t shift) override;             // 10
  void GainGet(uint16_t* gains) override;                                        // 11
  void OffsetsSet(eColorChannel channel, uint32_t a, uint32_t b) override;       // 12
  void ClipsSet(eColorChannel channel, uint32_t low, uint32_t high) override;    // 13
  void ClipsGet(eColorChannel channel, uint32_t& low, uint32_t& high) override;  // 14
  uint32_t GetLowCount(eColorChannel channel) override;                          // 15
  uint32_t GetHighCount(eColorChannel channel) override;                         // 16

 private:
  RegisterBlock block_;
};

/// Lens-shading grid geometry.
class CISPLSCDrvQ8 : public CISPLSCDrv {
 public:
  /// The block pointer is also the interface's context.
  CISPLSCDrvQ8(const char* name, CObject* parent, uint32_t* block)
      : CISPLSCDrv(name, parent, block), block_(block) {}

  void DMAInfo() const override {}                                              // 6
  void Enable(bool enable) override;                                            // 7
  void ConfigFirstPix(eFEFirstPixelType first) override;                        // 8
  void RegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) override;  // 9
  void RegionGet(q6isp::wire::sBTRect* region) override;                        // 10
  void GridIntervalSet(uint32_t h, uint32_t v) override;                        // 11
  void GridAccessSet(uint16_t, uint16_t) override {}                            // 12
  void GridOffsetSet(uint32_t h, uint32_t v) override;                          // 13
  void GridSpacingSet(uint16_t h, uint16_t v) override;                         // 14
  void LSCTableSet(void*, uint32_t) override {}                                 // 15
  void ConfigPixelFormat(eDMAPixelFormat, eFEPixelPackType) override {}         // 16

 private:
  RegisterBlock block_;
};

/// The hue-map unit of the vision statistics pipe.
class CISPHueMapDrvQ8 : public CISPHueMapDrv {
 public:
  /// The block pointer is also the interface's context.
  CISPHueMapDrvQ8(const char* name, CObject* parent, uint32_t* block)
      : CISPHueMapDrv(name, parent, block), block_(block) {}

  int Reset() override { return 0; }                             // 6
  void Enable(bool enable) override;                             // 7
  void SetSrcSize(uint32_t width, uint32_t height) override;     // 8
  void Config(float f, float* s, int a, int b, int c) override;  // 9
  void MCConfig(bool on) override;                               // 10

 private:
  RegisterBlock block_;
};
