// The colour-processing block's local tone mapping and the HPP stage that follows its grid.
#include "base/bits.h"
#include "q6isp/IspEngine/driver/Q8/CISPCLRProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"
#include "q6isp/IspEngine/driver/Q8/clr_proc_registers.h"

using namespace clr_reg;

namespace {

constexpr uint32_t kLTMRegionStart = 0x68040, kLTMRegionEnd = 0x68044;
constexpr uint32_t kLTMCoeffAvgY = 0x68048, kLTMCoeffMaxY = 0x68058;
constexpr uint32_t kLTMGridSize = 0x680A0;
constexpr uint32_t kLTMLinFilter = 0x680D4;
constexpr uint32_t kLTMCompGainA = 0x68100, kLTMCompGainB = 0x68104;
constexpr uint32_t kLTMMidLuminance = 0x68110, kLTMMidReciprocal = 0x68114,
                   kLTMUpperReciprocal = 0x68118;
constexpr uint32_t kHPPStepX = 0x6C058, kHPPStepY = 0x6C05C, kHPPGridSize = 0x6C060,
                   kHPPOffsetX = 0x6C064, kHPPOffsetY = 0x6C068, kHPPRegionStart = 0x6C06C,
                   kHPPRegionEnd = 0x6C070, kHPPTablePort = 0x6C074;

constexpr base::Field kLTMX{.shift = 0, .width = 12}, kLTMY{.shift = 16, .width = 13};
constexpr base::Field kGridOffset{.shift = 0, .width = 26};
constexpr base::Field kGridX{.shift = 0, .width = 6}, kGridY{.shift = 16, .width = 7};

uint32_t Pair13(uint32_t a, uint32_t b) { return (a & 0x1FFF) | (b & 0x1FFF) << 16; }

uint32_t HalfRounded(uint32_t v) { return static_cast<uint32_t>((uint64_t{v} + 1) >> 1); }

/// A positive 26-bit grid offset, less 0x10000 modulo 2^26.
uint32_t HalfGridOffset(uint32_t word) {
  const uint32_t v = word & kGridOffset.mask();
  return kGridOffset.signed_in(word) > 0 ? (v + 0x3FF'0000) & kGridOffset.mask() : v;
}

}  // namespace

void CISPCLRProcDrvQ8::LTMRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  ShadowRegisters regs = Registers();
  regs.Write(kLTMRegionStart, kLTMY.with(kLTMX.with(regs.Read(kLTMRegionStart), x0), y0));
  regs.Write(kLTMRegionEnd, kLTMY.with(kLTMX.with(regs.Read(kLTMRegionEnd), x1), y1));
}

void CISPCLRProcDrvQ8::LTMRegionGet(sBTRect* r) {
  ShadowRegisters regs = Registers();
  const uint32_t start = regs.Read(kLTMRegionStart), end = regs.Read(kLTMRegionEnd);
  const auto x0 = static_cast<uint32_t>(kLTMX.in(start)),
             y0 = static_cast<uint32_t>(kLTMY.in(start));
  r->x = static_cast<int32_t>(x0);
  r->y = static_cast<int32_t>(y0);
  r->width = static_cast<uint32_t>(kLTMX.in(end)) - x0;
  r->height = static_cast<uint32_t>(kLTMY.in(end)) - y0;
}

void CISPCLRProcDrvQ8::LTMGridConfig(int ox, int oy, uint16_t sx, uint16_t sy) {
  ShadowRegisters regs = Registers();
  regs.SetField(kLTMGridOffsetX, kGridOffset, static_cast<uint32_t>(ox));
  regs.SetField(kLTMGridOffsetY, kGridOffset, static_cast<uint32_t>(oy));
  regs.Write(kLTMGridStepX, Reciprocal(sx));
  regs.Write(kLTMGridStepY, Reciprocal(sy));
}

void CISPCLRProcDrvQ8::LTMGridSizeSet(uint16_t nx, uint16_t ny) {
  ShadowRegisters regs = Registers();
  regs.Write(kLTMGridSize, kGridY.with(kGridX.with(regs.Read(kLTMGridSize), nx), ny));
}

void CISPCLRProcDrvQ8::LTMCompGainConfig(uint16_t a, uint16_t b) {
  ShadowRegisters regs = Registers();
  regs.Write(kLTMCompGainA, Reciprocal(a));
  regs.Write(kLTMCompGainB, Reciprocal(b));
}

void CISPCLRProcDrvQ8::LTMCCMMidLuminance(uint16_t m) {
  ShadowRegisters regs = Registers();
  regs.Merge(kLTMMidLuminance, 0xFFFF, m);
  regs.Write(kLTMMidReciprocal, Reciprocal(m));
  regs.Write(kLTMUpperReciprocal, m != 0xFFFF ? Reciprocal(0xFFFFu - m) : 0);
}

void CISPCLRProcDrvQ8::LTMLinFiltCoeffSet(const short c[3]) {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < 3; ++i) regs.Write(kLTMLinFilter + 4 * i, static_cast<uint16_t>(c[i]));
}

void CISPCLRProcDrvQ8::LTMCoeffAvgYSet(const short c[3]) {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < 3; ++i) regs.Write(kLTMCoeffAvgY + 4 * i, static_cast<uint16_t>(c[i]));
}

void CISPCLRProcDrvQ8::LTMCoeffAvgYGet(short c[3]) {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < 3; ++i) c[i] = static_cast<short>(regs.Read(kLTMCoeffAvgY + 4 * i));
}

void CISPCLRProcDrvQ8::LTMCoeffMaxYSet(const uint16_t c[3]) {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < 3; ++i) regs.Write(kLTMCoeffMaxY + 4 * i, c[i]);
}

void CISPCLRProcDrvQ8::LTMCoeffMaxYGet(uint16_t c[3]) {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < 3; ++i) c[i] = static_cast<uint16_t>(regs.Read(kLTMCoeffMaxY + 4 * i));
}

// HPP follows the tone mapping's grid: its control takes the LTM's mix bits, its steps are half
// the LTM grid reciprocals and its offsets the LTM grid offsets less half a cell.
void CISPCLRProcDrvQ8::HPPConfig(uint8_t nx, uint8_t ny, sBTRegion* r, bool e) {
  ShadowRegisters regs = Registers();
  const uint32_t ltm = regs.Read(kLTMControl);
  const auto ltmBit = [ltm](unsigned bit) { return ltm >> bit & 1; };
  const uint32_t control = (regs.Read(kHPPControl) & ~0x1FF6u) | 0xC0 | (e ? 1u : 0u) << 4 |
                           ltmBit(kLTMwMixLUT) << 1 | ltmBit(kLTMSelMix) << 2 |
                           ltmBit(kLTMBit10) << 8;
  regs.Write(kHPPControl, control);
  regs.Write(kHPPStepX, HalfRounded(regs.Read(kLTMGridStepX)));
  regs.Write(kHPPStepY, HalfRounded(regs.Read(kLTMGridStepY)));
  regs.Write(kHPPGridSize, (nx & 127u) | (ny & 127u) << 16);
  regs.Write(kHPPOffsetX, HalfGridOffset(regs.Read(kLTMGridOffsetX)));
  regs.Write(kHPPOffsetY, HalfGridOffset(regs.Read(kLTMGridOffsetY)));
  regs.Write(kHPPRegionStart, Pair13(r->first, r->second));
  regs.Write(kHPPRegionEnd, Pair13(r->third, r->fourth));
  regs.Write(kHPPTablePort, 0);
}
