// The base of the vision block's drivers: the block that turns frames into small pre-processed
// images for computer vision (input stage, pre-processing, global look-up table, luma
// gain-offset-clip, radial vignetting correction, noise filter, defect pixels, MMS, a phase-detect
// instance and two resizers with their DMA channels). The order of the virtual operations is the
// contract; the generation's driver fills the pure slots.
#pragma once

#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"
#include "q6isp/wire/geometry.h"

class CDMADrv;

using eVisionDrvConfigInSel = uint32_t;
using eVisionDrvBESOutSel = uint32_t;
using eVisionDrvPreInputPixType = uint32_t;
using eVisionDrvPreDownSize = uint32_t;

/// A frame's geometry and format at the vision block's input.
struct sVisionDrvIOConfig {
  uint16_t width;
  uint16_t height;
  uint32_t pixelArrangement;
  uint32_t pixelFormatIndex;  ///< 0-15.
  uint32_t packType;          ///< `eFEPixelPackType`.
};
static_assert(sizeof(sVisionDrvIOConfig) == 16);

class CVisionStatsDrv : public CDeviceDriver {
 public:
  using CDeviceDriver::CDeviceDriver;

  /// 0 the input channel, 1 the output channel.
  virtual CDMADrv* DMADrvGet(uint32_t index) {
    return index < 2 ? dmaChannels[index] : nullptr;
  }  // 19
  virtual CDMADrv* InputDMAGet() { return DMADrvGet(0); }   // 20
  virtual CDMADrv* OutputDMAGet() { return DMADrvGet(1); }  // 21
  virtual uint32_t InputConfig(sVisionDrvIOConfig* io, eVisionDrvConfigInSel in,
                               eVisionDrvBESOutSel out) = 0;  // 22
  virtual void PreProcessingConfig(eVisionDrvPreInputPixType type,
                                   eVisionDrvPreDownSize size) = 0;                      // 23
  virtual void PreProcessingOffsetSet(uint16_t x, uint16_t y) = 0;                       // 24
  virtual void PreProcessingLumaCoeffSet(uint8_t a, uint8_t b, uint8_t c) = 0;           // 25
  virtual void DecimationConfig(uint32_t horizontal, uint32_t vertical) = 0;             // 26
  virtual void GlobalLutConfig(bool enable) = 0;                                         // 27
  virtual void Placeholder28() {}                                                        // 28
  virtual void GlobalLutMemAccess(uint16_t*, uint8_t, uint8_t, bool) {}                  // 29
  virtual void YGOCEnable(bool) {}                                                       // 30
  virtual void YGOCConfig(uint16_t, uint8_t, uint32_t, uint32_t, uint16_t, uint16_t) {}  // 31
  virtual void RVCEnable(bool) {}                                                        // 32
  virtual void RVCRadScaleSet(uint8_t) {}                                                // 33
  virtual void RVCConfig(uint8_t, uint8_t, uint16_t, uint16_t) {}                        // 34
  virtual void RVCRadGainMemAccess(uint16_t*, uint16_t, uint16_t, bool) {}               // 35
  virtual void VNFConfig(uint8_t, bool, bool, bool) {}                                   // 36
  virtual void VNFParamSet(uint8_t, uint8_t, uint16_t, uint16_t, uint16_t, uint16_t) {}  // 37
  virtual void VNFStdYLutAccess(uint16_t*, uint8_t, uint8_t, bool) {}                    // 38
  virtual void VNFDotDetectLutAccess(uint16_t*, uint8_t, uint8_t, bool) {}               // 39
  virtual void VNFYCoeffAccess(uint32_t*, uint8_t, uint8_t, bool) {}                     // 40
  // The key-point detector is programmed through the register shadow; these do nothing.
  virtual void KeyDetectionEnable(bool) {}                         // 41
  virtual void KeyDetectionConfig(uint32_t, uint32_t) {}           // 42
  virtual void KeyDetectRegionSet(const q6isp::wire::sBTRect*) {}  // 43
  virtual void KeyDetectRegionGet(q6isp::wire::sBTRect*) {}        // 44
  virtual void KeyDetectThresholdSet(uint32_t) {}                  // 45
  virtual uint32_t KeyDetectThresholdGet() { return 0; }           // 46
  virtual uint32_t NumKeyFoundGet() { return 0; }                  // 47
  virtual uint32_t NumResponsesClippedGet() { return 0; }          // 48
  virtual void KeyOutShiftSet(uint32_t) {}                         // 49
  virtual void KeyOutMaxSet(uint32_t) {}                           // 50
  virtual void KeyLineMaxSet(uint32_t) {}                          // 51
  virtual uint32_t KeyDMACountGet() { return 0; }                  // 52
  virtual void KeyOutDMAEnable(bool) {}                            // 53
  virtual void KeyOutDMAConfig(uint64_t, uint32_t) {}              // 54

 protected:
  /// Set by the generation's driver: the input and the output channel.
  CDMADrv* dmaChannels[2] = {};
};
