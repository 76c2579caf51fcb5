// One raw-scale path at the head of the raw processing block: defect-pixel and phase-detect pixel
// correction, the phase-detect pixel block, sensor linearisation, fixed-pattern noise removal,
// black level, the FHS unit, and the crop and merge stages that cut or join the two paths.
// Instance 0 lies at 0x3C000, instance 1 at 0x40000; both share the merge segment from 0x4000.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPRawScaleDrv.h"
#include "q6isp/IspEngine/driver/Q8/CISPGOCDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPPDPDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"
#include "q6isp/IspEngine/driver/raw_proc_records.h"

class CISPRawScaleDrvQ8 : public CISPRawScaleDrv {
 public:
  static constexpr uint32_t kBase0 = 0x3C000, kBase1 = 0x40000;

  CISPRawScaleDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow, uint32_t section,
                    uint32_t base);
  ~CISPRawScaleDrvQ8() override;

  int Reset() override;                                                             // 6
  int Standby(bool) override { return 0; }                                          // 7
  void IOConfig(const sRawProcIOConfig* in, const sRawProcIOConfig* out) override;  // 8
  void DPCRegionSet(uint16_t, uint16_t, uint16_t, uint16_t) override {}             // 9
  void DPCRegionGet(q6isp::wire::sBTRect*) override {}                              // 10
  void DPCInputStaticTableConfig(uint32_t address) override;                        // 11
  void DPCOutputConfig(uint32_t address) override;                                  // 12
  void DPCDefectivePixelCountGet(uint32_t* a, uint32_t* b, uint32_t* c,
                                 uint32_t* d) override;                    // 13
  void PDCBypass(bool bypass) override;                                    // 14
  bool IsPDCBypass() override;                                             // 15
  void DPCDisable() override;                                              // 16
  void DPCConfigSettings(const sRawProcDPCQ4Settings* settings) override;  // 17
  void DPCConfig(const sRawProcDPCQ4Config* config) override;              // 18
  void SLINBypass(bool bypass) override;                                   // 19
  void FPNRBypass(bool bypass) override;                                   // 20
  void SlinEnable(bool enable) override;                                   // 21
  void SLinMemAccess(eColorChannel channel, uint32_t* data, uint32_t offset, uint32_t count,
                     bool write) override;                                               // 22
  void SLinOffsetInSet(eColorChannel channel, int32_t value) override;                   // 23
  void ZeroBiasSet(uint16_t bias) override;                                              // 24
  void CheckProcessingStart() override {}                                                // 25
  void BlockInit() override {}                                                           // 26
  void PDCSetFP(const PDAF::ISP::PDC& record) override;                                  // 27
  void PDCSetConfigFP(const PDAF::ISP::PDC& record) override;                            // 28
  bool IsFPCEnabled() override;                                                          // 29
  bool IsDPCEnabled() override;                                                          // 30
  void PDPBypass(bool bypass) override;                                                  // 31
  bool IsPDPBypass() override;                                                           // 32
  void PDPSet(const PDAF::Sensor& sensor, const PDAF::ISP::PDP::Input& input) override;  // 33
  void PDPSetParams(const PDAF::ISP::PDP& record, int dx, int dy) override;              // 34
  void PDPSetBlackLevel(int16_t level) override;                                         // 35
  void DynamicDPCOutputConfig(bool enable, uint32_t address) override;                   // 36
  void FHSBypass(bool bypass) override;                                                  // 37
  void FHSConfig(uint16_t a, uint16_t b) override;                                       // 38
  void MergeConfig(bool enable, uint32_t w1, uint32_t h1, uint32_t w2, uint32_t h2,
                   bool) override;                               // 39
  virtual CISPGOCDrvQ8* BLCDrvGet() { return blc_; }             // 40
  virtual void SetSrcSize(uint32_t width, uint32_t height);      // 41
  virtual void SetCropSrcSize(uint32_t width, uint32_t height);  // 42
  virtual void CropConfig(bool enable, uint32_t x, uint32_t y, uint32_t width,
                          uint32_t height);  // 43

  uint32_t Instance() const { return instance_; }
  CISPPDPDrvQ8* PDPDrv() { return pdp_; }

 private:
  uint32_t Table(uint32_t instance0) const;
  bool HasTables() const { return base_ == kBase0 || base_ == kBase1; }
  void WriteDPCChannel(const sRawProcDPCQ4Settings& settings, unsigned channel);

  ShadowRegisters regs_;
  [[maybe_unused]] uint32_t section_;
  uint32_t instance_;
  uint32_t base_;
  CISPPDPDrvQ8* pdp_ = nullptr;
  CISPGOCDrvQ8* blc_ = nullptr;
};
