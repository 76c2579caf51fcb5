// The colour-processing block's histograms, thumbnails and look-up tables: the HITH unit (local
// and global histograms, thumbnails), the RGB and back-end histograms, and the table accessors.
#include "base/bits.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPCLRProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"
#include "q6isp/IspEngine/driver/Q8/clr_proc_registers.h"

using namespace clr_reg;

namespace {

constexpr uint32_t kThumbnailControl = 0x681C0;  // + 4 n
constexpr uint32_t kThumbnailStart = 0x681D8, kThumbnailCell = 0x681E0, kThumbnailStep = 0x681E4,
                   kThumbnailNorm = 0x681E8;
constexpr uint32_t kLocalHistControl = 0x681EC, kLocalHistStart = 0x681F0,
                   kLocalHistBlock = 0x681F8, kLocalHistBlock2 = 0x681FC,
                   kLocalHistOffset = 0x68200, kLocalHistScale = 0x68204;
constexpr uint32_t kGlobalHistControl = 0x68208, kGlobalHistA = 0x6820C, kGlobalHistB = 0x6821C,
                   kGlobalHistStart = 0x6822C;
constexpr uint32_t kHistOffset = 0x683E0, kHistScale = 0x683F0, kHistStart = 0x68400;
constexpr uint32_t kBHistStart = 0x6C240;

constexpr base::Field kX13{.shift = 0, .width = 13}, kY13{.shift = 16, .width = 13};
constexpr base::Field kGen{.shift = 16, .width = 2}, kInput{.shift = 8, .width = 3};
constexpr base::Field kLocalHistShift{.shift = 16, .width = 3};
constexpr base::Field kValue17{.shift = 0, .width = 17};

}  // namespace

void CISPCLRProcDrvQ8::CornersSet(uint32_t start, uint16_t x0, uint16_t y0, uint16_t x1,
                                  uint16_t y1) {
  ShadowRegisters regs = Registers();
  regs.Write(start, kY13.with(kX13.with(regs.Read(start), x0), y0));
  regs.Write(start + 4, kY13.with(kX13.with(regs.Read(start + 4), x1), y1));
}

void CISPCLRProcDrvQ8::AlignedCornersSet(uint32_t start, uint16_t x0, uint16_t y0, uint16_t x1,
                                         uint16_t y1) {
  constexpr uint32_t kMultipleOf4 = 0x1FFC;
  ShadowRegisters regs = Registers();
  const auto corner = [](uint32_t word, uint32_t x, uint32_t y) {
    return (word & ~(kX13.mask() | kY13.mask())) | (x & kMultipleOf4) | (y & kMultipleOf4) << 16;
  };
  regs.Write(start, corner(regs.Read(start), x0 + 3u, y0 + 3u));
  regs.Write(start + 4, corner(regs.Read(start + 4), x1, y1));
}

void CISPCLRProcDrvQ8::CornersGet(uint32_t start, sBTRect* r) const {
  ShadowRegisters regs = Registers();
  const uint32_t first = regs.Read(start), last = regs.Read(start + 4);
  const auto x = static_cast<uint32_t>(kX13.in(first)), y = static_cast<uint32_t>(kY13.in(first));
  r->x = static_cast<int32_t>(x);
  r->y = static_cast<int32_t>(y);
  r->width = static_cast<uint32_t>(kX13.in(last)) - x;
  r->height = static_cast<uint32_t>(kY13.in(last)) - y;
}

