// The vision block's statistics pipe, resizers and key-point detector.
#include "q6isp/IspEngine/driver/Q8/CISPVisionStatsDrvQ8.h"

#include <cmath>
#include <cstdio>

#include "base/arithmetic.h"
#include "hal/memory.h"

namespace {

namespace stats {
constexpr uint32_t kBase = 0x78000, kSourceSize = 0x78000, kArrangement = 0x78004, kPdp = 0x78034,
                   kPreProcessing = 0x781E0, kPreOffsets = 0x781E4, kLumaCoefficients = 0x781E8,
                   kGlobalLut = 0x7823C, kVnf = 0x7824C, kMms = 0x7840C;
constexpr uint32_t kGlobalLutTable = 0x87;
constexpr uint32_t kPipe0Res = 0x783E4, kKeyRes = 0x8012C, kDetKey = 0x80020, kHueMap = 0x8000;
}  // namespace stats

namespace res {
constexpr uint32_t kControl = 0x00, kSourceSize = 0x04, kOutputSize = 0x08, kStart = 0x0C;
}  // namespace res

namespace key {
constexpr uint32_t kControl = 0x00, kSourceSize = 0x08, kRegionStart = 0x14, kRegionSize = 0x18,
                   kThresholds = 0x1C, kOutShift = 0xEC, kOutMax = 0xF0, kLineMax = 0xF4,
                   kGridStart = 0xFC, kGridSize = 0x100, kGridCells = 0x104, kDmaEnable = 0x110C0,
                   kDmaAddress = 0x110D0;
constexpr uint32_t kSharedSourceSize = 0x80000;
constexpr uint32_t kGlobalLutTable = 0x8B;
}  // namespace key

constexpr uint32_t SourceSize(uint32_t w, uint32_t h) { return (w & 0x3FFF) | (h & 0x1FFF) << 16; }

}  // namespace

CISPVisionResDrvQ8::CISPVisionResDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow,
                                       uint32_t base)
    : CISPVisionResDrv(name, parent),
      regs_(shadow),
      section_(shadow->GetSectionIdFromOffset(base)),
      base_(base) {}

void CISPVisionResDrvQ8::Enable(bool enable) { regs_.SetBit(base_ + res::kControl, 0, !enable); }

void CISPVisionResDrvQ8::SetResMode(_eVisionResMode m1, _eVisionResMode m2) {
  regs_.Merge(base_ + res::kControl, 0x30, (m1 & 1u) << 4 | (m2 & 1u) << 5);
}

