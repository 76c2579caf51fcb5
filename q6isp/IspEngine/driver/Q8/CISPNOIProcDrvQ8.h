// The noise and colour processing block of the back end: source size, four colour-space
// converters, two gamma tables, the spatial noise filter with its luma and chroma tables, the
// chroma noise filter and the temporal noise filter. One class over several files: the
// configuration setters (CISPNOIProcDrvQ8.cpp), the spatial filter's per-frame tables
// (noi_proc_spatial.cpp) and the temporal filter (noi_proc_temporal.cpp). The order of the
// virtual operations is the contract.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/IspEngine/driver/CISPNOIProcDrv.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"
#include "q6isp/wire/geometry.h"

/// The block's component selector; 0, 2, 5 and 7 have a colour-space converter, 1 and 6 gamma.
using eCNoiClrProcComponent = uint32_t;
using eNoiProcMLUTMode = uint32_t;

// The frame size handed to IOConfig, which uses it as the end corner of the temporal filter's
// region. Only 13 bits of each value reach the register, so both must stay below 8192.
struct sNOIProcIOConfig {
  uint16_t width;
  uint16_t height;
};

/// The spatial noise filter's settings, in the order the driver reads them.
struct sNFConfiguration {
  uint8_t flag2;    ///< Control bit 2.
  uint8_t flag8;    ///< Control bit 8.
  uint32_t word16;  ///< Bit 0 to control bit 16.
  // This flag and the next go to control bits 17 and 18 without a mask, so they must be 0 or 1.
  uint8_t flag17;
  uint8_t flag18;
  uint32_t level[3];  ///< 17 bits each.
  // Written at full width, one register for each entry, next to the level registers.
  uint16_t limit[3];
  int16_t parameter;  ///< 15 bits.
};

/// The chroma noise filter's settings, in the order the driver reads them.
struct sCNFConfiguration {
  // Control bits 5, 6 and 7, or-ed in without a mask, so each must be 0 or 1. EnableCNF writes the
  // same three bits.
  uint8_t c[3];
  // Only bit 0 of each counts; they go to control bits 14 and 15.
  uint32_t e[2];
  // Packed into one word in reverse, f[3] lowest. f[2] keeps two bits and the others one.
  uint32_t f[4];
  // g[2] and g[3] are cut to two bits. g[0] is not masked and starts four bits below g[3], so it
  // must stay below 16 to keep out of that field.
  uint8_t g[4];
  uint8_t byteParams[2];
  uint32_t wideParams[2];  ///< 17 bits each.
  // All 16 bits are used, so the default of 0xFFFF is the largest value these can hold.
  uint16_t halfParams[2];
  // One bit each, placed from bit 7 down to bit 4 of a word whose two lowest bits come from h4.
  uint32_t h[4];
  uint8_t h4;
  // Two groups of four, for two registers: 0, 1, 4, 5 and 2, 3, 6, 7. The first four elements are
  // the wider fields, and the last four keep two bits each.
  uint8_t k[8];
  uint8_t nibbleParams[2];  ///< 4 bits each.
  uint16_t word;
  // Each byte gets a register of its own, at consecutive addresses.
  uint8_t tailParams[3];
};

