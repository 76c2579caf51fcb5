// The vision block's statistics words and its sub-drivers, and the resizers' words. Every write
// keeps the bits of the fields it does not name.
#include "q6isp/drivers/FE/Q8/CVisionStatsDrvQ8.h"

#include <cmath>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"
#include "q6isp/drivers/FE/Q8/CPDPDrvQ8.h"
#include "q6isp/drivers/FE/wire/config_block.h"

namespace {

// Sub-driver blocks, from the block base of each bank.
constexpr uint32_t kInputDma = 0x18494, kOutputDma = 0x190E0, kPipe0ResOut = 0x19078,
                   kKeyResOut = 0x190FC, kPipe0Res = 0x3E4, kKeyRes = 0x812C, kPdp = 0x34;

// Statistics block words (byte offsets).
constexpr uint32_t kInputSize = 0x000, kArrangement = 0x004, kDprBypass = 0x128,
                   kPreProcessing = 0x1E0, kPreOffset = 0x1E4, kLumaCoefficients = 0x1E8,
                   kYgocBypass = 0x1F0, kYgoc1 = 0x1FC, kYgoc3 = 0x200, kYgoc4 = 0x204,
                   kYgoc5 = 0x208, kYgoc6 = 0x20C, kRvcControl = 0x21C, kRvcParameters = 0x228,
                   kRvcCentre = 0x22C, kRvcIndex = 0x230, kRvcData = 0x234, kLutBypass = 0x23C,
                   kLutIndex = 0x240, kLutData = 0x244, kVnfControl = 0x24C, kVnf1 = 0x258,
                   kVnfStdY = 0x25C, kVnfDotDetect = 0x2E0, kVnfYCoefficients = 0x364,
                   kVnf3 = 0x3C8, kVnf4 = 0x3CC, kVnf5 = 0x3D0, kVnf6 = 0x3D4, kMms = 0x40C;
// These limits match the gaps between the tables. Entry 32 of the first is at 0x2DC, right before
// the next table at 0x2E0, and coefficient 24 is at 0x3C4, right before 0x3C8.
constexpr uint32_t kVnfTableEntries = 33, kVnfCoefficients = 25;

// Shared by several control words, the resizers' included. The bit means bypass, so the enable
// methods that use it write the inverse of their argument.
constexpr base::Bit kBypass{0};
constexpr base::Field kWidth14{.shift = 0, .width = 14}, kHeight13{.shift = 16, .width = 13};
constexpr base::Field kArrangementField{.shift = 0, .width = 2};
constexpr base::Field kDownSize{.shift = 0, .width = 2}, kPixType{.shift = 2, .width = 2};
constexpr base::Bit kSubsampleFlag{4};
constexpr base::Field kSubsampleH{.shift = 8, .width = 2}, kSubsampleV{.shift = 10, .width = 2};
constexpr base::Field kOffsetX{.shift = 0, .width = 3}, kOffsetY{.shift = 4, .width = 3};
constexpr base::Field kByte0{.shift = 0, .width = 8}, kByte1{.shift = 8, .width = 8},
    kByte2{.shift = 16, .width = 8};
constexpr base::Field kLow16{.shift = 0, .width = 16}, kLow17{.shift = 0, .width = 17},
    kLow12{.shift = 0, .width = 12};
constexpr base::Field kYgoc2{.shift = 20, .width = 3};
constexpr base::Field kRvcScale{.shift = 4, .width = 3};
constexpr base::Field kCentreX{.shift = 0, .width = 14}, kCentreY{.shift = 16, .width = 14};
constexpr base::Field kRvcIndexField{.shift = 0, .width = 9};
constexpr base::Field kLutIndexField{.shift = 0, .width = 7};
constexpr base::Bit kVnfA{4}, kVnfB{3}, kVnfC{2}, kVnfD{1};
constexpr base::Field kVnf1Field{.shift = 0, .width = 3};
constexpr base::Field kVnf3Field{.shift = 0, .width = 10}, kVnf2Field{.shift = 16, .width = 3};
constexpr base::Field kVnf4Field{.shift = 0, .width = 15};
constexpr base::Bit kMmsEnable{0};

// The vision input selections, in the configuration block.
constexpr uint64_t kSelection0 = q6isp::wire::config_block::kBase + 0x4F4;
constexpr uint64_t kSelection1 = q6isp::wire::config_block::kBase + 0x4F8;
constexpr base::Field kSelection{.shift = 0, .width = 6};

/// The DMA pixel format of each input format index; none for the others.
constexpr uint32_t kNoFormat = 0xFFFF'FFFF;
constexpr uint32_t kFormats[16] = {0,         1,         2,         3,         9,         kNoFormat,
                                   kNoFormat, 18,        kNoFormat, kNoFormat, kNoFormat, 16,
                                   kNoFormat, kNoFormat, 10,        4};

// Resizer words.
constexpr uint32_t kResControl = 0x00, kResSource = 0x04, kResOutput = 0x08, kResStartX = 0x0C,
                   kResStartY = 0x10, kResStepX = 0x14, kResStepY = 0x18, kResInvX = 0x1C,
                   kResInvY = 0x20;
constexpr base::Bit kResHorizontal{4}, kResVertical{5};
constexpr base::Field kSize13{.shift = 0, .width = 13}, kSizeHigh13{.shift = 16, .width = 13};
constexpr base::Field kStart{.shift = 0, .width = 17}, kStep{.shift = 0, .width = 19};
constexpr float kUnit = 65536.0f;

hal::Window At(const hal::Window& base, uint32_t offset) { return base.at(offset); }

template <typename Word>
void Transfer(const hal::Window& block, uint32_t port, Word* data, uint32_t count, bool write,
              base::Field field) {
  // The port address stays the same for the whole loop, so successive entries depend on the block
  // advancing its own index. Callers with an index register set it first; `data` must hold `count`
  // entries.
  for (uint32_t i = 0; i < count; ++i) {
    if (write) {
      block.update32(port, field, data[i] & field.max());
    } else {
      data[i] = static_cast<Word>(field.in(block.read32(port)));
    }
  }
}

/// Entries 0 to count - 1 of a table of words, one entry each.
template <typename Word>
void TableAccess(const hal::Window& block, uint32_t first, uint32_t entries, Word* data,
                 uint32_t count, bool write, base::Field field) {
  // Here the address moves instead, 4 bytes per entry, with Transfer handling one entry at a time.
  // Stopping at `entries` keeps a large count out of the registers behind the table; on a read,
  // the rest of `data` is left untouched.
  for (uint32_t i = 0; i < count && i < entries; ++i) {
    Transfer(block, first + 4 * i, data + i, 1, write, field);
  }
}

// Rounds to nearest, with halves away from zero, so 2.5 becomes 3.
uint32_t RoundToField(float value) { return base::SaturateCast<uint32_t>(std::round(value)); }

}  // namespace

