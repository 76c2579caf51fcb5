// The AFE processing unit's words and its set-up from a generator's setting, and the AFE block's
// words from the FPX, FPC and AFE settings.
#include "q6isp/drivers/FE/Q8/CAFEProcDrvQ8.h"

#include <cstddef>
#include <cstdio>

#include "base/bits.h"
#include "hal/memory.h"
#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/drivers/FE/Q8/CGOCDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CPDPDrvQ8.h"
#include "vrn/buffer/CBuffer.h"

namespace {

constexpr uint64_t W(uint32_t word) { return 4 * uint64_t{word}; }

// AFE block words.
constexpr uint32_t kAfeControl = 0, kFpxIndex = 1, kFpxData = 2, kFpxWord = 3, kFpcFirst = 4,
                   kFpcWord = 104, kFpxFurther = 105, kFpcLast = 108, kAfeFirst = 114,
                   kAfeIndex = 141, kAfeData = 142;
constexpr base::Bit kBypass{0}, kFpxEnable{2}, kFpcEnable{3};
constexpr uint32_t kFpxTables = 16, kFpxTableWords = 81, kFpxTableIndexStride = 256;
constexpr uint32_t kKernelWords = 25, kAfeRegisterWords = 27;
static_assert(offsetof(PDAF::ISP::AFE, inverseNoise) ==
              offsetof(PDAF::ISP::AFE, windowStart) + 4 * kAfeRegisterWords);
constexpr base::Bit kFpcOn{1};
/// Bits of word 0 of the FPC setting and where they go in the control word.
struct BitMove {
  unsigned from, to, width;
};
constexpr BitMove kFpcMoves[] = {{9, 1, 1},   {4, 4, 5},   {11, 10, 1}, {22, 11, 1},
                                 {13, 12, 8}, {12, 20, 1}, {21, 21, 1}};
constexpr BitMove kAfeMoves[] = {{0, 22, 4}, {6, 26, 1}, {4, 28, 2}};
constexpr base::Field kAfeOn{.shift = 0, .width = 2};
/// What BypassAFE keeps of words 114 and 115.
constexpr uint32_t kAfeKept = 0xE000'E000;
constexpr uint32_t kAfeBypassed = (1u << 22) | (1u << 23);

uint32_t Move(uint32_t control, uint32_t source, std::span<const BitMove> moves) {
  for (const BitMove& move : moves) {
    const base::Field from{.shift = move.from, .width = move.width};
    const base::Field to{.shift = move.to, .width = move.width};
    control = to.with(control, from.in(source));
  }
  return control;
}

// AFEProc unit words.
constexpr uint32_t kUnits[2] = {0x28000, 0x38000};
constexpr uint32_t kOutputDma[2] = {0x90CA4, 0x90F20};
constexpr uint32_t kPdp = 0x4C, kGoc = 0x140, kAfe = 0x1C8;
constexpr uint32_t kInput = 0, kInputSize = 1, kOutputSize = 12, kWindowX0 = 13, kWindowX1 = 14,
                   kWindowY0 = 15, kWindowY1 = 16, kWindowFlag = 17;
constexpr base::Field kSelection{.shift = 0, .width = 2};
constexpr base::Bit kInputFlag{4}, kFlag{0};
constexpr base::Field kWidth{.shift = 0, .width = 14}, kHeight{.shift = 16, .width = 13};
constexpr base::Field kCoordinate{.shift = 0, .width = 13};
constexpr base::Field kCornerX{.shift = 0, .width = 13}, kCornerY{.shift = 16, .width = 13};
// The setting's header words, and its channel words: the GOC bypass, a word not used, the GOC
// region, then per colour channel gains, offsets A and B, clip lows and highs.
constexpr uint32_t kSetInput = 0, kSetInputSize = 1, kSetOutputSize = 2, kSetWindow = 3,
                   kSetWindowFlag = 7;
constexpr uint32_t kGocBypass = 0, kGocRegionStart = 2, kGocRegionEnd = 3, kGains = 4,
                   kOffsetsA = 8, kOffsetsB = 12, kClipLows = 16, kClipHighs = 20;
constexpr uint32_t kChannels = 4;
/// The bypass crop.
constexpr uint32_t kBypassWidth = 128, kBypassHeight = 64;

// Output DMA words.
constexpr uint32_t kDmaControl = 0, kDmaAddress = 4, kDmaSize = 5;
constexpr base::Field kAddress{.shift = 6, .width = 26}, kSize{.shift = 0, .width = 26};

/// "<unit name><suffix>", cut to the name's size.
struct SubName {
  SubName(const char* unit, const char* suffix) {
    std::snprintf(text, sizeof text, "%s%s", unit, suffix);
  }
  char text[vrn::kNameSize];
};

}  // namespace

// The AFE block.

void CAFEDrvQ8::Enable(bool enable) { registerBase.update32(W(kAfeControl), kBypass, !enable); }

