// The base of the front end's DMA channels, on the channel's register block in both banks, and
// the names and sizes of their pixel formats. The order of the virtual operations is the
// contract; the hardware generation's channels supply the pure ones.
#pragma once

#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"

/// A DMA channel's pixel format, 0-40; the values without a name are "UNKNOWN" and 0 bits.
enum eDMAPixelFormat : uint32_t {
  kDMARaw8 = 0,
  kDMARaw10 = 1,
  kDMARaw12 = 2,
  kDMARaw14 = 3,
  kDMARaw16 = 4,
  kDMAARGB565 = 8,
  kDMAARGB8888 = 9,
  kDMAARGB16 = 10,
  kDMAYCC4228_1Plane = 16,
  kDMAYCC42210_1Plane = 17,
  kDMAYCC4228_2Plane = 18,
  kDMAYCC42210_2Plane = 19,
  kDMAYCC4208_2Plane = 20,
  kDMAYCC42010_2Plane = 21,
  kDMAStatsRGB = 32,
  kDMAStatsSRGBLinear = 33,
  kDMAStatsSRGB = 34,
  kDMAStatsYCC = 35,
  kDMAStatsCamYCC = 36,
  kDMAStatsAFBayerYF0 = 37,
  kDMAStatsAFBayerYF1 = 38,
  kDMAStatsAFCamYF0 = 39,
  kDMAStatsAFCamYF1 = 40,
  kDMAPixelFormatCount = 41,
};
/// 0 packed, 1 unpacked.
using eFEPixelPackType = uint32_t;
using eDMACompandExpandType = uint32_t;
struct sCIspMetaDataShared;

class CDMADrv : public CDeviceDriver {
 public:
  CDMADrv(const char* name, CObject* parent, hal::Window bank0, hal::Window bank1)
      : CDeviceDriver(name, parent, bank0, bank1) {}

  /// Formats 0-40 only.
  static const char* GetDMAPixelFormatString(eDMAPixelFormat format);
  static uint8_t GetBitsPerPixel(eDMAPixelFormat format);

  // 1-18: CDeviceDriver's; Reset and Standby pure.
  virtual void Config(uint32_t width, uint32_t height, eDMAPixelFormat format,
                      eFEPixelPackType pack, eDMACompandExpandType mode) = 0;  // 19
  virtual void ConfigFormat(eDMAPixelFormat format, eFEPixelPackType pack,
                            eDMACompandExpandType mode) = 0;                              // 20
  virtual void Enable(bool enable) = 0;                                                   // 21
  virtual void CmpEnable(bool enable) = 0;                                                // 22
  virtual void CmpEnableGet(uint8_t*) {}                                                  // 23
  virtual void DMAConfig(uint64_t address, uint32_t stride, uint32_t x, uint32_t y) = 0;  // 24
  virtual void RTTraffic(bool realTime) = 0;                                              // 25
  virtual void DMACmpConfig(uint64_t address, uint32_t headerOffset,
                            uint32_t payloadOffset) = 0;  // 26
  virtual void DMACmpConfig(uint64_t address, uint32_t headerOffset, uint32_t payloadOffset,
                            uint32_t tileOffset) = 0;                                   // 27
  virtual void DMAConfigBaseStride(uint64_t address, uint32_t stride) = 0;              // 28
  virtual void PixelScaleOffsetConfig(uint32_t scale, uint32_t offset, bool flag) = 0;  // 29
  virtual void RegionSet(uint32_t x, uint32_t y, uint32_t width, uint32_t height) = 0;  // 30
  virtual void RegionGet(uint32_t*, uint32_t*, uint32_t*, uint32_t*) {}                 // 31
  virtual void DMAConfigInfoGet(uint32_t channel, sCIspMetaDataShared* metadata) = 0;   // 32
  virtual void CompandSet(bool, bool) {}                                                // 33
  virtual void SrcSizeSet(uint32_t, uint32_t) {}                                        // 34
  virtual void OffsetSet(uint32_t, uint32_t) {}                                         // 35
  virtual uint32_t DMACmpTileOffsetGet() { return 0; }                                  // 36
};