CVisionStatsDrvQ8::CVisionStatsDrvQ8(const char* name, CObject* parent, hal::Window bank0,
                                     hal::Window bank1)
    : CVisionStatsDrv(name, parent, bank0, bank1) {
  // Each sub-driver gets the same offset in both banks, in the order the banks were given, so that
  // one bank selection means the same for the block and its parts.
  input = new CDMADrvQ8Src("ProcDMAIn", this, At(bank0, kInputDma), At(bank1, kInputDma));
  outputs[0] = new CDMADrvQ8Dst("ProcDMAOut", this, At(bank0, kOutputDma), At(bank1, kOutputDma));
  outputs[1] =
      new CDMADrvQ8Dst("ProcPipe0ResOut", this, At(bank0, kPipe0ResOut), At(bank1, kPipe0ResOut));
  outputs[2] =
      new CDMADrvQ8Dst("ProcKeyResOut", this, At(bank0, kKeyResOut), At(bank1, kKeyResOut));
  resizers[0] =
      new CVisionResDrvQ8("ProcPipe0Res", this, At(bank0, kPipe0Res), At(bank1, kPipe0Res));
  resizers[1] = new CVisionResDrvQ8("ProcKeyRes", this, At(bank0, kKeyRes), At(bank1, kKeyRes));
  pdp = new CPDPDrvQ8("PDP", this, At(bank0, kPdp), At(bank1, kPdp));
  // These two entries are aliases. The destructor frees the channels through `input` and
  // `outputs`, so they must not be deleted through this array as well.
  dmaChannels[0] = input;
  dmaChannels[1] = outputs[0];
}

CVisionStatsDrvQ8::~CVisionStatsDrvQ8() {
  delete input;
  for (CDMADrvQ8Dst* output : outputs) delete output;
  for (CVisionResDrvQ8* resizer : resizers) delete resizer;
  delete pdp;
}

uint32_t CVisionStatsDrvQ8::Reset() {
  // Only the input channel's pixel scale and offset are reset; the statistics words keep their
  // values.
  input->PixelScaleOffsetConfig(0, 0, true);
  return 0;
}