void CAFEDrvQ8::SetFPXTables(const PDAF::ISP::FPX& setting) {
  for (uint32_t k = 0; k < kFpxTables; ++k) {
    registerBase.write32(W(kFpxIndex), kFpxTableIndexStride * k);
    for (uint32_t i = 0; i < kFpxTableWords; ++i) {
      registerBase.write32(W(kFpxData), setting.tables[kFpxTableWords * k + i]);
    }
  }
}

void CAFEDrvQ8::SetFPX(const PDAF::ISP::FPX& setting) {
  registerBase.update32(W(kAfeControl), kFpxEnable, (setting.enable & 1) != 0);
  registerBase.write32(W(kFpxWord), setting.control2);
  registerBase.write32(W(kFpxFurther), setting.stepX);
  registerBase.write32(W(kFpxFurther + 1), setting.stepY);
  registerBase.write32(W(kFpxFurther + 2), setting.start);
}

void CAFEDrvQ8::BypassFPX() { registerBase.update32(W(kAfeControl), kFpxEnable, false); }

void CAFEDrvQ8::SetFPC(const PDAF::ISP::FPC& setting) {
  uint32_t control =
      kFpcEnable.with(registerBase.read32(W(kAfeControl)), kFpcOn.in(setting.control));
  registerBase.write32(W(kAfeControl), Move(control, setting.control, kFpcMoves));
  const uint32_t* kernels[] = {setting.kernel1, setting.kernel2, setting.kernel3, setting.kernel4};
  for (uint32_t k = 0; k < 4; ++k) {
    for (uint32_t i = 0; i < kKernelWords; ++i) {
      registerBase.write32(W(kFpcFirst + kKernelWords * k + i), kernels[k][i]);
    }
  }
  registerBase.write32(W(kFpcWord), setting.blend);
  registerBase.write32(W(kFpcLast), setting.limit);
  for (uint32_t i = 0; i < 5; ++i) registerBase.write32(W(kFpcLast + 1 + i), setting.tail[i]);
}

void CAFEDrvQ8::BypassFPC() { registerBase.update32(W(kAfeControl), kFpcEnable, false); }

void CAFEDrvQ8::SetAFE(const PDAF::ISP::AFE& setting) {
  registerBase.write32(W(kAfeControl),
                       Move(registerBase.read32(W(kAfeControl)), setting.control, kAfeMoves));
  registerBase.write32(W(kAfeIndex), 0);
  for (const uint32_t entry : setting.inverseNoise) registerBase.write32(W(kAfeData), entry);
  // Words 1-27 of the setting, windowStart to scale, in their order.
  const auto* words = reinterpret_cast<const uint32_t*>(&setting.windowStart);
  for (uint32_t i = 0; i < kAfeRegisterWords; ++i) {
    registerBase.write32(W(kAfeFirst + i), words[i]);
  }
}

void CAFEDrvQ8::BypassAFE() {
  registerBase.clear32(W(kAfeControl), kAfeBypassed);
  for (uint32_t word : {kAfeFirst, kAfeFirst + 1}) {
    registerBase.write32(W(word), registerBase.read32(W(word)) & kAfeKept);
  }
}

// The processing unit.

CAFEProcDrvQ8::CAFEProcDrvQ8(const char* name, CObject* parent, uint32_t unit, uint32_t bank)
    : CDeviceDriver(name, parent,
                    hal::Window(hal::Address(q6isp::wire::BankBase(bank) + kUnits[unit & 1]))),
      dma(hal::Address(q6isp::wire::BankBase(bank) + kOutputDma[unit & 1])) {
  pdp = new CPDPDrvQ8(SubName(name, "PDP").text, this, registerBase.at(kPdp));
  goc = new CGOCDrvQ8(SubName(name, "GOC").text, this, registerBase.at(kGoc));
  afe = new CAFEDrvQ8(SubName(name, "AFE").text, this, registerBase.at(kAfe));
}

CAFEProcDrvQ8::~CAFEProcDrvQ8() {
  delete afe;
  delete goc;
  delete pdp;
}

void CAFEProcDrvQ8::SetInput(uint32_t selection, bool flag, uint32_t width, uint32_t height) {
  uint32_t input = kSelection.with(registerBase.read32(W(kInput)), selection & 3);
  registerBase.write32(W(kInput), kInputFlag.with(input, flag));
  uint32_t size = kWidth.with(registerBase.read32(W(kInputSize)), width & kWidth.max());
  registerBase.write32(W(kInputSize), kHeight.with(size, height & kHeight.max()));
}

void CAFEProcDrvQ8::SetCrop(uint32_t outWidth, uint32_t outHeight, uint32_t x0, uint32_t y0,
                            uint32_t x1, uint32_t y1, bool flag) {
  uint32_t size = kWidth.with(registerBase.read32(W(kOutputSize)), outWidth & kWidth.max());
  registerBase.write32(W(kOutputSize), kHeight.with(size, outHeight & kHeight.max()));
  registerBase.update32(W(kWindowX0), kCoordinate, x0 & kCoordinate.max());
  registerBase.update32(W(kWindowX1), kCoordinate, x1 & kCoordinate.max());
  registerBase.update32(W(kWindowY0), kCoordinate, y0 & kCoordinate.max());
  registerBase.update32(W(kWindowY1), kCoordinate, y1 & kCoordinate.max());
  registerBase.update32(W(kWindowFlag), kFlag, flag);
}

