// The sensor interface's block and its front-end processor's, and the DMA channels of both.
#include "q6isp/drivers/FE/Q8/CSensorInterfaceQ8.h"

#include "base/bits.h"
#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/common/misc/CIspRTResourceManagerQ8.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/fe_dma.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/FE/Q8/CSensorInterfaceQ8";

namespace block = q6isp::wire::config_block;

constexpr uint32_t kInterfaces = q6isp::wire::kSensorInterfaceCount;
constexpr uint32_t kFrontEndProcessors = 4;
// Keeps the low 20 bits of an address, its place within a bank, since the banks are told apart by
// bit 20 of the distance from bank 0.
constexpr uint32_t kBlockOffsetMask = 0xF'FFFF;

// Sensor interface words.
constexpr uint32_t kControl = 0, kSplit = 1, kInputSelect = 2, kBandwidth = 12, kFormat = 13,
                   kSize = 14, kConfigInfo = 13;
constexpr base::Bit kEnable{0}, kSecondEnable{4}, kSplitEnable{16};
constexpr base::Field kSplitLine{.shift = 0, .width = 14};
constexpr base::Field kInput{.shift = 0, .width = 2};
constexpr base::Field kBandwidthA{.shift = 0, .width = 7}, kBandwidthB{.shift = 8, .width = 7},
    kDiagsBandwidthB{.shift = 9, .width = 6};
constexpr base::Field kPixelFormat{.shift = 8, .width = 4};
constexpr base::Field kWide{.shift = 0, .width = 14}, kTall{.shift = 16, .width = 14};

// Front-end processor words.
constexpr uint32_t kFepControl = 0, kSourceSize = 1, kCropStart = 2, kCropSize = 3, kPdmFirst = 4,
                   kPdmSecond = 20, kPdmThird = 36, kBinnedSize = 54, kScaleOffset = 55,
                   kThumbControl = 62, kThumbSizeA = 63, kThumbSizeB = 64, kThumbScale = 65,
                   kThumbScale2 = 67, kPreClipLow = 68, kPreClipHigh = 72, kPreClipParameter = 76;
constexpr base::Bit kPacked{0}, kBinning0{2}, kBinning1{3}, kBinClear{4}, kRun{6};
constexpr base::Field kPixelOffset{.shift = 0, .width = 16}, kPixelScale{.shift = 16, .width = 4};
constexpr base::Bit kThumbEnable{0}, kThumbFlag{1}, kThumbBit8{8}, kThumbBit11{11};
/// Bits 9 and 10 are both set by every thumbnail configuration.
constexpr base::Field kThumbMode{.shift = 9, .width = 2};
constexpr uint32_t kThumbModeValue = 3;
constexpr base::Field kScaleX{.shift = 0, .width = 8}, kScaleY{.shift = 16, .width = 8};
constexpr base::Field kClip{.shift = 0, .width = 16}, kClipParameter{.shift = 0, .width = 14};
constexpr uint32_t kPreClipValues = 4;
/// The three PDM parameters' fields; the other bits keep their value.
constexpr uint32_t kPdmFirstMask = 0x1FFF'FFF7, kPdmSecondMask = 0x1FFF'1FFF,
                   kPdmThirdMask = 0x07FF'07FF;
constexpr uint32_t kPdmEntries = 16;

/// The link kind whose sensor-interface input is 2.
constexpr int32_t kLinkNeedingInput2 = 1;
constexpr uint32_t kInputOfThatLink = 2;

constexpr uint64_t W(uint32_t word) { return 4 * uint64_t{word}; }

constexpr uint32_t OutputDma(uint32_t n) {
  // A table rather than a formula, because the channels are not evenly spaced: the first four are
  // 0xE0 apart, the last is 0xAC further on. The index must be below 5.
  constexpr uint32_t kOffsets[kInterfaces] = {0x906B4, 0x90794, 0x90874, 0x90954, 0x90A00};
  return kOffsets[n];
}
constexpr uint32_t FrontEndProcessor(uint32_t f) { return 0x10000 + 0x4000 * f; }
constexpr uint32_t ThumbnailDma(uint32_t f) { return 0x90680 + 0xE0 * f; }

hal::Window At(uint32_t bank, uint32_t offset) {
  return hal::Window(hal::Address(q6isp::wire::BankBase(bank) + offset));
}

uint32_t IndexOf(const hal::Window& base) {
  // With the bank removed, the same interface gives the same index in either bank. The match is on
  // the block's exact start, so an address further inside a block is not recognised.
  const uint64_t offset = base.base().value() & kBlockOffsetMask;
  for (uint32_t n = 0; n < kInterfaces; ++n) {
    if (offset == block::SensorInterface(n)) return n;
  }
  return CSensorInterfaceQ8::kNoInterface;
}