void CVisionStatsDrvQ8::RegisterBankSelect(eRegisterBankSelection bank) {
  CDeviceDriver::RegisterBankSelect(bank);
  // The DMA channels and resizers choose their bank separately from this block, so the selection
  // is passed on. Without that, a later configuration call would split its writes between the
  // banks.
  input->RegisterBankSelect(bank);
  for (CDMADrvQ8Dst* output : outputs) output->RegisterBankSelect(bank);
  for (CVisionResDrvQ8* resizer : resizers) resizer->RegisterBankSelect(bank);
}

uint32_t CVisionStatsDrvQ8::InputConfig(sVisionDrvIOConfig* io, eVisionDrvConfigInSelQ8 inSel,
                                        uint8_t selector) {
  const uint32_t index = io->pixelFormatIndex;
  // The range test comes before the table read. An index of 16 or more ends up as kNoFormat, the
  // same value as an index without a format, and is passed on to the channel like any other.
  const auto format = static_cast<eDMAPixelFormat>(index < 16 ? kFormats[index] : kNoFormat);
  input->Config(io->width, io->height, format, io->packType, 0);
  uint32_t size = registerBase.read32(kInputSize);
  // The width has 14 bits but the height 13, so a height of 8192 would be stored as 0.
  size = kWidth14.with(size, io->width & 0x3FFFu);
  registerBase.write32(kInputSize, kHeight13.with(size, io->height & 0x1FFFu));
  registerBase.update32(kArrangement, kArrangementField, io->pixelArrangement & 3);
  // Selector 1 uses the second selection word, and any other value the first. Both are at fixed
  // addresses in the configuration block, so RegisterBankSelect does not affect this write.
  const hal::Window selection{hal::Address(selector == 1 ? kSelection1 : kSelection0)};
  selection.update32(0, kSelection, inSel & 63);
  return 0;
}

void CVisionStatsDrvQ8::PreProcessingConfig(eVisionDrvPreInputPixType type,
                                            eVisionDrvPreDownSize size) {
  // The type and size share this word with the subsampling fields set by the next method. Both
  // methods read before writing, so their order does not matter.
  uint32_t value = registerBase.read32(kPreProcessing);
  value = kDownSize.with(value, size & 3);
  registerBase.write32(kPreProcessing, kPixType.with(value, type & 3));
}

void CVisionStatsDrvQ8::PreProcessingSubsampleFactorSet(uint8_t h, uint8_t v, bool flag) {
  uint32_t value = registerBase.read32(kPreProcessing);
  // The factors are stored as two-bit codes as given. With h = 2, v = 1 and the flag set, these
  // fields read 0x610.
  value = kSubsampleH.with(value, h & 3u);
  value = kSubsampleV.with(value, v & 3u);
  registerBase.write32(kPreProcessing, kSubsampleFlag.with(value, flag));
}

void CVisionStatsDrvQ8::PreProcessingOffsetSet(uint16_t x, uint16_t y) {
  // Offsets keep three bits each, so 9 is stored as 1; x = 3 with y = 5 gives 0x53 in the low
  // bits.
  uint32_t value = kOffsetX.with(registerBase.read32(kPreOffset), x & 7u);
  registerBase.write32(kPreOffset, kOffsetY.with(value, y & 7u));
}

void CVisionStatsDrvQ8::PreProcessingLumaCoeffSet(uint8_t a, uint8_t b, uint8_t c) {
  uint32_t value = registerBase.read32(kLumaCoefficients);
  // One byte each, `a` lowest: 77, 150 and 29 give 0x1D964D, and the top byte keeps its value.
  value = kByte2.with(kByte1.with(kByte0.with(value, a), b), c);
  registerBase.write32(kLumaCoefficients, value);
}

void CVisionStatsDrvQ8::GlobalLutConfig(bool enable) {
  registerBase.update32(kLutBypass, kBypass, !enable);
}

void CVisionStatsDrvQ8::GlobalLutMemAccess(uint16_t* data, uint8_t start, uint8_t count,
                                           bool write) {
  // The start index has to be set before the data port is used. It keeps 7 bits, so 128 starts
  // again at entry 0, while `count` is not limited here.
  registerBase.update32(kLutIndex, kLutIndexField, start & 0x7Fu);
  Transfer(registerBase, kLutData, data, count, write, kLow12);
}

void CVisionStatsDrvQ8::YGOCEnable(bool enable) {
  registerBase.update32(kYgocBypass, kBypass, !enable);
}

