// The fusion block that merges the long and the short exposure of an HDR frame: the single-scale
// (Fuse) and multi-scale (MsFuse) units with their weights, offsets, colour conversions, radial
// gains, inverse-noise tables and parameter words, and the SBS unit. `FuseProcInit` loads the
// defaults once and `FuseProcProcess` sets each HDR frame's gains and noise tables. The order of
// the virtual operations is the contract.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/driver/CISPFuseProcDrv.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"

namespace q6isp {
// Declares a driver that reaches its registers through one `ShadowRegisters` member. Most setters
// take plain integers or small structs that wrap an already packed word, while the byte-array
// structs are packed by the setter that receives them. `FuseProcInit` and `FuseProcProcess` are
// built on these setters and share one `sFuseProcParam`, which must hold the same flags for both.
// Frame metadata is passed by pointer only, so a forward declaration is enough here.
struct sMetaData;
}

/// A positive value as (1 + m / 128) x 2^e: m in bits 0-6, e (6-bit two's complement) in bits
/// 7-12; 0 is 0x1000.
struct sFuseProcInvStd {
  uint32_t word;
};
/// Mantissa in bits 0-15, exponent field in bits 16-19.
struct sFuseProcParamPD {
  uint32_t word;
};
// The defaults use the layout of `sFuseProcParamPD`, and the setters store the low 20 bits.
struct sFuseProcParamNCC {
  uint32_t word;
};
struct sFuseProcParamNCCMod {
  // The setters store bits 0-28 and drop the top three.
  uint32_t word;
};
struct sFuseProcMSFuseConfig {
  // One byte per control field, in ascending bit order. Entries 5-9 are two-bit values; the others
  // are single bits.
  uint8_t c[12];
};
struct sFuseProcMSFuseNCCConfig {
  // Entry 0 is a single bit, entries 1-5 are two-bit values.
  uint8_t u[6];
};
struct sFuseProcFuseConfig {
  // One byte per control field, in ascending bit order; entry 5 is the only two-bit value.
  uint8_t f[8];
};
struct sFuseProcFuseNCCConfig {
  // Entry 0 keeps one bit, entry 1 two bits.
  uint8_t k[2];
};
struct sFuseProcParam {
  // Nonzero selects 32 instead of 0 as the second minimum-denominator weight. It is read for each
  // frame, so a change needs no new `FuseProcInit`.
  uint8_t minDenBoost;
  // Goes to bit 2 of both control words, unmasked, so it must be 0 or 1.
  uint8_t modeFlag;
  // Selects the lower threshold set and is also a control bit; it must be 0 or 1.
  uint8_t strong;
  // Selects the noise levels with uneven spacing in place of steps of 32, and is also a control
  // bit that tells the units so.
  uint8_t logLevels;
};

class CISPFuseProcDrvQ8 : public CISPFuseProcDrv {
 public:
  CISPFuseProcDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow);

  // Writes nothing and reports 0; register contents survive it.
  int Reset() override { return 0; }                                                        // 6
  void DMAInfo() const override {}                                                          // 7
  virtual void SetSrcSize(uint32_t width, uint16_t height);                                 // 8
  virtual void FuseProcConfig(uint32_t value);                                              // 9
  virtual void MsFuseBypass(bool bypass);                                                   // 10
  virtual void MsFuseConfig(const sFuseProcMSFuseConfig* config);                           // 11
  virtual void MsFuseNCCConfig(const sFuseProcMSFuseNCCConfig* config);                     // 12
  virtual void MsFuseScaleNumSet(uint8_t count);                                            // 13
  virtual void MsFuseLongGainSet(uint16_t a, uint16_t b);                                   // 14
  // Both arrays need five entries, one per scale. The same holds for the other multi-scale setters
  // that take pointers, except the colour conversions (three offsets, nine coefficients), the
  // radial table (257) and the two configuration structs.
  virtual void MsFuseWeightsSet(const uint16_t* a, const uint16_t* b);                      // 15
  virtual void MsFuseMinDenWeightSet(uint16_t a, uint16_t b);                               // 16
  virtual void MsFuseCSC1Set(const uint32_t* offsets, const uint16_t* matrix);              // 17
  virtual void MsFuseCSC2Set(const uint32_t* offsets, const uint16_t* matrix);              // 18
  virtual void MsFuseInvStdScaleMaxSet(const sFuseProcInvStd* scale, sFuseProcInvStd max);  // 19
  virtual void MsFuseParamPDSet(const sFuseProcParamPD* a, const sFuseProcParamPD* b);      // 20
  virtual void MsFuseParamNCCSet(const sFuseProcParamNCC* p,
                                 const sFuseProcParamNCCMod* m);  // 21
  virtual void MsFuseRadGainconfig(uint16_t cx, uint16_t cy, uint8_t a, uint8_t b,
                                   uint8_t shift);                                          // 22
  virtual void MsFuseRadGainMemSet(const uint16_t* gains);                                  // 23
  virtual void FuseBypass(bool bypass);                                                     // 24
  virtual void FuseConfig(const sFuseProcFuseConfig* config);                               // 25
  virtual void FuseNCCConfig(const sFuseProcFuseNCCConfig* config);                         // 26
  virtual void FuseLongGainSet(uint16_t a, uint16_t b);                                     // 27
  virtual void FuseWeightsSet(uint16_t a, uint16_t b);                                      // 28
  virtual void FuseMinDenWeightSet(uint16_t a, uint16_t b);                                 // 29
  virtual void FuseOffsetSet(uint32_t a, uint32_t b);                                       // 30
  virtual void FuseInvStdMemSet(const sFuseProcInvStd* table);                              // 31
  virtual void FuseInvStdMaxSet(sFuseProcInvStd max);                                       // 32
  virtual void FuseParamPDSet(const sFuseProcParamPD* a, const sFuseProcParamPD* b);        // 33
  virtual void FuseParamNCCSet(const sFuseProcParamNCC* p, const sFuseProcParamNCCMod* m);  // 34
  virtual void FuseRadGainconfig(uint16_t cx, uint16_t cy, uint8_t a, uint8_t b,
                                 uint8_t shift);                                          // 35
  virtual void FuseRadGainMemSet(const uint16_t* gains);                                  // 36
  virtual void SBSBypass(bool bypass);                                                    // 37
  virtual void SBSAIThreshSet(uint16_t t0, uint16_t t1, uint16_t t2);                     // 38
  virtual void SBSAICoeffSet(const uint8_t* coefficients);                                // 39
  // Reads exactly 35 words.
  virtual void SBSAINormMemSet(const uint32_t* table);                                    // 40
  virtual void FuseProcInit(const sFuseProcParam* param);                                 // 41
  virtual void FuseProcProcess(const q6isp::sMetaData* md, const sFuseProcParam* param);  // 42
  // Uses no member state. `values` and `out` must both hold `count` elements, and a count of zero
  // or less writes nothing.
  virtual void Num2RangeData(const float* values, sFuseProcInvStd* out, int count);       // 43

 private:
  // `offsets` and `matrix` are register offsets; the two pointers carry the values.
  void WriteCSC(uint32_t offsets, uint32_t matrix, const uint32_t* offset, const uint16_t* m);
  // `control` names the word that receives the shift, so one helper serves both units.
  void WriteRadial(uint32_t centre, uint32_t control, uint16_t cx, uint16_t cy, uint8_t a,
                   uint8_t b, uint8_t shift);

  // Wraps the shadow given to the constructor, which must outlive this driver.
  ShadowRegisters regs_;
  [[maybe_unused]] uint32_t section_;
};
