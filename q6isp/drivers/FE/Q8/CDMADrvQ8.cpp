// The front end's DMA channels: the fields that both kinds share, over their kind's word layout,
// and the destination channel's region and compression words.
#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"

#include "base/bits.h"
#include "q6isp/drivers/FE/wire/fe_dma.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr uint32_t kEnableWord = 0, kBlocksWord = 1, kCompandWord = 3;
constexpr base::Bit kEnable{0};
constexpr base::Field kBlocks{.shift = 0, .width = 11};
constexpr base::Bit kCompandA{18}, kCompandB{19};

namespace format {
constexpr base::Field kFormat{.shift = 8, .width = 8};
constexpr base::Bit kUnpacked{16};
constexpr base::Bit kCompander{18}, kExpander{19};
}  // namespace format

constexpr base::Field kAddress{.shift = 6, .width = 26};
constexpr base::Field kStride{.shift = 6, .width = 10};
/// x and y of a start offset or region (13 bits), width and height of a size (14 bits).
constexpr unsigned kPositionBits = 13, kSizeBits = 14;
constexpr unsigned kSecondHalf = 16;

namespace scale {
constexpr base::Field kOffset{.shift = 0, .width = 16};
constexpr base::Field kScale{.shift = 16, .width = 4};
constexpr base::Bit kFlag{20};
}  // namespace scale

// The destination channel's own words.
constexpr uint32_t kRegionOffsetWord = 11, kRegionSizeWord = 12;
constexpr uint32_t kCompressionWord = 13, kTileOffsetWord = 14;
constexpr uint32_t kHeaderWord = 15, kPayloadWord = 16, kHeaderCopyWord = 17;
constexpr uint32_t kCompressionClearWord = 21, kTileOffsetReadWord = 22;
constexpr base::Field kTileOffset{.shift = 2, .width = 28};
constexpr base::Field kCompressionAddress{.shift = 7, .width = 25};
constexpr base::Field kLow28{.shift = 0, .width = 28};

constexpr const CDMADrvQ8::Layout& kDestinationLayout = q6isp::wire::fe_dma::kDestination;
constexpr const CDMADrvQ8::Layout& kSourceLayout = q6isp::wire::fe_dma::kSource;

constexpr uint32_t kFormatWithExpander = kDMARaw10;
constexpr uint32_t kModeCompanderOff = 0, kModeCompanderExpander = 1, kModeCompander = 2;

}  // namespace

void CDMADrvQ8::WriteXY(uint32_t word, uint32_t x, uint32_t y, unsigned width) {
  const base::Field low{.shift = 0, .width = width};
  const base::Field high{.shift = kSecondHalf, .width = width};
  uint32_t value = registerBase.read32(Word(word));
  value = low.with(value, x);
  registerBase.write32(Word(word), high.with(value, y));
}

bool CDMADrvQ8::Enabled() const { return kEnable.in(registerBase.read32(Word(kEnableWord))); }

void CDMADrvQ8::Config(uint32_t width, uint32_t height, eDMAPixelFormat pixelFormat,
                       eFEPixelPackType pack, eDMACompandExpandType mode) {
  WriteXY(layout_.size, width, height, kSizeBits);
  ConfigFormat(pixelFormat, pack, mode);
}

void CDMADrvQ8::ConfigFormat(eDMAPixelFormat pixelFormat, eFEPixelPackType pack,
                             eDMACompandExpandType mode) {
  uint32_t value = registerBase.read32(Word(layout_.format));
  value = format::kFormat.with(value, pixelFormat);
  value = format::kUnpacked.with(value, (pack & 1) != 0);
  if (mode == kModeCompanderOff) {
    value = format::kCompander.with(value, false);
  } else if (mode == kModeCompanderExpander) {
    value = format::kCompander.with(value, true);
    value = format::kExpander.with(value, pixelFormat == kFormatWithExpander);
  } else if (mode == kModeCompander) {
    value = format::kExpander.with(format::kCompander.with(value, true), false);
  }
  registerBase.write32(Word(layout_.format), value);
}

void CDMADrvQ8::Enable(bool enable) { registerBase.update32(Word(kEnableWord), kEnable, enable); }

void CDMADrvQ8::DMAConfig(uint64_t address, uint32_t stride, uint32_t x, uint32_t y) {
  WriteXY(layout_.offset, x, y, kPositionBits);
  DMAConfigBaseStride(address, stride);
}

void CDMADrvQ8::DMAConfigBaseStride(uint64_t address, uint32_t stride) {
  registerBase.update32(Word(layout_.address), kAddress, static_cast<uint32_t>(address) >> 6);
  registerBase.update32(Word(layout_.stride), kStride, (stride & 0xFFC0) >> 6);
}

