// The raw-scale interface: defect and phase-detect pixel correction, linearisation, fixed-pattern
// noise, the phase-detect pixel block and the merge of the two raw paths.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPDriver.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "q6isp/wire/geometry.h"

using eColorChannel = uint32_t;
struct sRawProcIOConfig;
struct sRawProcDPCQ4Settings;
struct sRawProcDPCQ4Config;

class CISPRawScaleDrv : public CISPDriver {
 public:
  using CISPDriver::CISPDriver;

  // 6: Reset.
  virtual int Standby(bool on) = 0;                                                    // 7
  virtual void IOConfig(const sRawProcIOConfig* in, const sRawProcIOConfig* out) = 0;  // 8
  virtual void DPCRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) = 0;   // 9
  virtual void DPCRegionGet(q6isp::wire::sBTRect* region) = 0;                         // 10
  virtual void DPCInputStaticTableConfig(uint32_t address) = 0;                        // 11
  virtual void DPCOutputConfig(uint32_t address) = 0;                                  // 12
  virtual void DPCDefectivePixelCountGet(uint32_t* a, uint32_t* b, uint32_t* c,
                                         uint32_t* d) = 0;                    // 13
  virtual void PDCBypass(bool bypass) = 0;                                    // 14
  virtual bool IsPDCBypass() = 0;                                             // 15
  virtual void DPCDisable() = 0;                                              // 16
  virtual void DPCConfigSettings(const sRawProcDPCQ4Settings* settings) = 0;  // 17
  virtual void DPCConfig(const sRawProcDPCQ4Config* config) = 0;              // 18
  virtual void SLINBypass(bool bypass) = 0;                                   // 19
  virtual void FPNRBypass(bool bypass) = 0;                                   // 20
  virtual void SlinEnable(bool enable) = 0;                                   // 21
  virtual void SLinMemAccess(eColorChannel channel, uint32_t* data, uint32_t offset, uint32_t count,
                             bool write) = 0;                                               // 22
  virtual void SLinOffsetInSet(eColorChannel channel, int32_t value) = 0;                   // 23
  virtual void ZeroBiasSet(uint16_t bias) = 0;                                              // 24
  virtual void CheckProcessingStart() = 0;                                                  // 25
  virtual void BlockInit() = 0;                                                             // 26
  virtual void PDCSetFP(const PDAF::ISP::PDC& record) = 0;                                  // 27
  virtual void PDCSetConfigFP(const PDAF::ISP::PDC& record) = 0;                            // 28
  virtual bool IsFPCEnabled() = 0;                                                          // 29
  virtual bool IsDPCEnabled() = 0;                                                          // 30
  virtual void PDPBypass(bool bypass) = 0;                                                  // 31
  virtual bool IsPDPBypass() = 0;                                                           // 32
  virtual void PDPSet(const PDAF::Sensor& sensor, const PDAF::ISP::PDP::Input& input) = 0;  // 33
  virtual void PDPSetParams(const PDAF::ISP::PDP& record, int dx, int dy) = 0;              // 34
  virtual void PDPSetBlackLevel(int16_t level) = 0;                                         // 35
  virtual void DynamicDPCOutputConfig(bool enable, uint32_t address) = 0;                   // 36
  virtual void FHSBypass(bool bypass) = 0;                                                  // 37
  virtual void FHSConfig(uint16_t a, uint16_t b) = 0;                                       // 38
  virtual void MergeConfig(bool enable, uint32_t w1, uint32_t h1, uint32_t w2, uint32_t h2,
                           bool flag) = 0;  // 39
};
