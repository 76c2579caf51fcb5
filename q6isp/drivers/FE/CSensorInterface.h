// The base of the front end's sensor interface, on its register block in both banks. The base
// answers every operation neutrally (no DMA channels, no connectivity); the hardware
// generation's interface overrides them. The order of the virtual operations is the contract.
#pragma once

#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"
#include "q6isp/drivers/FE/eFEPixelFormat.h"

class CDMADrv;
struct sChannelConnectivity;
/// Which physical interface feeds the sensor interface.
using eImageSensorInterface = uint32_t;

class CSensorInterface : public CDeviceDriver {
 public:
  /// The parameters of the phase-detection pixel unit, which the generation's driver lays out.
  struct PDMParams;

  CSensorInterface(const char* name, CObject* parent, hal::Window bank0, hal::Window bank1)
      : CDeviceDriver(name, parent, bank0, bank1) {}

  uint32_t Reset() override { return 1; }
  uint32_t Standby(bool) override { return 1; }

  virtual void AttachFEP(unsigned int) {}                         // 19
  virtual void DettachFEP() {}                                    // 20
  virtual void Enable(bool, bool) {}                              // 21
  virtual void Placeholder22() {}                                 // 22
  virtual void Config(uint32_t, uint32_t, eFEPixelFormat) {}      // 23
  virtual void ConfigFEPSrcSize(uint32_t, uint32_t) {}            // 24
  virtual void Crop(uint32_t, uint32_t, uint32_t, uint32_t) {}    // 25
  virtual void PixelScaleOffsetConfig(uint32_t, uint32_t) {}      // 26
  virtual void StatPixelScaleOffsetConfig(uint32_t, uint32_t) {}  // 27
  virtual void TimeCodeGet(uint32_t*, uint32_t*) {}               // 28
  virtual void BinConfig(bool, uint32_t, uint32_t) {}             // 29
  virtual void SifDMAPacked(bool) {}                              // 30
  virtual void InputSet(eImageSensorInterface, unsigned int) {}   // 31
  virtual CDMADrv* InputDMAGet() { return nullptr; }              // 32
  virtual CDMADrv* OutputDMAGet() { return nullptr; }             // 33
  virtual CDMADrv* ThumbOutputDMAGet() { return nullptr; }        // 34
  virtual const sChannelConnectivity* GetConnectivityMapping(unsigned int) {
    return nullptr;
  }  // 35
  virtual void UpdateBandwidth(uint32_t, uint32_t) {}                              // 36
  virtual void ThumbConfig(bool, uint32_t, uint32_t, uint32_t, uint32_t, bool) {}  // 37
  virtual void ThumbDownScaleSet(uint32_t, uint32_t) {}                            // 38
  virtual void PreClipSet(uint16_t*, uint16_t*, uint32_t, uint32_t) {}             // 39
  virtual void PDMSetParams(const PDMParams*) {}                                   // 40
  virtual void SifrSplitConfig(bool, uint32_t) {}                                  // 41
  virtual void EnableFEPDualBankWr(bool) {}                                        // 42
  virtual void GetConfigInfo(uint32_t*, uint32_t*, uint32_t*, uint32_t*) {}        // 43
};
