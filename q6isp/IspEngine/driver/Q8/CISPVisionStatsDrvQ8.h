// The vision block: a small pre-processed image for computer vision and the key points found in
// it. The statistics driver programs the statistics pipe (input, pre-processing, global look-up
// table, phase-detect pixel bypass, VNF and MMS) and owns its sub-units: two resizers, the
// key-point detector and the hue map. The order of the virtual operations is the contract.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPVisionDrv.h"
#include "q6isp/IspEngine/driver/Q8/CISPGOCDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"

struct sVisionDrvIOConfig {
  uint16_t width;
  uint16_t height;
  uint32_t arrangement;  ///< Input pixel arrangement, bits 0-1.
};
enum eVisionDrvPreInputPixType : uint32_t {};
enum eVisionDrvPreDownSize : uint32_t {};
enum eDetKeyDrvKeyMode : uint32_t {};
enum eDetKeyDrvKeyNonMaxSuppressMode : uint32_t {};
enum eDetKeyDrvDecSubSampFactor : uint32_t {};

class CISPVisionResDrvQ8 : public CISPVisionResDrv {
 public:
  CISPVisionResDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow, uint32_t base);

  int Reset() override { return 0; }                          // 6
  void SetSrcSize(uint32_t width, uint16_t height) override;  // 7
  void SetupRes(float x, float y, float cropW, float cropH, uint32_t outW,
                uint32_t outH) override;  // 8
  void SetupRes(uint32_t x8, uint32_t y8, uint32_t stepX, uint32_t stepY, uint32_t invX,
                uint32_t invY, uint32_t outW, uint32_t outH) override;  // 9
  void Enable(bool enable) override;                                    // 10
  void SetResMode(_eVisionResMode m1, _eVisionResMode m2) override;     // 11

 private:
  ShadowRegisters regs_;
  [[maybe_unused]] uint32_t section_;
  uint32_t base_;
};

class CISPVisionDetKeyDrvQ8 : public CISPVisionDetKeyDrv {
 public:
  CISPVisionDetKeyDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow,
                        uint32_t base);

  int Reset() override { return 0; }           // 6
  void Enable(bool enable) override;           // 7
  void BypassGlobalLut(bool bypass) override;  // 8
  void KeyDetectionConfig(eDetKeyDrvKeyMode mode, eDetKeyDrvKeyNonMaxSuppressMode nms,
                          int8_t p) override;                     // 9
  void SetSubSample(eDetKeyDrvDecSubSampFactor factor) override;  // 10
  void GlobalLutMemAccess(uint8_t* lut, uint8_t offset, uint8_t count,
                          bool write) override;                                   // 11
  void SrcFrameSet(uint32_t width, uint32_t height) override;                     // 12
  void DetectRegionSet(uint16_t x, uint16_t y, uint16_t w, uint16_t h) override;  // 13
  void DetectThresholdSet(const uint16_t (*thresholds)[5]) override;              // 14
  void KeyOutShiftSet(uint8_t shift) override;                                    // 15
  void KeyOutMaxSet(uint32_t count) override;                                     // 16
  void KeyLineMaxSet(uint32_t count) override;                                    // 17
  void KeyOutDMAEnable(bool enable) override;                                     // 18
  void KeyOutDMAConfig(void* address) override;                                   // 19
  void ParedGridEnable(bool enable) override;                                     // 20
  void ParedGridRegionSet(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t nx,
                          uint16_t ny) override;  // 21

 private:
  ShadowRegisters regs_;
  [[maybe_unused]] uint32_t section_;
  uint32_t base_;
};

class CISPVisionStatsDrvQ8 : public CISPVisionStatsDrv {
 public:
  CISPVisionStatsDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow);
  ~CISPVisionStatsDrvQ8() override;

  int Reset() override { return 0; }                                // 6
  void InputConfig(sVisionDrvIOConfig* io) override;                // 7
  void PDPEnable(bool enable) override;                             // 8
  void VNFEnable(bool enable) override;                             // 9
  void MMSEnable(bool enable) override;                             // 10
  void PreProcessingScaleFactorSet(uint8_t a, uint8_t b) override;  // 11
  void PreProcessingConfig(eVisionDrvPreInputPixType type, eVisionDrvPreDownSize down,
                           bool flag) override;                              // 12
  void PreProcessingOffsetSet(uint16_t x, uint16_t y) override;              // 13
  void PreProcessingLumaCoeffSet(uint8_t a, uint8_t b, uint8_t c) override;  // 14
  void GlobalLutConfig(bool enable) override;                                // 15
  void GlobalLutMemAccess(uint8_t* lut, uint8_t offset, uint8_t count,
                          bool write) override;                     // 16
  void SetPipe0SrcFrame(uint32_t width, uint32_t height) override;  // 17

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
