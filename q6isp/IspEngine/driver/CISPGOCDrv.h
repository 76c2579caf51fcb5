// The back end's gain-offset-clip, lens-shading and hue-map interfaces. Unlike the other block
// drivers they derive from the plain object, keep an untyped context (the Q8 form's register
// configuration) and follow the object's operations directly.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/wire/geometry.h"
#include "vrn/core/CObject.h"

using eColorChannel = uint32_t;
/// The colour of the first pixel of a Bayer frame, 0-3.
using eFEFirstPixelType = uint32_t;

/// A back-end unit driver on the context its creator hands it.
class CISPContextDrv : public CObject {
 public:
  CISPContextDrv(const char* name, CObject* parent, void* context)
      : CObject(name, parent), pContext(context) {}

 protected:
  void* pContext;
};

class CISPGOCDrv : public CISPContextDrv {
 public:
  using CISPContextDrv::CISPContextDrv;

  virtual void Enable(bool enable) = 0;                                            // 6
  virtual void RegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;  // 7
  virtual void RegionGet(q6isp::wire::sBTRect* region) = 0;                        // 8
  virtual void GainSet(eColorChannel channel, uint16_t gain) = 0;                  // 9
  virtual void GainShiftSet(eColorChannel, uint16_t) {}                            // 10
  virtual void GainGet(uint16_t* gains) = 0;                                       // 11
  virtual void OffsetsSet(eColorChannel channel, uint32_t in, uint32_t out) = 0;   // 12
  virtual void ClipsSet(eColorChannel channel, uint32_t low, uint32_t high) = 0;   // 13
  virtual void ClipsGet(eColorChannel, uint32_t&, uint32_t&) {}                    // 14
  virtual uint32_t GetLowCount(eColorChannel channel) = 0;                         // 15
  virtual uint32_t GetHighCount(eColorChannel channel) = 0;                        // 16
};

class CISPLSCDrv : public CISPContextDrv {
 public:
  using CISPContextDrv::CISPContextDrv;

  virtual void DMAInfo() const {}                                                     // 6
  virtual void Enable(bool enable) = 0;                                               // 7
  virtual void ConfigFirstPix(eFEFirstPixelType first) = 0;                           // 8
  virtual void RegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;     // 9
  virtual void RegionGet(q6isp::wire::sBTRect* region) = 0;                           // 10
  virtual void GridIntervalSet(uint32_t x, uint32_t y) = 0;                           // 11
  virtual void GridAccessSet(uint16_t x, uint16_t y) = 0;                             // 12
  virtual void GridOffsetSet(uint32_t x, uint32_t y) = 0;                             // 13
  virtual void GridSpacingSet(uint16_t x, uint16_t y) = 0;                            // 14
  virtual void LSCTableSet(void* table, uint32_t bytes) = 0;                          // 15
  virtual void ConfigPixelFormat(eDMAPixelFormat format, eFEPixelPackType pack) = 0;  // 16
};

class CISPHueMapDrv : public CISPContextDrv {
 public:
  using CISPContextDrv::CISPContextDrv;

  virtual int Reset() = 0;                              // 6
  virtual void Enable(bool enable) = 0;                 // 7
  virtual void SetSrcSize(uint32_t, uint32_t) {}        // 8
  virtual void Config(float, float*, int, int, int) {}  // 9
  virtual void MCConfig(bool) {}                        // 10
};