// Puts two 14-bit values into one word, the first at bit 0 and the second at bit 16, and keeps the
// other bits of `value`. Starting from 0, 1920 by 1080 gives 0x04380780. Crop also uses it for a
// position.
uint32_t SizeWord(uint32_t value, uint32_t width, uint32_t height) {
  return static_cast<uint32_t>(
      kTall.with(kWide.with(value, width & kWide.max()), height & kTall.max()));
}

// Rounds up, so 250 gives 3, 100 gives 1 and 0 stays 0.
uint32_t Hundreds(uint32_t value) { return (value + 99) / 100; }

}  // namespace

CSensorInterfaceQ8::CSensorInterfaceQ8(const char* name, CObject* parent, hal::Window firstBase,
                                       hal::Window secondBase)
    : CSensorInterface(name, parent, firstBase, secondBase), index(IndexOf(firstBase)) {
  // The object still exists after this return, with its DMA pointers null, so InputDMAGet and
  // OutputDMAGet return null for it.
  if (index == kNoInterface) {
    CLogger::Print("invalid sensor interface baseAddr\n");
    return;
  }
  // The distance from bank 0 has bit 20 set when the base lies in bank 1.
  primaryBank =
      static_cast<uint32_t>((firstBase.base().value() - q6isp::wire::kBank0Base) >> 20) & 1;
  const uint32_t other = 1 - primaryBank;
  const uint32_t input = q6isp::wire::fe_dma::SifInput(index);
  // Each channel gets the primary bank's window first, matching the order of the bases given to
  // this object. If the first base lies in bank 1, the channel's first window does too.
  inputDma = new CDMADrvQ8Src("SIFDMAIn", this, At(primaryBank, input), At(other, input));
  outputDma = new CDMADrvQ8Dst("SIFDMAOut", this, At(primaryBank, OutputDma(index)),
                               At(other, OutputDma(index)));
}

CSensorInterfaceQ8::~CSensorInterfaceQ8() {
  // Any of the three may be null, after an unrecognised base or while no processor is attached;
  // deleting null does nothing.
  delete thumbnailDma;
  delete outputDma;
  delete inputDma;
}

// The resource manager must already have given the channel a processor. A missing manager is
// handled like a channel that has none.
void CSensorInterfaceQ8::AttachFEP(unsigned int channel) {
  CIspRTResourceManagerQ8* manager = CIspRTResourceManagerQ8::q8Instance;
  const uint32_t fep =
      manager != nullptr ? manager->GetFEPIndex(channel) : CIspRTResourceManagerQ8::kNoFEP;
  // Attaching again replaces the thumbnail channel, so a pointer obtained earlier from
  // ThumbOutputDMAGet is no longer valid after this line.
  delete thumbnailDma;
  if (fep < kFrontEndProcessors) {
    const uint32_t other = 1 - primaryBank;
    fepPrimary = At(primaryBank, FrontEndProcessor(fep));
    fepOther = At(other, FrontEndProcessor(fep));
    thumbnailDma = new CDMADrvQ8Dst("ThumbDMAOut", this, At(primaryBank, ThumbnailDma(fep)),
                                    At(other, ThumbnailDma(fep)));
    return;
  }
  VRN_ERROR("Invalid fepId %d ", static_cast<int>(fep));
  // The channel is still created, over empty windows, so ThumbOutputDMAGet returns an object even
  // here. FEPAttached tells whether registers stand behind it.
  thumbnailDma = new CDMADrvQ8Dst("ThumbDMAOut", this, hal::Window(), hal::Window());
}

void CSensorInterfaceQ8::DettachFEP() {
  // Emptying the windows is what turns later processor operations into no-ops, because FepUpdate,
  // FepWrite and FepRead test fepPrimary.
  fepPrimary = hal::Window();
  fepOther = hal::Window();
  delete thumbnailDma;
  thumbnailDma = nullptr;
}

template <typename Part, typename Value>
void CSensorInterfaceQ8::FepUpdate(uint32_t word, Part part, Value value) {
  if (!fepPrimary) return;
  // Each bank goes through its own read-modify-write, so the bits outside `part` may differ
  // between the banks and stay different. FepWrite, by contrast, gives both banks the same whole
  // word.
  fepPrimary.update32(W(word), part, value);
  if (dualBankWrite) fepOther.update32(W(word), part, value);
}

uint32_t CSensorInterfaceQ8::FepRead(uint32_t word) const {
  // Reads come from the primary bank even with dual-bank writing on. The 0 returned without a
  // processor lets callers compute a new word that FepWrite then drops.
  return fepPrimary ? fepPrimary.read32(W(word)) : 0;
}