void CISPCLRProcDrvQ8::ThumbnailRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  CornersSet(kThumbnailStart, x0, y0, x1, y1);
}
void CISPCLRProcDrvQ8::ThumbnailRegionGet(sBTRect* r) { CornersGet(kThumbnailStart, r); }
void CISPCLRProcDrvQ8::LocalHistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  CornersSet(kLocalHistStart, x0, y0, x1, y1);
}
void CISPCLRProcDrvQ8::LocalHistRegionGet(sBTRect* r) { CornersGet(kLocalHistStart, r); }
void CISPCLRProcDrvQ8::GlobalHistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  CornersSet(kGlobalHistStart, x0, y0, x1, y1);
}
void CISPCLRProcDrvQ8::GlobalHistRegionGet(sBTRect* r) { CornersGet(kGlobalHistStart, r); }
void CISPCLRProcDrvQ8::HistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  AlignedCornersSet(kHistStart, x0, y0, x1, y1);
}
void CISPCLRProcDrvQ8::HistRegionGet(sBTRect* r) { CornersGet(kHistStart, r); }
void CISPCLRProcDrvQ8::BHistRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  AlignedCornersSet(kBHistStart, x0, y0, x1, y1);
}
void CISPCLRProcDrvQ8::BHistRegionGet(sBTRect* r) { CornersGet(kBHistStart, r); }

// Thumbnail n's control word; the index is the caller's.
void CISPCLRProcDrvQ8::ThumbnailEnable(uint16_t n, bool on) {
  Registers().SetBit(kThumbnailControl + 4u * n, 0, on);
}

void CISPCLRProcDrvQ8::ThumbnailConfig(uint16_t n, eCLRProcHITHThumbnailGenSel gen,
                                       eCLRProcHITHThumbnailInputSel in) {
  ShadowRegisters regs = Registers();
  const uint32_t offset = kThumbnailControl + 4u * n;
  regs.Write(offset, kInput.with(kGen.with(regs.Read(offset), gen), in));
}

// Odd factors are taken one lower; the cell is half the step plus one; the norm is the
// reciprocal of the cell area.
void CISPCLRProcDrvQ8::ThumbnailDownsampleFactorSet(uint16_t fx, uint16_t fy) {
  const uint32_t ex = fx & 0xFFFEu, ey = fy & 0xFFFEu;
  const auto even = [](uint32_t x, uint32_t y) { return (x & 0x1FFE) | ((y << 16) & 0x1FFE'0000); };
  ShadowRegisters regs = Registers();
  regs.Write(kThumbnailStep, even(ex, ey));
  regs.Write(kThumbnailCell, even(ex / 2 + 1, ey / 2 + 1));
  regs.Write(kThumbnailNorm, Reciprocal(ex * ey));
}

void CISPCLRProcDrvQ8::LocalHistogramEnable(bool on) {
  Registers().SetBit(kLocalHistControl, 0, on);
}

void CISPCLRProcDrvQ8::LocalHistogramConfig(eCLRProcHITHLocalHistInputSel sel) {
  Registers().SetField(kLocalHistControl, kInput, sel);
}

void CISPCLRProcDrvQ8::LocalHistogramShiftSet(uint8_t shift) {
  Registers().SetField(kLocalHistControl, kLocalHistShift, shift);
}

void CISPCLRProcDrvQ8::LocalHistogramBlockSizeSet(uint16_t w, uint16_t h) {
  ShadowRegisters regs = Registers();
  regs.Write(kLocalHistBlock, kY13.with(kX13.with(regs.Read(kLocalHistBlock), w), h));
  regs.Write(kLocalHistBlock2, static_cast<uint32_t>(kX13.of(w) | kY13.of(h)));
}

void CISPCLRProcDrvQ8::LocalHistogramBlockSizeSet(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  ShadowRegisters regs = Registers();
  regs.Write(kLocalHistBlock, kY13.with(kX13.with(regs.Read(kLocalHistBlock), a), b));
  regs.Write(kLocalHistBlock2, static_cast<uint32_t>(kX13.of(c) | kY13.of(d)));
}

void CISPCLRProcDrvQ8::LocalHistogramOffsetScaleSet(uint16_t offset, uint16_t scale) {
  ShadowRegisters regs = Registers();
  regs.Merge(kLocalHistOffset, 0xFFFF, offset);
  regs.SetField(kLocalHistScale, kValue17, scale);
}

void CISPCLRProcDrvQ8::LocalHistogramOffsetScaleGet(uint16_t* offset, uint16_t* scale) {
  ShadowRegisters regs = Registers();
  *offset = static_cast<uint16_t>(regs.Read(kLocalHistOffset));
  *scale = static_cast<uint16_t>(regs.Read(kLocalHistScale));
}

void CISPCLRProcDrvQ8::GlobalHistogramEnable(bool on) {
  Registers().SetBit(kGlobalHistControl, 0, on);
}

void CISPCLRProcDrvQ8::GlobalHistogramOffsetScaleSet(const uint16_t a[4], const uint16_t b[4]) {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < 4; ++i) regs.Write(kGlobalHistA + 4 * i, a[i]);
  for (unsigned i = 0; i < 4; ++i) regs.Write(kGlobalHistB + 4 * i, b[i]);
}

void CISPCLRProcDrvQ8::HistScaleOffsetSet(const uint32_t scale[3], const int offset[3]) {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < 3; ++i) {
    regs.SetField(kHistOffset + 4 * i, kValue17, static_cast<uint32_t>(offset[i]));
  }
  for (unsigned i = 0; i < 3; ++i) regs.SetField(kHistScale + 4 * i, kValue17, scale[i]);
}