void CVisionStatsDrvQ8::YGOCConfig(uint16_t p1, uint8_t p2, uint32_t p3, uint32_t p4, uint16_t p5,
                                   uint16_t p6) {
  uint32_t value = kLow16.with(registerBase.read32(kYgoc1), p1);
  // p2 lies in bits 20-22 of the word that holds p1, so both are merged before one write. The
  // other four parameters have a word each.
  registerBase.write32(kYgoc1, kYgoc2.with(value, p2 & 7u));
  registerBase.update32(kYgoc3, kLow17, p3 & 0x1FFFF);
  registerBase.update32(kYgoc4, kLow17, p4 & 0x1FFFF);
  registerBase.update32(kYgoc5, kLow16, p5);
  registerBase.update32(kYgoc6, kLow16, p6);
}

void CVisionStatsDrvQ8::RVCEnable(bool enable) {
  registerBase.update32(kRvcControl, kBypass, !enable);
}

void CVisionStatsDrvQ8::RVCRadScaleSet(uint8_t scale) {
  // The scale sits in bits 4-6 of the word whose bit 0 is the bypass, so RVCEnable and this method
  // leave each other's setting alone.
  registerBase.update32(kRvcControl, kRvcScale, scale & 7u);
}

void CVisionStatsDrvQ8::RVCConfig(uint8_t p1, uint8_t p2, uint16_t x, uint16_t y) {
  // p1 goes to byte 0 and p2 to byte 2; byte 1 between them keeps its value.
  registerBase.write32(kRvcParameters,
                       kByte2.with(kByte0.with(registerBase.read32(kRvcParameters), p1), p2));
  uint32_t centre = kCentreX.with(registerBase.read32(kRvcCentre), x & 0x3FFFu);
  registerBase.write32(kRvcCentre, kCentreY.with(centre, y & 0x3FFFu));
}

void CVisionStatsDrvQ8::RVCRadGainMemAccess(uint16_t* data, uint16_t start, uint16_t count,
                                            bool write) {
  // The same index-then-port sequence as the global table, with a 9-bit start, 0 to 511, and full
  // 16-bit entries.
  registerBase.update32(kRvcIndex, kRvcIndexField, start & 0x1FFu);
  Transfer(registerBase, kRvcData, data, count, write, kLow16);
}

void CVisionStatsDrvQ8::VNFConfig(uint8_t a, bool b, bool c, bool d) {
  // Only the lowest bit of `a` counts, so 2 acts as 0. With a = 1, b and d true and c false, bits
  // 1-4 read 0x1A; bit 0 is the bypass, which belongs to VNFEnable.
  uint32_t value = kVnfA.with(registerBase.read32(kVnfControl), (a & 1) != 0);
  value = kVnfD.with(kVnfC.with(kVnfB.with(value, b), c), d);
  registerBase.write32(kVnfControl, value);
}

void CVisionStatsDrvQ8::VNFParamSet(uint8_t p1, uint8_t p2, uint16_t p3, uint16_t p4, uint16_t p5,
                                    uint16_t p6) {
  registerBase.update32(kVnf1, kVnf1Field, p1 & 7u);
  uint32_t value = kVnf3Field.with(registerBase.read32(kVnf3), p3 & 0x3FFu);
  // p2 shares its word with p3, at bits 16-18, and not with p1, which has a word of its own.
  registerBase.write32(kVnf3, kVnf2Field.with(value, p2 & 7u));
  registerBase.update32(kVnf4, kVnf4Field, p4 & 0x7FFFu);
  registerBase.update32(kVnf5, kLow12, p5 & 0xFFFu);
  registerBase.update32(kVnf6, kLow12, p6 & 0xFFFu);
}

void CVisionStatsDrvQ8::VNFStdYLutAccess(uint16_t* data, uint8_t, uint8_t count, bool write) {
  // The unnamed argument is ignored: access starts at entry 0 whatever the caller passes. The same
  // holds for the dot-detect table and the coefficients below.
  TableAccess(registerBase, kVnfStdY, kVnfTableEntries, data, count, write, kLow12);
}

void CVisionStatsDrvQ8::VNFDotDetectLutAccess(uint16_t* data, uint8_t, uint8_t count, bool write) {
  TableAccess(registerBase, kVnfDotDetect, kVnfTableEntries, data, count, write, kLow12);
}