void CSensorInterfaceQ8::FepWrite(uint32_t word, uint32_t value) {
  if (!fepPrimary) return;
  fepPrimary.write32(W(word), value);
  if (dualBankWrite) fepOther.write32(W(word), value);
}

void CSensorInterfaceQ8::Enable(bool enable, bool flag) {
  // Both flags are merged before the write, so the interface never sees one changed without the
  // other, and the split enable in bit 16 keeps its value.
  uint32_t control = kEnable.with(Sif().read32(W(kControl)), enable);
  Sif().write32(W(kControl), kSecondEnable.with(control, flag));
  // Nothing in this class clears the run bit, and the methods that change other bits of the same
  // word keep it.
  FepUpdate(kFepControl, kRun, true);
}

void CSensorInterfaceQ8::Config(uint32_t width, uint32_t height, eFEPixelFormat format) {
  Sif().update32(W(kFormat), kPixelFormat, format & 15);
  Sif().write32(W(kSize), SizeWord(Sif().read32(W(kSize)), width, height));
}

void CSensorInterfaceQ8::ConfigFEPSrcSize(uint32_t width, uint32_t height) {
  FepWrite(kSourceSize, SizeWord(FepRead(kSourceSize), width, height));
}

void CSensorInterfaceQ8::Crop(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  // The start and size words have the same layout, so x and y are cut to 14 bits just as the width
  // and height are.
  FepWrite(kCropStart, SizeWord(FepRead(kCropStart), x, y));
  FepWrite(kCropSize, SizeWord(FepRead(kCropSize), width, height));
}

void CSensorInterfaceQ8::PixelScaleOffsetConfig(uint32_t scale, uint32_t offset) {
  // The offset takes bits 0-15 and the scale bits 16-19, so a scale of 2 with an offset of 64
  // gives 0x20040 in those bits.
  uint32_t value = FepRead(kScaleOffset);
  value = kPixelOffset.with(value, offset & kPixelOffset.max());
  FepWrite(kScaleOffset, kPixelScale.with(value, scale & kPixelScale.max()));
}

void CSensorInterfaceQ8::TimeCodeGet(uint32_t* low, uint32_t* high) {
  // The time code is in the configuration block, at a fixed address chosen by the interface index,
  // so primaryBank plays no part. The index must be a valid one.
  const hal::Window config{hal::Address(block::kBase)};
  *low = config.read32(block::SifTimeCodeLow(index));
  *high = config.read32(block::SifTimeCodeHigh(index));
}

void CSensorInterfaceQ8::BinConfig(bool enable, uint32_t width, uint32_t height) {
  uint32_t control = FepRead(kFepControl);
  control = kBinning1.with(kBinning0.with(control, enable), enable);
  // The packed bit is the inverse of binning, so this call overrides an earlier SifDMAPacked. A
  // control word of 0x40 becomes 0x4C with binning on and 0x41 with it off.
  control = kBinClear.with(kPacked.with(control, !enable), false);
  FepWrite(kFepControl, control);
  // Starts from 0 instead of the register's value, so the bits outside the two sizes are cleared.
  // The size is written with binning off as well.
  FepWrite(kBinnedSize, SizeWord(0, width, height));
}

void CSensorInterfaceQ8::SifDMAPacked(bool packed) { FepUpdate(kFepControl, kPacked, packed); }

void CSensorInterfaceQ8::InputSet(eImageSensorInterface sensorInterface, unsigned int channel) {
  // A non-zero interface selects its own low two bits, so 3 gives input 3. For interface 0 the
  // channel's connectivity record decides: input 2 for link kind 1, and input 0 for other kinds or
  // when there is no record.
  uint32_t selection = sensorInterface & 3;
  if (sensorInterface == 0) {
    const sChannelConnectivity* record = GetConnectivityMapping(channel);
    selection = record != nullptr && record->mipi == kLinkNeedingInput2 ? kInputOfThatLink : 0;
  }
  Sif().update32(W(kInputSelect), kInput, selection);
}

CDMADrv* CSensorInterfaceQ8::InputDMAGet() { return inputDma; }
CDMADrv* CSensorInterfaceQ8::OutputDMAGet() { return outputDma; }
// Null until AttachFEP and again after DettachFEP. The object keeps ownership of the channels that
// these three getters return.
CDMADrv* CSensorInterfaceQ8::ThumbOutputDMAGet() { return thumbnailDma; }

const sChannelConnectivity* CSensorInterfaceQ8::GetConnectivityMapping(unsigned int channel) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  return configurator != nullptr ? configurator->ConnectivitiesGet(channel) : nullptr;
}

