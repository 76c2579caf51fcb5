// The vision block: a small pre-processed image for computer vision and the key points found in
// it. The statistics driver programs the statistics pipe (input, pre-processing, global look-up
// table, phase-detect pixel bypass, VNF and MMS) and owns its sub-units: two resizers, the
// key-point detector and the hue map. The order of the virtual operations is the contract.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPDriver.h"
#include "q6isp/IspEngine/driver/Q8/CISPGOCDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"

struct sVisionDrvIOConfig {
  uint16_t width;
  uint16_t height;
  uint32_t arrangement;  ///< Input pixel arrangement, bits 0-1.
};
using eVisionDrvPreInputPixType = uint32_t;
using eVisionDrvPreDownSize = uint32_t;
using eDetKeyDrvKeyMode = uint32_t;
using eDetKeyDrvKeyNonMaxSuppressMode = uint32_t;
using eDetKeyDrvDecSubSampFactor = uint32_t;

class CISPVisionResDrvQ8 : public CISPDriver {
 public:
  enum _eVisionResMode : uint32_t {};

  CISPVisionResDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow, uint32_t base);

  int Reset() override { return 0; }                         // 6
  virtual void SetSrcSize(uint32_t width, uint16_t height);  // 7
  virtual void SetupRes(float x, float y, float cropW, float cropH, uint32_t outW,
                        uint32_t outH);  // 8
  virtual void SetupRes(uint32_t x8, uint32_t y8, uint32_t stepX, uint32_t stepY, uint32_t invX,
                        uint32_t invY, uint32_t outW, uint32_t outH);  // 9
  virtual void Enable(bool enable);                                    // 10
  virtual void SetResMode(_eVisionResMode m1, _eVisionResMode m2);     // 11

 private:
  ShadowRegisters regs_;
  [[maybe_unused]] uint32_t section_;
  uint32_t base_;
};

class CISPVisionDetKeyDrvQ8 : public CISPDriver {
 public:
  CISPVisionDetKeyDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow,
                        uint32_t base);

  int Reset() override { return 0; }          // 6
  virtual void Enable(bool enable);           // 7
  virtual void BypassGlobalLut(bool bypass);  // 8
  virtual void KeyDetectionConfig(eDetKeyDrvKeyMode mode, eDetKeyDrvKeyNonMaxSuppressMode nms,
                                  int8_t p);                     // 9
  virtual void SetSubSample(eDetKeyDrvDecSubSampFactor factor);  // 10
  virtual void GlobalLutMemAccess(uint8_t* lut, uint8_t offset, uint8_t count,
                                  bool write);                                   // 11
  virtual void SrcFrameSet(uint32_t width, uint32_t height);                     // 12
  virtual void DetectRegionSet(uint16_t x, uint16_t y, uint16_t w, uint16_t h);  // 13
  virtual void DetectThresholdSet(const uint16_t (*thresholds)[5]);              // 14
  virtual void KeyOutShiftSet(uint8_t shift);                                    // 15
  virtual void KeyOutMaxSet(uint32_t count);                                     // 16
  virtual void KeyLineMaxSet(uint32_t count);                                    // 17
  virtual void KeyOutDMAEnable(bool enable);                                     // 18
  virtual void KeyOutDMAConfig(void* address);                                   // 19
  virtual void ParedGridEnable(bool enable);                                     // 20
  virtual void ParedGridRegionSet(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t nx,
                                  uint16_t ny);  // 21

 private:
  ShadowRegisters regs_;
  [[maybe_unused]] uint32_t section_;
  uint32_t base_;
};

class CISPVisionStatsDrvQ8 : public CISPDriver {
 public:
  CISPVisionStatsDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow);
  ~CISPVisionStatsDrvQ8() override;

  int Reset() override { return 0; }                               // 6
  virtual void InputConfig(const sVisionDrvIOConfig* io);          // 7
  virtual void PDPEnable(bool enable);                             // 8
  virtual void VNFEnable(bool enable);                             // 9
  virtual void MMSEnable(bool enable);                             // 10
  virtual void PreProcessingScaleFactorSet(uint8_t a, uint8_t b);  // 11
  virtual void PreProcessingConfig(eVisionDrvPreInputPixType type, eVisionDrvPreDownSize down,
                                   bool flag);                              // 12
  virtual void PreProcessingOffsetSet(uint16_t x, uint16_t y);              // 13
  virtual void PreProcessingLumaCoeffSet(uint8_t a, uint8_t b, uint8_t c);  // 14
  virtual void GlobalLutConfig(bool enable);                                // 15
  virtual void GlobalLutMemAccess(uint8_t* lut, uint8_t offset, uint8_t count,
                                  bool write);                     // 16
  virtual void SetPipe0SrcFrame(uint32_t width, uint32_t height);  // 17

  CISPVisionResDrvQ8* Pipe0Res() { return pipe0Res_; }
  CISPVisionResDrvQ8* KeyRes() { return keyRes_; }
  CISPVisionDetKeyDrvQ8* DetKey() { return detKey_; }
  CISPHueMapDrvQ8* HueMap() { return hueMap_; }

 private:
  ShadowRegisters regs_;
  [[maybe_unused]] uint32_t section_;
  CISPVisionResDrvQ8* pipe0Res_ = nullptr;
  CISPVisionResDrvQ8* keyRes_ = nullptr;
  CISPVisionDetKeyDrvQ8* detKey_ = nullptr;
  CISPHueMapDrvQ8* hueMap_ = nullptr;
  char detKeyName_[32] = {};
  char hueMapName_[32] = {};
};