void CAFEProcDrvQ8::SetFPXTables(const PDAF::ISP::FPX& setting) { afe->SetFPXTables(setting); }

void CAFEProcDrvQ8::Bypass(uint32_t selection, bool flag, uint32_t width, uint32_t height) {
  SetInput(selection, flag, width, height);
  SetCrop(width, height, 0, 0, kBypassWidth, kBypassHeight, true);
  pdp->PDPBypass(true);
  goc->Enable(false);
  goc->RegionSet(0, 0, kBypassWidth, kBypassHeight);
  afe->Enable(false);
  afe->BypassFPX();
  afe->BypassFPC();
  afe->BypassAFE();
  AFEDMASetByteSize(0);
  AFEDMASetDataPointer(0);
  AFEDMAEnable(false);
}

void CAFEProcDrvQ8::Setup(const PDAF::ISP::AFEProc& setting, CBuffer* buffer, bool& dmaEnabled,
                          bool loadTables) {
  const auto header = [&](uint32_t index) { return setting.header[index]; };
  const auto channel = [&](uint32_t index) { return setting.channelWords[index]; };
  // Input and crop.
  const uint32_t input = header(kSetInput), inputSize = header(kSetInputSize);
  SetInput(static_cast<uint32_t>(kSelection.in(input)), kInputFlag.in(input),
           static_cast<uint32_t>(kWidth.in(inputSize)),
           static_cast<uint32_t>(kHeight.in(inputSize)));
  const uint32_t outputSize = header(kSetOutputSize);
  SetCrop(static_cast<uint32_t>(kWidth.in(outputSize)),
          static_cast<uint32_t>(kHeight.in(outputSize)), header(kSetWindow), header(kSetWindow + 2),
          header(kSetWindow + 1), header(kSetWindow + 3), (header(kSetWindowFlag) & 1) != 0);
  // Phase-detect pixels.
  if ((setting.pdp.w0 & 1) != 0) {
    pdp->PDPBypass(true);
  } else {
    pdp->PDPSetParams(setting.pdp, 0, 0);
  }
  // Gain, offsets and clips.
  goc->Enable((channel(kGocBypass) & 1) == 0);
  const uint32_t start = channel(kGocRegionStart), end = channel(kGocRegionEnd);
  goc->RegionSet(static_cast<uint32_t>(kCornerX.in(start)),
                 static_cast<uint32_t>(kCornerY.in(start)), static_cast<uint32_t>(kCornerX.in(end)),
                 static_cast<uint32_t>(kCornerY.in(end)));
  for (uint32_t c = 0; c < kChannels; ++c) {
    goc->GainSet(c, static_cast<uint16_t>(channel(kGains + c)));
    goc->OffsetsSet(c, channel(kOffsetsA + c), channel(kOffsetsB + c));
    goc->ClipsSet(c, channel(kClipLows + c), channel(kClipHighs + c));
  }
  // The AFE block.
  const bool fpxOn = (setting.fpx.enable & 1) != 0;
  const bool fpcOn = kFpcOn.in(setting.fpc.control);
  const bool afeOn = kAfeOn.in(setting.afe.control) != 0;
  if (fpxOn) {
    afe->Enable(true);
    if (loadTables) afe->SetFPXTables(setting.fpx);
    afe->SetFPX(setting.fpx);
  } else {
    afe->Enable(fpcOn || afeOn);
    afe->BypassFPX();
  }
  if (fpcOn) {
    afe->SetFPC(setting.fpc);
  } else {
    afe->BypassFPC();
  }
  if (afeOn) {
    afe->SetAFE(setting.afe);
  } else {
    afe->BypassAFE();
  }
  // The output DMA.
  const uint32_t size = setting.afe.dataSize;
  dmaEnabled = afeOn && buffer != nullptr && size != 0 && buffer->PlaneGet(0).size >= size;
  AFEDMAEnable(dmaEnabled);
  if (dmaEnabled) {
    AFEDMASetByteSize(size);
    const std::optional<hal::BusAddress> address = hal::BusAddressOf(buffer->DataGet().data());
    AFEDMASetDataPointer(address ? address->value() : 0);
    buffer->PayloadSet(size);
  } else {
    AFEDMASetByteSize(0);
    AFEDMASetDataPointer(0);
  }
}

void CAFEProcDrvQ8::AFEDMAEnable(bool enable) { dma.update32(W(kDmaControl), kFlag, enable); }

void CAFEProcDrvQ8::AFEDMASetByteSize(uint32_t bytes) {
  dma.update32(W(kDmaSize), kSize, (bytes / 4) & kSize.max());
}

void CAFEProcDrvQ8::AFEDMASetDataPointer(uint64_t address) {
  dma.update32(W(kDmaAddress), kAddress, static_cast<uint32_t>(address) >> kAddress.shift);
}