void CSensorInterfaceQ8::UpdateBandwidth(uint32_t a, uint32_t b) {
  // For 250 and 1000 the fields hold 3 and 10, making 0xA03, or 0x1403 in a diagnostics image,
  // where the second field starts one bit higher and is one bit narrower. The masks drop high bits
  // rather than saturate: the first value fits up to 12700, the second up to 12700 or, for
  // diagnostics, 6300.
  uint32_t value = static_cast<uint32_t>(kBandwidthA.of(Hundreds(a) & kBandwidthA.max()));
  value |= CEnvironment::IsDiagsImage()
               ? static_cast<uint32_t>(kDiagsBandwidthB.of(Hundreds(b) & kDiagsBandwidthB.max()))
               : static_cast<uint32_t>(kBandwidthB.of(Hundreds(b) & kBandwidthB.max()));
  Sif().write32(W(kBandwidth), value);
}

void CSensorInterfaceQ8::ThumbConfig(bool enable, uint32_t widthA, uint32_t heightA,
                                     uint32_t widthB, uint32_t heightB, bool flag) {
  // The two updates below use the windows directly, without the check inside FepUpdate, so this
  // test has to come first.
  if (!fepPrimary) return;
  // Packing is turned off in both banks whether or not dual-bank writing is on, and also when
  // `enable` is false. The writes after these two follow the dual-bank setting.
  fepPrimary.update32(W(kFepControl), kPacked, false);
  fepOther.update32(W(kFepControl), kPacked, false);
  uint32_t control = FepRead(kThumbControl);
  control = kThumbFlag.with(kThumbEnable.with(control, enable), flag);
  // Bits 8 and 11 are cleared around the mode field. From a control word of 0, enabling without
  // the flag ends as 0x601.
  control = kThumbBit11.with(kThumbBit8.with(control, false), false);
  FepWrite(kThumbControl, kThumbMode.with(control, kThumbModeValue));
  FepWrite(kThumbSizeA, SizeWord(FepRead(kThumbSizeA), widthA, heightA));
  FepWrite(kThumbSizeB, SizeWord(FepRead(kThumbSizeB), widthB, heightB));
}

void CSensorInterfaceQ8::ThumbDownScaleSet(uint32_t x, uint32_t y) {
  uint32_t value = FepRead(kThumbScale);
  FepWrite(kThumbScale, kScaleY.with(kScaleX.with(value, x & 0xFF), y & 0xFF));
  value = FepRead(kThumbScale2);
  // The second scale word holds twice the first, cut to 8 bits: 100 is stored as 200. From 128 up
  // the doubled value loses its top bit, so 200 is stored as 144.
  FepWrite(kThumbScale2, kScaleY.with(kScaleX.with(value, 2 * x & 0xFE), 2 * y & 0xFE));
}

void CSensorInterfaceQ8::PreClipSet(uint16_t* low, uint16_t* high, uint32_t count,
                                    uint32_t parameter) {
  // Extra values are ignored, and with fewer than four the remaining registers keep their old
  // limits. The parameter below is written even for a count of 0.
  for (uint32_t i = 0; i < count && i < kPreClipValues; ++i) {
    FepUpdate(kPreClipLow + i, kClip, low[i]);
    FepUpdate(kPreClipHigh + i, kClip, high[i]);
  }
  FepUpdate(kPreClipParameter, kClipParameter, parameter & kClipParameter.max());
}

void CSensorInterfaceQ8::PDMSetParams(const PDMParams* params) {
  // Changes the bits under the mask and keeps the rest as the primary bank has them; for the first
  // parameter those are bit 3 and bits 29-31. With dual-bank writing the merged word goes to both
  // banks.
  const auto replace = [this](uint32_t word, uint32_t mask, uint32_t value) {
    FepWrite(word, (FepRead(word) & ~mask) | (value & mask));
  };
  for (uint32_t i = 0; i < kPdmEntries; ++i) {
    // The parameters form three runs of 16 words, so entry 5 goes to words 9, 25 and 41.
    replace(kPdmFirst + i, kPdmFirstMask, params->first[i]);
    replace(kPdmSecond + i, kPdmSecondMask, params->second[i]);
    replace(kPdmThird + i, kPdmThirdMask, params->third[i]);
  }
}

void CSensorInterfaceQ8::SifrSplitConfig(bool enable, uint32_t line) {
  // The split enable shares its word with the two bits that Enable sets; both methods read before
  // they write, so they can be called in either order.
  Sif().update32(W(kControl), kSplitEnable, enable);
  Sif().update32(W(kSplit), kSplitLine, line & kSplitLine.max());
}

// Copies out words 13 to 16 as they stand. The first two are the words that Config writes, the
// format and the size.
void CSensorInterfaceQ8::GetConfigInfo(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) {
  *a = Sif().read32(W(kConfigInfo));
  *b = Sif().read32(W(kConfigInfo + 1));
  *c = Sif().read32(W(kConfigInfo + 2));
  *d = Sif().read32(W(kConfigInfo + 3));
}