void CDMADrvQ8::PixelScaleOffsetConfig(uint32_t pixelScale, uint32_t offset, bool flag) {
  uint32_t value = registerBase.read32(Word(layout_.scale));
  value = scale::kOffset.with(value, offset);
  value = scale::kScale.with(value, pixelScale & 15);
  registerBase.write32(Word(layout_.scale), scale::kFlag.with(value, flag));
}

void CDMADrvQ8::DMAConfigInfoGet(uint32_t, sCIspMetaDataShared*) {
  // The host-metadata service hands out the frame's entries; until it exists there is none to
  // fill, as for a frame whose section is full.
  if (!Enabled()) return;
}

void CDMADrvQ8::CompandSet(bool a, bool b) {
  uint32_t value = registerBase.read32(Word(kCompandWord));
  value = kCompandA.with(value, a);
  registerBase.write32(Word(kCompandWord), kCompandB.with(value, b));
}

int CDMADrvQ8::Info() const {
  const int result = CDMADrv::Info();
  if (!Enabled()) return result;
  const uint32_t size = registerBase.read32(Word(layout_.size));
  const uint32_t width = size & 0x3FFF;
  const uint32_t height = size >> kSecondHalf & 0x3FFF;
  const uint32_t formatWord = registerBase.read32(Word(layout_.format));
  const auto pixelFormat = static_cast<eDMAPixelFormat>(format::kFormat.in(formatWord));
  const uint32_t bytesPerPixel = (GetBitsPerPixel(pixelFormat) + 7u) / 8;
  CLogger::Log(" %s: Width: (%04d), Height: (%04d), Size: (%d), Format: %s %s, Nblks (%d). \n",
               NameGet(), width, height, width * height * bytesPerPixel,
               GetDMAPixelFormatString(pixelFormat),
               format::kUnpacked.in(formatWord) ? "UNPACKED" : "PACKED",
               static_cast<uint32_t>(kBlocks.in(registerBase.read32(Word(kBlocksWord)))));
  return result;
}

// The destination channel.

CDMADrvQ8Dst::CDMADrvQ8Dst(const char* name, CObject* parent, hal::Window bank0, hal::Window bank1)
    : CDMADrvQ8(name, parent, bank0, bank1, kDestinationLayout) {}

void CDMADrvQ8Dst::CmpEnable(bool enable) {
  registerBase.update32(Word(kCompressionWord), kEnable, enable);
  Enable(enable);
}

void CDMADrvQ8Dst::CmpEnableGet(uint8_t* enabled) {
  *enabled = kEnable.in(registerBase.read32(Word(kCompressionWord))) ? 1 : 0;
}

void CDMADrvQ8Dst::DMACmpConfig(uint64_t address, uint32_t headerOffset, uint32_t payloadOffset,
                                uint32_t tileOffset) {
  const uint64_t header = address + headerOffset;
  const auto headerField = static_cast<uint32_t>(header) >> 7;
  const auto payloadField = static_cast<uint32_t>(header + payloadOffset) >> 7;
  registerBase.update32(Word(kHeaderWord), kCompressionAddress, headerField);
  registerBase.update32(Word(kPayloadWord), kCompressionAddress, payloadField);
  registerBase.update32(Word(kHeaderCopyWord), kCompressionAddress, headerField);
  registerBase.update32(Word(kCompressionClearWord), kLow28, 0u);
  registerBase.update32(Word(kTileOffsetWord), kTileOffset, tileOffset >> 2);
}

void CDMADrvQ8Dst::RegionSet(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  WriteXY(kRegionOffsetWord, x, y, kPositionBits);
  WriteXY(kRegionSizeWord, width, height, kSizeBits);
}

void CDMADrvQ8Dst::RegionGet(uint32_t* x, uint32_t* y, uint32_t* width, uint32_t* height) {
  const uint32_t offset = registerBase.read32(Word(kRegionOffsetWord));
  const uint32_t size = registerBase.read32(Word(kRegionSizeWord));
  *x = offset & 0x1FFF;
  *y = offset >> kSecondHalf & 0x1FFF;
  *width = size & 0x3FFF;
  *height = size >> kSecondHalf & 0x3FFF;
}

uint32_t CDMADrvQ8Dst::DMACmpTileOffsetGet() {
  return static_cast<uint32_t>(kLow28.in(registerBase.read32(Word(kTileOffsetReadWord))));
}

// The source channel.

CDMADrvQ8Src::CDMADrvQ8Src(const char* name, CObject* parent, hal::Window bank0, hal::Window bank1)
    : CDMADrvQ8(name, parent, bank0, bank1, kSourceLayout) {}

void CDMADrvQ8Src::SrcSizeSet(uint32_t width, uint32_t height) {
  WriteXY(layout_.size, width, height, kSizeBits);
}

void CDMADrvQ8Src::OffsetSet(uint32_t x, uint32_t y) {
  WriteXY(layout_.offset, x, y, kPositionBits);
}
