// One raw-scale path at the head of the raw processing block: defect-pixel and phase-detect pixel
// correction, the phase-detect pixel block, sensor linearisation, fixed-pattern noise removal,
// black level, the FHS unit, and the crop and merge stages that cut or join the two paths.
// Instance 0 lies at 0x3C000, instance 1 at 0x40000; both share the merge segment from 0x4000.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPDriver.h"
#include "q6isp/IspEngine/driver/Q8/CISPGOCDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPPDPDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"
#include "q6isp/IspEngine/driver/raw_proc_records.h"

class CISPRawScaleDrvQ8 : public CISPDriver {
 public:
  static constexpr uint32_t kBase0 = 0x3C000, kBase1 = 0x40000;

  CISPRawScaleDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow, uint32_t section,
                    uint32_t base);
  ~CISPRawScaleDrvQ8() override;

  int Reset() override;                                                                        // 6
  virtual int Standby(bool) { return 0; }                                                      // 7
  virtual void IOConfig(const sRawProcIOConfig* in, const sRawProcIOConfig* out);              // 8
  virtual void DPCRegionSet(uint16_t, uint16_t, uint16_t, uint16_t) {}                         // 9
  virtual void DPCRegionGet(q6isp::wire::sBTRect*) {}                                          // 10
  virtual void DPCInputStaticTableConfig(uint32_t address);                                    // 11
  virtual void DPCOutputConfig(uint32_t address);                                              // 12
  virtual void DPCDefectivePixelCountGet(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d);  // 13
  virtual void PDCBypass(bool bypass);                                                         // 14
  virtual bool IsPDCBypass();                                                                  // 15
  virtual void DPCDisable();                                                                   // 16
  virtual void DPCConfigSettings(const sRawProcDPCQ4Settings* settings);                       // 17
  virtual void DPCConfig(const sRawProcDPCQ4Config* config);                                   // 18
  virtual void SLINBypass(bool bypass);                                                        // 19
  virtual void FPNRBypass(bool bypass);                                                        // 20
  virtual void SlinEnable(bool enable);                                                        // 21
  virtual void SLinMemAccess(eColorChannel channel, uint32_t* data, uint32_t offset, uint32_t count,
                             bool write);                                               // 22
  virtual void SLinOffsetInSet(eColorChannel channel, int32_t value);                   // 23
  virtual void ZeroBiasSet(uint16_t bias);                                              // 24
  virtual void CheckProcessingStart() {}                                                // 25
  virtual void BlockInit() {}                                                           // 26
  virtual void PDCSetFP(const PDAF::ISP::PDC& record);                                  // 27
  virtual void PDCSetConfigFP(const PDAF::ISP::PDC& record);                            // 28
  virtual bool IsFPCEnabled();                                                          // 29
  virtual bool IsDPCEnabled();                                                          // 30
  virtual void PDPBypass(bool bypass);                                                  // 31
  virtual bool IsPDPBypass();                                                           // 32
  virtual void PDPSet(const PDAF::Sensor& sensor, const PDAF::ISP::PDP::Input& input);  // 33
  virtual void PDPSetParams(const PDAF::ISP::PDP& record, int dx, int dy);              // 34
  virtual void PDPSetBlackLevel(int16_t level);                                         // 35
  virtual void DynamicDPCOutputConfig(bool enable, uint32_t address);                   // 36
  virtual void FHSBypass(bool bypass);                                                  // 37
  virtual void FHSConfig(uint16_t a, uint16_t b);                                       // 38
  virtual void MergeConfig(bool enable, uint32_t w1, uint32_t h1, uint32_t w2, uint32_t h2,
                           bool);                                // 39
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
