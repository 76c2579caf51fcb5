// The vision pipe's block interfaces: the resizer, the statistics pipe and the key-point
// detector. Their enumerations keep the value that the register field takes.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPDriver.h"

struct sVisionDrvIOConfig;
enum eVisionDrvPreInputPixType : uint32_t;
enum eVisionDrvPreDownSize : uint32_t;
enum eDetKeyDrvKeyMode : uint32_t;
enum eDetKeyDrvKeyNonMaxSuppressMode : uint32_t;
enum eDetKeyDrvDecSubSampFactor : uint32_t;

class CISPVisionResDrv : public CISPDriver {
 public:
  /// A direction's resize mode; bit 0 is the register field.
  enum _eVisionResMode : uint32_t {};

  using CISPDriver::CISPDriver;

  // 6: Reset.
  virtual void SetSrcSize(uint32_t, uint16_t) {}  // 7
  virtual void SetupRes(float srcW, float srcH, float dstW, float dstH, uint32_t x,
                        uint32_t y) = 0;  // 8
  virtual void SetupRes(uint32_t srcW, uint32_t srcH, uint32_t dstW, uint32_t dstH, uint32_t x,
                        uint32_t y, uint32_t stepX, uint32_t stepY) = 0;              // 9
  virtual void Enable(bool enable) = 0;                                               // 10
  virtual void SetResMode(_eVisionResMode horizontal, _eVisionResMode vertical) = 0;  // 11
};

class CISPVisionStatsDrv : public CISPDriver {
 public:
  using CISPDriver::CISPDriver;

  // 6: Reset.
  virtual void InputConfig(sVisionDrvIOConfig* io) = 0;          // 7
  virtual void PDPEnable(bool enable) = 0;                       // 8
  virtual void VNFEnable(bool enable) = 0;                       // 9
  virtual void MMSEnable(bool) {}                                // 10
  virtual void PreProcessingScaleFactorSet(uint8_t, uint8_t) {}  // 11
  virtual void PreProcessingConfig(eVisionDrvPreInputPixType type, eVisionDrvPreDownSize down,
                                   bool flag) = 0;                              // 12
  virtual void PreProcessingOffsetSet(uint16_t x, uint16_t y) = 0;              // 13
  virtual void PreProcessingLumaCoeffSet(uint8_t r, uint8_t g, uint8_t b) = 0;  // 14
  virtual void GlobalLutConfig(bool enable) = 0;                                // 15
  virtual void GlobalLutMemAccess(uint8_t* data, uint8_t offset, uint8_t count,
                                  bool write) = 0;                     // 16
  virtual void SetPipe0SrcFrame(uint32_t width, uint32_t height) = 0;  // 17
};

class CISPVisionDetKeyDrv : public CISPDriver {
 public:
  using CISPDriver::CISPDriver;

  // 6: Reset.
  virtual void Enable(bool enable) = 0;           // 7
  virtual void BypassGlobalLut(bool bypass) = 0;  // 8
  virtual void KeyDetectionConfig(eDetKeyDrvKeyMode mode, eDetKeyDrvKeyNonMaxSuppressMode nms,
                                  int8_t parameter) = 0;             // 9
  virtual void SetSubSample(eDetKeyDrvDecSubSampFactor factor) = 0;  // 10
  virtual void GlobalLutMemAccess(uint8_t* data, uint8_t offset, uint8_t count,
                                  bool write) = 0;                                       // 11
  virtual void SrcFrameSet(uint32_t width, uint32_t height) = 0;                         // 12
  virtual void DetectRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;  // 13
  virtual void DetectThresholdSet(const uint16_t (*thresholds)[5]) = 0;                  // 14
  virtual void KeyOutShiftSet(uint8_t shift) = 0;                                        // 15
  virtual void KeyOutMaxSet(uint32_t count) = 0;                                         // 16
  virtual void KeyLineMaxSet(uint32_t count) = 0;                                        // 17
  virtual void KeyOutDMAEnable(bool enable) = 0;                                         // 18
  virtual void KeyOutDMAConfig(void* buffer) = 0;                                        // 19
  virtual void ParedGridEnable(bool enable) = 0;                                         // 20
  virtual void ParedGridRegionSet(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                                  uint16_t) = 0;  // 21
};
