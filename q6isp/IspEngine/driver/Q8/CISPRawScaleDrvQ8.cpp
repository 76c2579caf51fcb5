// One raw-scale path. Registers are offsets from the path's base B unless absolute; table ids are
// instance 0's, instance 1's lie 15 above.
#include "q6isp/IspEngine/driver/Q8/CISPRawScaleDrvQ8.h"

#include <cstdint>

#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/IspEngine/driver/Q8/CISPRawScaleDrvQ8";
/// The address fields reach 256 MiB (static defect table) and 32 MiB (dynamic defect output).
constexpr uint32_t kStaticTableLimit = 0x1000'0000, kDynamicOutputLimit = 0x200'0000;

constexpr uint32_t kFrameSize = 0x000, kZeroBias = 0x008, kFirstPixel = 0x00C, kSlin = 0x038,
                   kSlinOffset = 0x044, kFpnr = 0x078, kPdp = 0x108, kBlc = 0x1FC,
                   kDpcControl = 0x284, kPdcControl2 = 0x288, kStaticTable = 0x290,
                   kDynamicOutput = 0x294, kCorrection = 0x298, kChannelParams = 0x418,
                   kRepeatedByte = 0x440, kParamsA = 0x464, kParamsB = 0x468, kCounters = 0x474,
                   kPdcLattice = 0x74C, kPdcKernel1 = 0x758, kPdcKernel2 = 0x7BC,
                   kPdcKernel3 = 0x820, kPdcKernel4 = 0x884, kPdcBlend = 0x8E8, kPdcSteps = 0x8F4,
                   kPdcLimit = 0x908, kPdcTail = 0x924, kFhsControl = 0x994, kFhsGroups = 0x998,
                   kFhsHeight = 0x9E8, kFhsZeros = 0x9EC, kFhsStep = 0xA00, kFhsLast = 0xA04,
                   kCropSource = 0xA4C, kCropX = 0xA50, kCropWidth = 0xA54, kCropY = 0xA58,
                   kCropHeight = 0xA5C, kCropEnable = 0xA60;
// The merge segment shared by both paths.
constexpr uint32_t kMergeControl = 0x4000, kMergeFirst[2] = {0x4004, 0x4008},
                   kMergeSecond[2] = {0x400C, 0x4010};
constexpr uint32_t kMerging = 6, kNotMerging = 1;

// Instance 0's tables.
constexpr uint32_t kSlinTable = 34, kCurveTables = 39, kSeventhCurve = 45, kPdcTableA = 46,
                   kPdcTableB = 47, kInstanceStride = 15;

namespace dpc {
constexpr uint32_t kBypass = 1u << 0, kStaticInput = 3u << 1, kDynamicOut = 1u << 3,
                   kEnable = 1u << 4, kFpcEnable = 1u << 13;
/// DPCDisable's bits: 1, 4, 5, 9, 10, 11 and 20.
constexpr uint32_t kDisable = 0x0010'0E32;
}  // namespace dpc

constexpr uint32_t kPointMask = 0x1FFF'1FFF;
constexpr uint32_t Point(uint32_t x, uint32_t y) { return (x & 0x1FFF) | (y & 0x1FFF) << 16; }

/// Bits [from, from + width) of `word` moved to `to`.
constexpr uint32_t Move(uint32_t word, unsigned from, unsigned width, unsigned to) {
  return (word >> from & ((1u << width) - 1)) << to;
}

}  // namespace

CISPRawScaleDrvQ8::CISPRawScaleDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow,
                                     uint32_t section, uint32_t base)
    : CISPRawScaleDrv(name, parent),
      regs_(shadow),
      section_(section),
      instance_(base == kBase0 ? 0 : 1),
      base_(base) {
  pdp_ = new CISPPDPDrvQ8("PDP", this, shadow, section, base + kPdp);
  blc_ = new CISPGOCDrvQ8("BLC", this, regs_.Block(base + kBlc));
  Reset();
}

CISPRawScaleDrvQ8::~CISPRawScaleDrvQ8() {
  delete pdp_;
  delete blc_;
}