void CISPCLRProcDrvQ8::HistScaleOffsetGet(uint32_t scale[3], int offset[3]) {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < 3; ++i) {
    offset[i] = static_cast<int>(kValue17.signed_in(regs.Read(kHistOffset + 4 * i)));
    scale[i] = static_cast<uint32_t>(kValue17.in(regs.Read(kHistScale + 4 * i)));
  }
}

// Table accessors. The shadow's table access starts at entry 0 and does not read the first-entry
// argument that is handed on.
void CISPCLRProcDrvQ8::TableAccess(uint32_t table, uint16_t* data, uint16_t first, uint16_t count,
                                   uint32_t component, bool write) {
  shadow_->AccessTable(table, data, count, first, component, write ? 1 : 0);
}

void CISPCLRProcDrvQ8::TableRead(uint32_t table, uint32_t* data, uint16_t first, uint16_t count) {
  shadow_->AccessTable(table, data, count, first, 0, 0);
}

void CISPCLRProcDrvQ8::GammaMemAccess(uint16_t* data, uint16_t first, uint16_t component,
                                      uint16_t count, bool write) {
  TableAccess(kTableGamma, data, first, count, component, write);
}
void CISPCLRProcDrvQ8::HistMemAccess(uint32_t* data, uint16_t first, uint16_t count) {
  TableRead(kTableRGBHist, data, first, count);
}
void CISPCLRProcDrvQ8::CompGainMemAccess(uint16_t* data, uint16_t first, uint16_t count,
                                         bool write) {
  TableAccess(kTableCompGain, data, first, count, 0, write);
}
void CISPCLRProcDrvQ8::WMixMemAccess(uint16_t* data, uint16_t first, uint16_t count, bool write) {
  TableAccess(kTableWMix, data, first, count, 0, write);
}
void CISPCLRProcDrvQ8::CLutMemAccess(uint16_t* data, uint16_t first, uint16_t count,
                                     eClrProcCLUT_CLUTMemConfig_Component c, bool write) {
  TableAccess(kTableCLUT, data, first, count, c, write);
}
void CISPCLRProcDrvQ8::CLutPreGammaAccess(uint16_t* data, uint16_t first, uint16_t count,
                                          eClrProcCLUT_PreGammaMemConfig_Component c, bool write) {
  TableAccess(kTableCLUTPreGamma, data, first, count, c, write);
}
void CISPCLRProcDrvQ8::SBMWMixMemAccess(uint16_t* data, uint16_t first, uint16_t count,
                                        bool write) {
  TableAccess(kTableSBMWMix, data, first, count, 0, write);
}
void CISPCLRProcDrvQ8::BHistMemAccess(uint32_t* data, uint16_t first, uint16_t count) {
  TableRead(kTableBHist, data, first, count);
}