void CVisionStatsDrvQ8::VNFYCoeffAccess(uint32_t* data, uint8_t, uint8_t count, bool write) {
  // Coefficients move as whole 32-bit words without a field mask, so the caller supplies and
  // receives the raw register layout.
  for (uint32_t i = 0; i < count && i < kVnfCoefficients; ++i) {
    if (write) {
      registerBase.write32(kVnfYCoefficients + 4 * i, data[i]);
    } else {
      data[i] = registerBase.read32(kVnfYCoefficients + 4 * i);
    }
  }
}

void CVisionStatsDrvQ8::PDPEnable(bool enable) { pdp->PDPBypass(!enable); }

void CVisionStatsDrvQ8::PDPSetParams(const PDAF::ISP::PDP& setting, int xOffset, int yOffset) {
  // The setting carries its own bypass bit and replaces the current one, so call PDPEnable after
  // this.
  pdp->PDPSetParams(setting, xOffset, yOffset);
}

void CVisionStatsDrvQ8::PDPSetBlackLevel(short level) { pdp->PDPSetBlackLevel(level); }

void CVisionStatsDrvQ8::VNFEnable(bool enable) {
  registerBase.update32(kVnfControl, kBypass, !enable);
}

// Unlike the neighbouring controls this bit is a true enable, so the argument is not inverted.
void CVisionStatsDrvQ8::MMSEnable(bool enable) { registerBase.update32(kMms, kMmsEnable, enable); }

void CVisionStatsDrvQ8::DPREnable(bool enable) {
  registerBase.update32(kDprBypass, kBypass, !enable);
}

// The resizers.

void CVisionResDrvQ8::Enable(bool enable) { registerBase.update32(kResControl, kBypass, !enable); }

void CVisionResDrvQ8::SetResMode(_eVisionResMode h, _eVisionResMode v) {
  // Only the lowest bit of each mode is used, the horizontal one at bit 4 and the vertical one at
  // bit 5. The resizer's bypass in bit 0 is kept.
  uint32_t value = kResHorizontal.with(registerBase.read32(kResControl), (h & 1) != 0);
  registerBase.write32(kResControl, kResVertical.with(value, (v & 1) != 0));
}

void CVisionResDrvQ8::SetSrcSize(uint32_t width, uint16_t height) {
  uint32_t value = kSize13.with(registerBase.read32(kResSource), width & 0x1FFFu);
  registerBase.write32(kResSource, kSizeHigh13.with(value, height & 0x1FFFu));
}

// Takes values already in fixed point: starts in eighths of a pixel, steps and inverse steps in
// 1/65536. The step fields have 19 bits, so a ratio must stay below 8; higher bits are cut off
// without any report.
void CVisionResDrvQ8::SetupRes(uint32_t startX8, uint32_t startY8, uint32_t stepX, uint32_t stepY,
                               uint32_t invStepX, uint32_t invStepY, uint32_t outWidth,
                               uint32_t outHeight) {
  uint32_t size = kSize13.with(registerBase.read32(kResOutput), outWidth & 0x1FFFu);
  registerBase.write32(kResOutput, kSizeHigh13.with(size, outHeight & 0x1FFFu));
  registerBase.update32(kResStartX, kStart, startX8 & kStart.max());
  registerBase.update32(kResStartY, kStart, startY8 & kStart.max());
  registerBase.update32(kResStepX, kStep, stepX & kStep.max());
  registerBase.update32(kResInvX, kStep, invStepX & kStep.max());
  registerBase.update32(kResStepY, kStep, stepY & kStep.max());
  registerBase.update32(kResInvY, kStep, invStepY & kStep.max());
}

/// An empty output or crop gives a step (or an inverse step) of 0.
void CVisionResDrvQ8::SetupRes(float x, float y, float cropWidth, float cropHeight,
                               uint32_t outWidth, uint32_t outHeight) {
  // The step is the number of input pixels per output pixel. A crop of 1920 to an output of 1280
  // gives 1.5, stored as 98304, with the inverse stored as 43691. The zero tests here and below
  // avoid dividing by an empty output or an empty crop.
  const float sx = outWidth != 0 ? cropWidth / static_cast<float>(outWidth) : 0.0f;
  const float sy = outHeight != 0 ? cropHeight / static_cast<float>(outHeight) : 0.0f;
  // Start positions keep three fractional bits, so x = 10.5 is passed as 84.
  SetupRes(RoundToField(x * 8.0f), RoundToField(y * 8.0f), RoundToField(sx * kUnit),
           RoundToField(sy * kUnit), sx != 0.0f ? RoundToField(kUnit / sx) : 0,
           sy != 0.0f ? RoundToField(kUnit / sy) : 0, outWidth, outHeight);
}
