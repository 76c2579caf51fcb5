// The multi-scale processing block of the back end: source size, the pyramid unit, the multi-band
// noise reduction with its colour conversions, per-level kernels and gains and its inverse-noise
// tables, and the SBS and SBM units. `MsMBNRSetup` turns each frame's noise model into MBNR
// registers. The order of the virtual operations is the contract.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPDriver.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"

namespace q6isp {
struct sMetaData;
}

struct sMsProcConfig {
  uint8_t mode;  ///< Bits 0-1.
};
struct sMsProcMsPYRConfig {
  uint8_t levelMode[4];  ///< Two bits each.
};
struct sMsProcMsMBNRConfig {
  uint8_t flagsA[5];  ///< Control bits 13, 12, 11, 10, 9.
  uint8_t mode;       ///< Bits 6-8.
  uint8_t strength;   ///< Bits 14-21.
  uint8_t flagsB[5];  ///< Control bits 5, 4, 3, 2, 1.
};
struct sMsProcMsSBSConfig {
  uint8_t value;  ///< Bits 2 and up.
  uint8_t flag;   ///< Bit 1.
};
struct sMsProcMsSBMConfig {
  uint8_t value;  ///< Bits 1 and up.
};

class CISPMSProcDrvQ8 : public CISPDriver {
 public:
  CISPMSProcDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow);

  int Reset() override;                                                                // 6
  virtual void SetMsProcSrcFrame(uint32_t width, uint32_t height);                     // 7
  virtual void SetMsProcConfig(const sMsProcConfig& config);                           // 8
  virtual void SetMsProcMsPYRConfig(const sMsProcMsPYRConfig& config, bool bypass);    // 9
  virtual void MsProcMsPYRBypass(bool bypass);                                         // 10
  virtual void SetMsProcMsMBNRConfig(const sMsProcMsMBNRConfig& config, bool bypass);  // 11
  virtual void MsProcMsMBNRBypass(bool bypass);                                        // 12
  virtual void SetMsProcMsSBSConfig(const sMsProcMsSBSConfig& config, bool bypass);    // 13
  virtual void MsProcMsSBSBypass(bool bypass);                                         // 14
  virtual void SetMsProcMsSBMConfig(const sMsProcMsSBMConfig& config, bool bypass);    // 15
  virtual void MsProcMsSBMBypass(bool bypass);                                         // 16
  virtual void MsMBNRSetup(const q6isp::sMetaData* md, uint16_t level, const uint16_t* sigmaA,
                           const uint16_t* sigmaB, float scale, float gainDivisor, uint8_t mode,
                           uint16_t param0, uint16_t param1, bool, bool);  // 17
  virtual void MsMBNROptCenterSet(uint16_t x, uint16_t y);                 // 18
  virtual void MsProcMsMBNRCSC1CoeffSet(const int16_t* coefficients);      // 19
  virtual void MsProcMsMBNRCSC2CoeffSet(const int16_t* coefficients);      // 20
  virtual void MsMBNRInvStdScaleSetup(float);                              // 21

 private:
  void WriteLevelKernels(unsigned level, float t1, float t2);
  void WriteLevelGains(const q6isp::sMetaData& md, unsigned level);

  ShadowRegisters regs_;
  [[maybe_unused]] uint32_t section_;
};