void CISPVisionResDrvQ8::SetSrcSize(uint32_t width, uint16_t height) {
  regs_.Merge(base_ + res::kSourceSize, 0x1FFF'1FFF, (width & 0x1FFF) | (height & 0x1FFFu) << 16);
}

void CISPVisionResDrvQ8::SetupRes(uint32_t x8, uint32_t y8, uint32_t stepX, uint32_t stepY,
                                  uint32_t invX, uint32_t invY, uint32_t outW, uint32_t outH) {
  regs_.Write(base_ + res::kOutputSize, (outW & 0x1FFF) | (outH & 0x1FFF) << 16);
  const uint32_t words[6] = {x8 & 0x1FFFF,    y8 & 0x1FFFF,   stepX & 0x7FFFF,
                             stepY & 0x7FFFF, invX & 0x7FFFF, invY & 0x7FFFF};
  for (unsigned i = 0; i < 6; ++i) regs_.Write(base_ + res::kStart + 4 * i, words[i]);
}

// A zero output size or a zero crop gives a step (or an inverse) of 0.
void CISPVisionResDrvQ8::SetupRes(float x, float y, float cropW, float cropH, uint32_t outW,
                                  uint32_t outH) {
  const float sx = outW != 0 ? cropW / static_cast<float>(outW) : 0.0f;
  const float sy = outH != 0 ? cropH / static_cast<float>(outH) : 0.0f;
  auto fixed = [](float v) { return base::SaturateCast<uint32_t>(std::round(v)); };
  const float invX = sx != 0.0f ? 1.0f / sx : 0.0f;
  const float invY = sy != 0.0f ? 1.0f / sy : 0.0f;
  SetupRes(fixed(x * 8.0f), fixed(y * 8.0f), fixed(sx * 65536.0f), fixed(sy * 65536.0f),
           fixed(invX * 65536.0f), fixed(invY * 65536.0f), outW, outH);
}

CISPVisionDetKeyDrvQ8::CISPVisionDetKeyDrvQ8(const char* name, CObject* parent,
                                             CIspHWRegConfigQ8* shadow, uint32_t base)
    : CISPVisionDetKeyDrv(name, parent),
      regs_(shadow),
      section_(shadow->GetSectionIdFromOffset(base)),
      base_(base) {}

void CISPVisionDetKeyDrvQ8::Enable(bool enable) { regs_.SetBit(base_ + key::kControl, 0, !enable); }

void CISPVisionDetKeyDrvQ8::BypassGlobalLut(bool bypass) {
  regs_.SetBit(base_ + key::kControl, 14, bypass);
}

void CISPVisionDetKeyDrvQ8::ParedGridEnable(bool enable) {
  regs_.SetBit(base_ + key::kControl, 16, enable);
}

void CISPVisionDetKeyDrvQ8::KeyDetectionConfig(eDetKeyDrvKeyMode mode,
                                               eDetKeyDrvKeyNonMaxSuppressMode nms, int8_t p) {
  uint32_t word = regs_.Read(base_ + key::kControl);
  if (mode <= 3) word = (word & ~0x30u) | mode << 4;
  if (nms <= 1) word = (word & ~0x40u) | nms << 6;
  word = (word & ~0xF00u) | (static_cast<uint8_t>(p) & 0xFu) << 8;
  regs_.Write(base_ + key::kControl, word);
}

void CISPVisionDetKeyDrvQ8::SetSubSample(eDetKeyDrvDecSubSampFactor factor) {
  if (factor > 3) return;
  regs_.Merge(base_ + key::kControl, 0xF << 17, factor << 17 | factor << 19);
}

// The table's start entry is not selectable on this shadow: access begins at entry 0.
void CISPVisionDetKeyDrvQ8::GlobalLutMemAccess(uint8_t* lut, uint8_t, uint8_t count, bool write) {
  regs_.AccessTable(key::kGlobalLutTable, lut, count, write);
}

void CISPVisionDetKeyDrvQ8::SrcFrameSet(uint32_t width, uint32_t height) {
  for (uint32_t offset : {base_ + key::kSourceSize, key::kSharedSourceSize})
    regs_.Merge(offset, 0x1FFF'3FFF, SourceSize(width, height));
}

void CISPVisionDetKeyDrvQ8::DetectRegionSet(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  regs_.Merge(base_ + key::kRegionStart, 0x0FFF'07FF, (x & 0x7FFu) | (y & 0xFFFu) << 16);
  regs_.Merge(base_ + key::kRegionSize, 0x03FF'01FF, (w & 0x1FFu) | (h & 0x3FFu) << 16);
}

void CISPVisionDetKeyDrvQ8::DetectThresholdSet(const uint16_t (*thresholds)[5]) {
  for (unsigned r = 0; r < 5; ++r) {
    for (unsigned c = 0; c < 5; ++c)
      regs_.Merge(base_ + key::kThresholds + 20 * c + 4 * r, 0xFFFF, thresholds[r][c]);
  }
}

void CISPVisionDetKeyDrvQ8::KeyOutShiftSet(uint8_t shift) {
  regs_.Merge(base_ + key::kOutShift, 0xF, shift);
}

void CISPVisionDetKeyDrvQ8::KeyOutMaxSet(uint32_t count) {
  regs_.Merge(base_ + key::kOutMax, 0xF'FFFF, count);
}

void CISPVisionDetKeyDrvQ8::KeyLineMaxSet(uint32_t count) {
  regs_.Merge(base_ + key::kLineMax, 0x7FF, count);
}

void CISPVisionDetKeyDrvQ8::KeyOutDMAEnable(bool enable) {
  regs_.SetBit(base_ + key::kDmaEnable, 0, enable);
}

// The key output DMA takes a device address: the buffer's bus address, below 4 GiB.
void CISPVisionDetKeyDrvQ8::KeyOutDMAConfig(void* address) {
  const auto bus = hal::BusAddressOf(address);
  const uint32_t value = bus ? static_cast<uint32_t>(bus->value()) : 0;
  regs_.Merge(base_ + key::kDmaAddress, 0xFFFF'FFC0, value);
}

void CISPVisionDetKeyDrvQ8::ParedGridRegionSet(uint16_t x, uint16_t y, uint16_t w, uint16_t h,
                                               uint16_t nx, uint16_t ny) {
  regs_.Merge(base_ + key::kGridStart, 0x0FFF'07FF, (x & 0x7FFu) | (y & 0xFFFu) << 16);
  regs_.Merge(base_ + key::kGridSize, 0x1FFF'0FFF, (w & 0xFFFu) | (h & 0x1FFFu) << 16);
  regs_.Merge(base_ + key::kGridCells, 0x7F7F, (nx & 0x7Fu) | (ny & 0x7Fu) << 8);
}

CISPVisionStatsDrvQ8::CISPVisionStatsDrvQ8(const char* name, CObject* parent,
                                           CIspHWRegConfigQ8* shadow)
    : CISPVisionStatsDrv(name, parent),
      regs_(shadow),
      section_(shadow->GetSectionIdFromOffset(stats::kBase)) {
  std::snprintf(detKeyName_, sizeof(detKeyName_), "%sDetKey", name);
  std::snprintf(hueMapName_, sizeof(hueMapName_), "%sHueMap", name);
  pipe0Res_ = new CISPVisionResDrvQ8("ProcPipe0Res", this, shadow, stats::kPipe0Res);
  keyRes_ = new CISPVisionResDrvQ8("ProcKeyRes", this, shadow, stats::kKeyRes);
  detKey_ = new CISPVisionDetKeyDrvQ8(detKeyName_, this, shadow, stats::kDetKey);
  hueMap_ = new CISPHueMapDrvQ8(hueMapName_, this, regs_.Block(stats::kHueMap));
}

CISPVisionStatsDrvQ8::~CISPVisionStatsDrvQ8() {
  delete pipe0Res_;
  delete keyRes_;
  delete detKey_;
  delete hueMap_;
}

void CISPVisionStatsDrvQ8::InputConfig(sVisionDrvIOConfig* io) {
  regs_.Merge(stats::kSourceSize, 0x1FFF'3FFF, SourceSize(io->width, io->height));
  regs_.Merge(stats::kArrangement, 3, io->arrangement);
}

void CISPVisionStatsDrvQ8::SetPipe0SrcFrame(uint32_t width, uint32_t height) {
  regs_.Write(stats::kSourceSize, SourceSize(width, height));
}

void CISPVisionStatsDrvQ8::PDPEnable(bool enable) { regs_.SetBit(stats::kPdp, 0, !enable); }
void CISPVisionStatsDrvQ8::VNFEnable(bool enable) { regs_.SetBit(stats::kVnf, 0, !enable); }
void CISPVisionStatsDrvQ8::GlobalLutConfig(bool enable) {
  regs_.SetBit(stats::kGlobalLut, 0, !enable);
}
void CISPVisionStatsDrvQ8::MMSEnable(bool enable) { regs_.SetBit(stats::kMms, 0, enable); }

void CISPVisionStatsDrvQ8::PreProcessingScaleFactorSet(uint8_t a, uint8_t b) {
  regs_.Merge(stats::kPreProcessing, 0xF00, (a & 3u) << 8 | (b & 3u) << 10);
}

void CISPVisionStatsDrvQ8::PreProcessingConfig(eVisionDrvPreInputPixType type,
                                               eVisionDrvPreDownSize down, bool flag) {
  regs_.Merge(stats::kPreProcessing, 0x1F, (down & 3u) | (type & 3u) << 2 | uint32_t{flag} << 4);
}

void CISPVisionStatsDrvQ8::PreProcessingOffsetSet(uint16_t x, uint16_t y) {
  regs_.Merge(stats::kPreOffsets, 0x77, (x & 7u) | (y & 7u) << 4);
}

void CISPVisionStatsDrvQ8::PreProcessingLumaCoeffSet(uint8_t a, uint8_t b, uint8_t c) {
  regs_.Merge(stats::kLumaCoefficients, 0xFF'FFFF, a | uint32_t{b} << 8 | uint32_t{c} << 16);
}

// The table's start entry is not selectable on this shadow: access begins at entry 0.
void CISPVisionStatsDrvQ8::GlobalLutMemAccess(uint8_t* lut, uint8_t, uint8_t count, bool write) {
  regs_.AccessTable(stats::kGlobalLutTable, lut, count, write);
}