uint32_t CISPRawScaleDrvQ8::Table(uint32_t instance0) const {
  return instance0 + (instance_ != 0 ? kInstanceStride : 0);
}

int CISPRawScaleDrvQ8::Reset() {
  regs_.Merge(base_ + kDpcControl, 0x38, 0x38);
  BlockInit();
  return 0;
}

void CISPRawScaleDrvQ8::IOConfig(const sRawProcIOConfig* in, const sRawProcIOConfig*) {
  regs_.Merge(base_ + kFirstPixel, 3, in->firstPixel);
  regs_.Merge(base_ + kFrameSize, kPointMask, Point(in->width, in->height));
}

void CISPRawScaleDrvQ8::SetSrcSize(uint32_t width, uint32_t height) {
  regs_.Merge(base_ + kFrameSize, kPointMask, Point(width, height));
  regs_.Merge(kMergeSecond[instance_], kPointMask, Point(width, height));
}

void CISPRawScaleDrvQ8::SetCropSrcSize(uint32_t width, uint32_t height) {
  regs_.Write(base_ + kCropSource, (width & 0x3FFF) | (height & 0x1FFF) << 16);
}

void CISPRawScaleDrvQ8::CropConfig(bool enable, uint32_t x, uint32_t y, uint32_t width,
                                   uint32_t height) {
  regs_.Write(base_ + kCropX, x & 0x1FFF);
  regs_.Write(base_ + kCropY, y & 0x1FFF);
  regs_.Write(base_ + kCropWidth, width & 0x1FFF);
  regs_.Write(base_ + kCropHeight, height & 0x1FFF);
  regs_.Write(base_ + kCropEnable, enable ? 1 : 0);
}

// Instance 1's merge control would lie at 0x8000, the hue map's size word: only instance 0
// writes the control, which serves both paths.
void CISPRawScaleDrvQ8::MergeConfig(bool enable, uint32_t w1, uint32_t h1, uint32_t w2, uint32_t h2,
                                    bool) {
  if (enable) {
    regs_.Write(kMergeFirst[instance_], Point(w1, h1));
    regs_.Write(kMergeSecond[instance_], Point(w2, h2));
  }
  if (instance_ == 0) regs_.Write(kMergeControl, enable ? kMerging : kNotMerging);
}

void CISPRawScaleDrvQ8::PDCBypass(bool bypass) { regs_.SetBit(base_ + kDpcControl, 0, bypass); }

bool CISPRawScaleDrvQ8::IsPDCBypass() { return regs_.Bit(base_ + kDpcControl, 0); }

bool CISPRawScaleDrvQ8::IsFPCEnabled() {
  const uint32_t control = regs_.Read(base_ + kDpcControl);
  return (control & dpc::kFpcEnable) != 0 && (control & dpc::kBypass) == 0;
}

bool CISPRawScaleDrvQ8::IsDPCEnabled() {
  const uint32_t control = regs_.Read(base_ + kDpcControl);
  return (control & dpc::kEnable) != 0 && (control & dpc::kBypass) == 0;
}

void CISPRawScaleDrvQ8::DPCDisable() { regs_.Merge(base_ + kDpcControl, dpc::kDisable, 0); }

