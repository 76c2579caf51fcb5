// The back end's gain-offset-clip, lens-shading and hue-map units, which other block drivers
// embed. Each holds one pointer, the first word of its block inside the register image of its
// owner's shadow, and changes words at fixed indices from it; the owner makes the words reach the
// registers (these units do not widen the shadow's dirty range). The order of the virtual
// operations is the contract.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/wire/geometry.h"
#include "vrn/core/CObject.h"

using eColorChannel = uint32_t;
/// The colour of a Bayer frame's first pixel, 0-3.
using eFEFirstPixelType = uint32_t;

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
class CISPGOCDrvQ8 : public CObject {
 public:
  CISPGOCDrvQ8(const char* name, CObject* parent, uint32_t* block)
      : CObject(name, parent), block_(block) {}

  virtual void Enable(bool enable);                                             // 6
  virtual void RegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1);   // 7
  virtual void RegionGet(q6isp::wire::sBTRect* region);                         // 8
  virtual void GainSet(eColorChannel channel, uint16_t gain);                   // 9
  virtual void GainShiftSet(eColorChannel channel, uint16_t shift);             // 10
  virtual void GainGet(uint16_t* gains);                                        // 11
  virtual void OffsetsSet(eColorChannel channel, uint32_t a, uint32_t b);       // 12
  virtual void ClipsSet(eColorChannel channel, uint32_t low, uint32_t high);    // 13
  virtual void ClipsGet(eColorChannel channel, uint32_t& low, uint32_t& high);  // 14
  virtual uint32_t GetLowCount(eColorChannel channel);                          // 15
  virtual uint32_t GetHighCount(eColorChannel channel);                         // 16

 private:
  RegisterBlock block_;
};

/// Lens-shading grid geometry.
class CISPLSCDrvQ8 : public CObject {
 public:
  CISPLSCDrvQ8(const char* name, CObject* parent, uint32_t* block)
      : CObject(name, parent), block_(block) {}

  virtual void DMAInfo() const {}                                              // 6
  virtual void Enable(bool enable);                                            // 7
  virtual void ConfigFirstPix(eFEFirstPixelType first);                        // 8
  virtual void RegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1);  // 9
  virtual void RegionGet(q6isp::wire::sBTRect* region);                        // 10
  virtual void GridIntervalSet(uint32_t h, uint32_t v);                        // 11
  virtual void GridAccessSet(uint16_t, uint16_t) {}                            // 12
  virtual void GridOffsetSet(uint32_t h, uint32_t v);                          // 13
  virtual void GridSpacingSet(uint16_t h, uint16_t v);                         // 14
  virtual void LSCTableSet(void*, uint32_t) {}                                 // 15
  virtual void ConfigPixelFormat(eDMAPixelFormat, eFEPixelPackType) {}         // 16

 private:
  RegisterBlock block_;
};

/// The hue-map unit of the vision statistics pipe.
class CISPHueMapDrvQ8 : public CObject {
 public:
  CISPHueMapDrvQ8(const char* name, CObject* parent, uint32_t* block)
      : CObject(name, parent), block_(block) {}

  virtual int Reset() { return 0; }                             // 6
  virtual void Enable(bool enable);                             // 7
  virtual void SetSrcSize(uint32_t width, uint32_t height);     // 8
  virtual void Config(float f, float* s, int a, int b, int c);  // 9
  virtual void MCConfig(bool on);                               // 10

 private:
  RegisterBlock block_;
};
