// The face-detection pre-processing interface, and this generation's version 1.4 block, which
// has no such hardware: every operation of the block returns at once and leaves its outputs as
// the caller set them. The interface's own defaults are harmless stand-ins.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPDriver.h"
#include "q6isp/wire/geometry.h"

class CIspFDRegConfig;
class CIspFDRegConfigQ8;
enum eFDInputStreamingMode : uint32_t;
enum eFDInputFormat : uint32_t;

class CISPKELMINDrv : public CISPDriver {
 public:
  using sBTRect = q6isp::wire::sBTRect;
  /// The map size that the interface reports for every query.
  static constexpr uint16_t kDefaultMapSize = 64;

  using CISPDriver::CISPDriver;

  int Reset() override { return 0; }                                       // 6
  virtual void SetReadRegConfig(CIspFDRegConfig*) {}                       // 7
  virtual void SetInputStreamingMode(eFDInputStreamingMode) {}             // 8
  virtual void SetInputPictureFormat(eFDInputFormat) {}                    // 9
  virtual void SetInputPictureStride(uint16_t, uint16_t, uint16_t) {}      // 10
  virtual void SetInputPictureSize(uint16_t, uint16_t, const sBTRect*) {}  // 11
  virtual void ConfigInputPictureSize() {}                                 // 12
  virtual void SetUVAlignment(uint8_t, uint8_t, uint16_t) {}               // 13
  virtual void SetPREOutputSize(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t* a, uint16_t* b,
                                uint16_t* c, uint16_t* d) {
    FillMapSizes(a, b, c, d);
  }  // 14
  virtual void ConfigPREOutputSize() {}                         // 15
  virtual uint32_t GetPREMapSize() { return kDefaultMapSize; }  // 16
  virtual void GetActualMapSize(uint16_t, uint16_t, sBTRect*, uint16_t, uint16_t, uint16_t,
                                uint16_t, uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d) {
    FillMapSizes(a, b, c, d);
  }  // 17
  virtual void PREBlockEnable(bool) {}                                        // 18
  virtual void PREMapEnable(bool, bool, bool) {}                              // 19
  virtual void SetCoefK(uint8_t) {}                                           // 20
  virtual void ComputePREMapsInfo(uint32_t*, uint32_t*, uint16_t*, bool*) {}  // 21
  virtual uint32_t GetFVAR() { return 0; }                                    // 22
  virtual void PREInit(const void*) {}                                        // 23
  virtual uint32_t GetTMEMapSize() { return kDefaultMapSize; }                // 24
  virtual void ConfigPREAXIGenCache(uint8_t) {}                               // 25

 private:
  static void FillMapSizes(uint16_t* a, uint16_t* b, uint16_t* c, uint16_t* d) {
    *a = kDefaultMapSize;
    *b = kDefaultMapSize;
    *c = kDefaultMapSize;
    *d = kDefaultMapSize;
  }
};

/// The version 1.4 block of this generation; the register configuration is not kept.
class CISPKELMIN1p4Drv : public CISPKELMINDrv {
 public:
  static constexpr uint32_t kTMEMapSize = 24'576;

  CISPKELMIN1p4Drv(const char* name, CObject* parent, CIspFDRegConfigQ8*)
      : CISPKELMINDrv(name, parent) {}

  int Reset() override { return 0; }
  void SetReadRegConfig(CIspFDRegConfig*) override {}
  void SetInputStreamingMode(eFDInputStreamingMode) override {}
  void SetInputPictureFormat(eFDInputFormat) override {}
  void SetInputPictureStride(uint16_t, uint16_t, uint16_t) override {}
  void SetInputPictureSize(uint16_t, uint16_t, const sBTRect*) override {}
  void ConfigInputPictureSize() override {}
  void SetUVAlignment(uint8_t, uint8_t, uint16_t) override {}
  void SetPREOutputSize(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t*, uint16_t*, uint16_t*,
                        uint16_t*) override {}
  void ConfigPREOutputSize() override {}
  uint32_t GetPREMapSize() override { return 0; }
  void GetActualMapSize(uint16_t, uint16_t, sBTRect*, uint16_t, uint16_t, uint16_t, uint16_t,
                        uint16_t*, uint16_t*, uint16_t*, uint16_t*) override {}
  void PREBlockEnable(bool) override {}
  void PREMapEnable(bool, bool, bool) override {}
  void SetCoefK(uint8_t) override {}
  void ComputePREMapsInfo(uint32_t*, uint32_t*, uint16_t*, bool*) override {}
  uint32_t GetFVAR() override { return 0; }
  void PREInit(const void*) override {}
  uint32_t GetTMEMapSize() override { return kTMEMapSize; }
  void ConfigPREAXIGenCache(uint8_t) override {}
};