void CISPRawScaleDrvQ8::DPCInputStaticTableConfig(uint32_t address) {
  if (address == 0) {
    regs_.Merge(base_ + kDpcControl, dpc::kStaticInput, 0);
    return;
  }
  VRN_ASSERT(address < kStaticTableLimit);
  regs_.Merge(base_ + kDpcControl, dpc::kStaticInput, dpc::kStaticInput);
  regs_.Merge(base_ + kStaticTable, 0x0FFF'FFFC, address);
}

void CISPRawScaleDrvQ8::DPCOutputConfig(uint32_t address) {
  if (address == 0) {
    regs_.Merge(base_ + kDpcControl, dpc::kDynamicOut, 0);
    return;
  }
  VRN_ASSERT(address < kDynamicOutputLimit);
  regs_.Merge(base_ + kDpcControl, dpc::kDynamicOut, dpc::kDynamicOut);
  regs_.Write(base_ + kDynamicOutput, address & 0x1FF'FFFF);
}

void CISPRawScaleDrvQ8::DynamicDPCOutputConfig(bool enable, uint32_t address) {
  VRN_ASSERT(address < kDynamicOutputLimit);
  regs_.SetBit(base_ + kDpcControl, 3, enable);
  regs_.Write(base_ + kDynamicOutput, address & 0x1FF'FFFF);
}

void CISPRawScaleDrvQ8::DPCDefectivePixelCountGet(uint32_t* a, uint32_t* b, uint32_t* c,
                                                  uint32_t* d) {
  uint32_t* out[] = {a, b, c, d};
  for (unsigned k = 0; k < 4; ++k) *out[k] = regs_.Read(base_ + kCounters + 4 * k) & 0xFF'FFFF;
}

void CISPRawScaleDrvQ8::DPCConfig(const sRawProcDPCQ4Config* config) {
  const uint32_t c = config->c;
  const uint32_t value = (c & 0x3D) | Move(c, 10, 6, 6) | Move(c, 17, 3, 19);
  regs_.Merge(base_ + kDpcControl, 0x0038'0FFD, value);
}

// The curve tables hold one curve each: after the call they hold channel 3's.
void CISPRawScaleDrvQ8::DPCConfigSettings(const sRawProcDPCQ4Settings* settings) {
  for (unsigned channel = 0; channel < 4; ++channel) WriteDPCChannel(*settings, channel);
  const uint8_t* q = settings->q;
  regs_.Write(base_ + kParamsA, (q[1] & 0xFu) | (q[2] & 0xFu) << 4 | (q[0] & 0xFu) << 8);
  regs_.Write(base_ + kParamsB, (q[4] & 0xFu) | (q[5] & 0xFu) << 4 | (q[3] & 0xFu) << 8);
  regs_.Write(base_ + kRepeatedByte, q[6] | uint32_t{q[6]} << 8);
}

void CISPRawScaleDrvQ8::WriteDPCChannel(const sRawProcDPCQ4Settings& settings, unsigned channel) {
  if (HasTables()) {
    for (unsigned group = 0; group < 6; ++group)
      regs_.WriteTable(Table(kCurveTables + group), settings.curves[group][channel], 33);
  }
  regs_.Write(base_ + kChannelParams + 4 * channel, (settings.pB[channel] & 0xFu) |
                                                        (settings.pA[channel] & 0xFu) << 4 |
                                                        (settings.pC[channel] & 0xFu) << 8);
  for (unsigned i = 0; i < 24; ++i) {
    regs_.Write(base_ + kCorrection + 96 * channel + 4 * i,
                settings.coefficients[channel][i] & 0xFFFu);
  }
  if (HasTables()) regs_.WriteTable(Table(kSeventhCurve), settings.seventhCurve[channel], 33);
}

void CISPRawScaleDrvQ8::SLINBypass(bool bypass) { regs_.SetBit(base_ + kSlin, 0, bypass); }

void CISPRawScaleDrvQ8::FPNRBypass(bool bypass) { regs_.SetBit(base_ + kFpnr, 0, bypass); }

void CISPRawScaleDrvQ8::SlinEnable(bool enable) { regs_.SetBit(base_ + kSlin, 0, !enable); }

// The table's start entry is not selectable on this shadow: access begins at entry 0.
void CISPRawScaleDrvQ8::SLinMemAccess(eColorChannel, uint32_t* data, uint32_t, uint32_t count,
                                      bool write) {
  if (!HasTables()) return;
  regs_.AccessTable(Table(kSlinTable), data, count, write);
}

void CISPRawScaleDrvQ8::SLinOffsetInSet(eColorChannel channel, int32_t value) {
  regs_.Write(base_ + kSlinOffset + 4 * (channel & 3), static_cast<uint32_t>(value) & 0x1FFFF);
}

void CISPRawScaleDrvQ8::ZeroBiasSet(uint16_t bias) { regs_.Merge(base_ + kZeroBias, 0xFFFF, bias); }

void CISPRawScaleDrvQ8::PDCSetConfigFP(const PDAF::ISP::PDC& record) {
  const uint32_t f = record.fpx.enable;
  const uint32_t c = record.fpc.control;
  const uint32_t control = Move(f, 0, 1, 12) | Move(c, 1, 1, 13) | Move(f, 1, 2, 14) |
                           Move(c, 2, 3, 16) | Move(c, 5, 4, 22);
  regs_.Merge(base_ + kDpcControl, 0x03C7'F000, control);
  const uint32_t second =
      Move(c, 9, 2, 0) | Move(c, 11, 1, 6) | Move(c, 12, 9, 9) | Move(c, 21, 2, 20);
  regs_.Merge(base_ + kPdcControl2, 0x0033'FE43, second);
}

void CISPRawScaleDrvQ8::PDCSetFP(const PDAF::ISP::PDC& record) {
  PDCSetConfigFP(record);
  if (HasTables()) {
    regs_.WriteTable(Table(kPdcTableA), record.fpx.tables, 1296);
    regs_.WriteTable(Table(kPdcTableB), record.fpc.thresholds, 33);
  }
  regs_.Write(base_ + kPdcLattice, record.fpx.control2);
  const uint32_t* kernels[] = {record.fpc.kernel1, record.fpc.kernel2, record.fpc.kernel3,
                               record.fpc.kernel4};
  const uint32_t kernelBase[] = {kPdcKernel1, kPdcKernel2, kPdcKernel3, kPdcKernel4};
  for (unsigned k = 0; k < 4; ++k) {
    for (unsigned i = 0; i < 25; ++i) regs_.Write(base_ + kernelBase[k] + 4 * i, kernels[k][i]);
  }
  regs_.Write(base_ + kPdcBlend, record.fpc.blend);
  regs_.Write(base_ + kPdcSteps, record.fpx.stepX);
  regs_.Write(base_ + kPdcSteps + 4, record.fpx.stepY);
  regs_.Write(base_ + kPdcSteps + 8, record.fpx.start);
  regs_.Write(base_ + kPdcLimit, record.fpc.limit);
  for (unsigned i = 0; i < 5; ++i) regs_.Write(base_ + kPdcTail + 4 * i, record.fpc.tail[i]);
}

void CISPRawScaleDrvQ8::PDPBypass(bool bypass) { pdp_->PDPBypass(bypass); }

bool CISPRawScaleDrvQ8::IsPDPBypass() { return pdp_->IsPDPBypass(); }

void CISPRawScaleDrvQ8::PDPSet(const PDAF::Sensor& sensor, const PDAF::ISP::PDP::Input& input) {
  pdp_->PDPSet(sensor, input);
}

void CISPRawScaleDrvQ8::PDPSetParams(const PDAF::ISP::PDP& record, int dx, int dy) {
  pdp_->PDPSetParams(record, dx, dy);
}

void CISPRawScaleDrvQ8::PDPSetBlackLevel(int16_t level) { pdp_->PDPSetBlackLevel(level); }

void CISPRawScaleDrvQ8::FHSBypass(bool bypass) { regs_.SetBit(base_ + kFhsControl, 0, bypass); }

void CISPRawScaleDrvQ8::FHSConfig(uint16_t a, uint16_t b) {
  regs_.Merge(base_ + kFhsControl, 0x11, 0);
  static constexpr uint32_t kGroup[5] = {0x800, 0x800, 0xFC00, 0, 0};
  for (unsigned g = 0; g < 4; ++g) {
    for (unsigned i = 0; i < 5; ++i) regs_.Write(base_ + kFhsGroups + 20 * g + 4 * i, kGroup[i]);
  }
  regs_.Write(base_ + kFhsHeight, b & 0x1FFFu);
  for (unsigned i = 0; i < 5; ++i) regs_.Write(base_ + kFhsZeros + 4 * i, 0);
  // a x 65536 / b rounded; 0 for b = 0.
  const uint64_t step = b != 0 ? ((uint64_t{a} << 17) / b + 1) >> 1 : 0;
  regs_.Write(base_ + kFhsStep, static_cast<uint32_t>(step));
  regs_.Write(base_ + kFhsLast, 0);
}