// Most setters shown with the configuration code write to regs_ at once and keep no copy, so the
// getters decode the registers again. The spatial filter's tables and thresholds are the
// exception: they stay in members until NFApply, and changing a member alone has no effect on the
// registers.
class CISPNOIProcDrvQ8 : public CISPNOIProcDrv {
 public:
  // Leaves the block fully reset, so no separate Reset call is needed after construction. The
  // shadow must not be null.
  CISPNOIProcDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow);

  using ChromaTable = uint16_t[17][17];

  // Restores registers, but leaves the luma and chroma tables and the thresholds in the members as
  // they were, so a later NFApply writes the old values again. The result is always 0.
  int Reset() override;                                                                       // 6
  void DMAInfo() const override {}                                                            // 7
  void HostMetaDataDMAConfigInfoSet(unsigned long, sCIspMetaDataShared*) override {}          // 8
  virtual int Standby(bool) { return 0; }                                                     // 9
  virtual void IOConfig(const sNOIProcIOConfig* config);                                      // 10
  virtual void SetSrcSize(uint32_t width, uint32_t height);                                   // 11
  virtual void CSCBypass(eCNoiClrProcComponent component, bool bypass);                       // 12
  // Both arrays need three entries, each a signed 17-bit value.
  virtual void CSCOffsetSet(eCNoiClrProcComponent component, const int* in, const int* out);  // 13
  // For a component without a converter the arrays are left untouched, so a caller must initialise
  // them or check the component first. The other converter getters behave the same.
  virtual void CSCOffsetGet(eCNoiClrProcComponent component, int* in, int* out);              // 14
  // Expects nine coefficients.
  virtual void CSCCoefficientsSet(eCNoiClrProcComponent component, const int16_t* c);         // 15
  virtual void CSCCoefficientsGet(eCNoiClrProcComponent component, int16_t* c);               // 16
  // Three entries each; low values may be negative, high values are limited to 16 bits.
  virtual void CSCClipSet(eCNoiClrProcComponent component, const int* low,
                          const uint32_t* high);                                       // 17
  virtual void CSCClipGet(eCNoiClrProcComponent component, int* low, uint32_t* high);  // 18
  virtual void CSCClipCountGet(eCNoiClrProcComponent component, uint32_t* low,
                               uint32_t* high);                            // 19
  virtual void GammaBypass(eCNoiClrProcComponent component, bool bypass);  // 20
  // The value of a is ignored. The set is passed on as the last argument of the table access, and
  // components other than 1 and 6 leave data unread and unwritten.
  virtual void GammaMemAccess(eCNoiClrProcComponent component, uint16_t* data, uint16_t a,
                              uint16_t set, uint16_t count, bool write);          // 21
  virtual void CTFBypass(bool bypass);                                            // 22
  virtual void NFBypass(bool bypass);                                             // 23
  // x1 and y1 are exclusive: CTFRegionGet reports x1 - x0 as the width, with no 1 added.
  virtual void CTFRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1);  // 24
  virtual void CTFRegionGet(q6isp::wire::sBTRect* region);                        // 25
  virtual void NFRegionSet(uint16_t, uint16_t, uint16_t, uint16_t) {}             // 26
  // Does nothing, so the caller's rectangle keeps its earlier contents.
  virtual void NFRegionGet(q6isp::wire::sBTRect*) {}                              // 27
  virtual void ConfigNF(const sNFConfiguration* config);                          // 28
  virtual void ConfigSH(const void*) {}                                           // 29
  virtual void NFDotDetectLUTAccess(uint16_t*, bool) {}                           // 30
  // The buffer must hold 33 entries in either direction. Three bits are meant for the mode.
  virtual void NFstdYLUTAccess(uint16_t* data, uint16_t mode, bool write);        // 31
  // An array parameter is really a pointer to its first row, so a read fills the caller's own
  // table.
  virtual void NFCbLUTAccess(ChromaTable data, bool write);                       // 32
  virtual void NFCrLUTAccess(ChromaTable data, bool write);                       // 33
  // This four-argument overload does nothing; the three-argument one below reaches the registers.
  // An extra pointer in a call picks this one and still compiles.
  virtual void NFYCoeffAccess(uint8_t*, uint8_t*, bool*, bool) {}                 // 34
  // Both arrays need 25 entries. With write false they are filled from the registers.
  virtual void NFYCoeffAccess(uint8_t* coeff, bool* sign, bool write);            // 35
  virtual void NFLinCoeffAccess(int16_t*, bool) {}                                // 36
  virtual void NFPhiParamSet(uint16_t, uint16_t) {}                               // 37
  virtual void NFwLUTAccess(uint16_t*, bool) {}                                   // 38
  virtual void NFCoringThresLUTAccess(uint16_t*, bool) {}                         // 39
  virtual void NFGainLUTAccess(uint16_t*, bool) {}                                // 40
  virtual void NFYSharpLUTAccess(uint16_t*, bool) {}                              // 41
  virtual void NFModulationLUTAccess(uint16_t*, bool) {}                          // 42
  virtual void ConfigCNF(const sCNFConfiguration* config);                        // 43
  // Reads five coefficients and keeps 11 bits of each.
  virtual void CNFFiltCoeffSet(const uint16_t* coefficients);                     // 44
  virtual void CNFHorzFiltCoeffSet(uint16_t coefficient);                         // 45
  // The buffer must hold 65 entries, and the mode is set even when write is false.
  virtual void NFVertFiltLUTAccess(uint16_t* data, uint8_t mode, bool write);     // 46
  virtual void NFBlockInit();                                                     // 47
  // Sends the stored tables and thresholds to the registers. It changes no settings made by
  // ConfigNF or ConfigCNF, so those are needed only when the settings change.
  virtual void NFApply();                                                         // 48
  virtual void Reserved49() {}                                                    // 49
  virtual void NFProcess(uint32_t sensorId, bool b1, uint8_t lumaGain, uint8_t thresholdGain,
                         uint16_t p1, uint16_t, uint16_t p2, uint16_t p3, bool b2, bool b3,
                         uint16_t p0, uint16_t p4, uint32_t gainRatio, bool tuningVariant,
                         const q6isp::wire::sBTRGGB16* gains, const int16_t* csc);  // 50
  // Takes effect until the next ConfigCNF, which sets the same bits from its own c values.
  virtual void EnableCNF(bool enable);                                              // 51
  virtual bool IsCTFBypass();                                                       // 52
  virtual void CTFConfig(uint16_t, uint16_t a, bool b, bool, eNoiProcMLUTMode);     // 53
  virtual void CTFConfig(uint16_t, uint16_t a, bool b, bool, eNoiProcMLUTMode, uint32_t c,
                         uint32_t d, uint32_t e, uint32_t f);                               // 54
  virtual void CTFMotionMemAccess(uint16_t* data, uint16_t a, uint16_t count, bool write);  // 55
  virtual void CTFMotionMemAccess(uint16_t* data, uint16_t a, uint16_t count, uint16_t& low,
                                  uint16_t& high, bool write);  // 56
  virtual void CTFProcess(uint8_t modelIndex, uint16_t, uint16_t, uint64_t, uint64_t, bool reduced,
                          bool, uint16_t p1, uint16_t p2, uint32_t gain, uint16_t p3, bool f1,
                          bool f2, uint16_t p0, uint16_t p4, uint32_t noiseScale, bool, bool dual,
                          float* levelsOut, float* weightOut, float gainDivisor,
                          uint16_t scale);                                   // 57
  virtual void CTFStatProcess(uint16_t);                                     // 58
  virtual void CTFdTotCoeffSet(const uint8_t* coefficients);                 // 59
  virtual void CTFChromaCoeffInOutSet(const int8_t* in, const int8_t* out);  // 60
  virtual void CTFDataFormatConfig(uint8_t depth, uint8_t format, bool shift, bool g18, bool g19,
                                   bool);  // 61

  /// The temporal filter's statistics results s0-s5.
  const std::array<uint16_t, 6>& CTFStats() const { return ctfStats_; }

 private:
  // Spatial filter steps (noi_proc_spatial.cpp).
  void ResampleLuma(const float* luma, uint32_t* samples);
  void StoreChroma(const float* cb, const float* cr, uint32_t t1, uint8_t thresholdGain);
  void StoreThresholds(const uint32_t* t, uint64_t k, uint8_t thresholdGain);
  // Temporal filter steps (noi_proc_temporal.cpp).
  void WriteNoiseTables(const uint32_t* n, const uint16_t* m);
  void WriteTotalWeights(float x, bool reduced, bool dual, float* levelsOut, float* weightOut);

  ShadowRegisters regs_;
  [[maybe_unused]] uint32_t section_;
  std::array<uint16_t, 33> dotDetect_{};
  // The size must match the 33 entries that NFstdYLUTAccess transfers, since only a bare pointer
  // is passed.
  std::array<uint16_t, 33> lumaStd_{};
  // Must stay one contiguous 17 by 17 block, because the access methods transfer it as 289 entries
  // in a row.
  uint16_t chromaCb_[17][17] = {};
  uint16_t chromaCr_[17][17] = {};
  // t0_ has a register to itself; t1_ with t2_ and t3_ with t4_ share one per pair.
  uint8_t t0_ = 0, t1_ = 0, t2_ = 0, t3_ = 0, t4_ = 0;
  std::array<uint16_t, 6> ctfStats_{};
};
