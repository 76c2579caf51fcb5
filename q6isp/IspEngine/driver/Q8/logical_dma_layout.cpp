// Converting a logical DMA into register writes: the words of its own block by layout kind, its
// compression block, its compander words and the patch DMA. Each block goes out as one group, so
// that PIO mode gives one packet per block.
#include <algorithm>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/IspEngine/CIspHWRegConfig.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPRegActionQ8.h"
#include "q6isp/IspEngine/driver/Q8/logical_dma_registers.h"
#include "q6isp/IspEngine/wire/dma_map.h"
#include "vrn/core/CLogger.h"

namespace {

using namespace logical_dma;
namespace wire = q6isp::wire;

uint32_t DefaultAt(uint32_t offset) {
  CIspHWRegConfig* defaults = CIspHWRegConfig::pDefaultHWRegValue;
  return defaults != nullptr ? defaults->ReadRegValue(offset) : 0;
}

bool IsCompressionId(uint32_t dma) {
  return std::ranges::find(wire::kCompressionDmaIds, dma) != wire::kCompressionDmaIds.end();
}

uint32_t Pair13(uint32_t low, uint32_t high) { return (low & kMask13) | (high & kMask13) << 16; }
uint32_t Pair14(uint32_t low, uint32_t high) { return (low & kMask14) | (high & kMask14) << 16; }

/// Bits per pixel of a pixel format as the compression block sizes it; 0 for the others.
uint32_t BitsPerPixel(uint32_t format) {
  switch (format) {
    case 0:
    case 16:
    case 18:
    case 20:
      return 8;
    case 1:
    case 17:
    case 19:
    case 21:
      return 10;
    case 2:
      return 12;
    case 3:
      return 14;
    case 4:
      return 16;
    default:
      return 0;
  }
}

struct Tile {
  uint32_t width;
  uint32_t height;
};
/// By compression tile mode.
constexpr Tile kTiles[] = {{128, 1}, {32, 4}, {16, 8}};

uint32_t CeilDiv(uint32_t value, uint32_t by) { return (value + by - 1) / by; }

/// The compression geometry: header pitch, header size, body address, body size, fifth word.
struct Compression {
  uint64_t headerPitch;
  uint64_t headerSize;
  uint64_t bodyAddress;
  uint64_t bodySize;
  uint64_t fifth;
};

}  // namespace

uint32_t CISPLogicalDMAQ8::ControlWord() const {
  uint32_t control = kEnable.with(defaultControl, enable != 0);
  if (ctrlMode != kModeUnset) control = kMode.with(control, ctrlMode & 3);
  return control;
}

uint32_t CISPLogicalDMAQ8::FormatWord() const {
  return static_cast<uint32_t>(kFormatBase | kPixelFormat.of(pixelFormat) | kPack.of(packType & 1) |
                               kFlagA.of(fmtFlagA != 0) | kFlagB.of(fmtFlagB != 0));
}

uint32_t CISPLogicalDMAQ8::TransferControlWord() const {
  return static_cast<uint32_t>(kCtlLow.of(ctlLow) | kCtlMid.of(ctlMid) | kCtlHigh.of(ctlHigh));
}

uint32_t CISPLogicalDMAQ8::StrideWord() const { return compEnable ? 0 : stride & kStrideMask; }

uint32_t CISPLogicalDMAQ8::LayoutWords(uint32_t (&w)[17]) const {
  const uint32_t addressWord = static_cast<uint32_t>(address) & kAddressMask;
  w[0] = ControlWord();
  w[1] = static_cast<uint32_t>(kWord1Low.of(defaultWord1Low) | kWord1High.of(defaultWord1High));
  w[2] = static_cast<uint32_t>(kWord2Low.of(defaultWord2Low) | kWord2High.of(defaultWord2High));
  switch (dmaType) {
    case kRead2D:
      w[3] = FormatWord();
      w[4] = addressWord;
      w[5] = StrideWord();
      w[6] = Pair13(offsetX, offsetY);
      w[7] = Pair14(width, height);
      w[8] = TransferControlWord();
      return 9;
    case kRead2DWide:
      w[3] = FormatWord();
      w[4] = addressWord;
      w[5] = StrideWord();
      w[6] = offsetX & kMask20;
      w[7] = offsetY & kMask20;
      w[8] = width;
      w[9] = height;
      w[10] = TransferControlWord();
      return 11;
    case kWrite2D:
      w[3] = (wrFlag0 & 1u) | (wrFlag1 & 1u) << 1;
      w[4] = FormatWord();
      w[5] = addressWord;
      w[6] = StrideWord();
      w[7] = Pair13(offsetX, offsetY);
      w[8] = Pair14(width, height);
      w[9] = TransferControlWord();
      w[10] = DefaultAt(regOffset + 40) & 3;
      w[11] = Pair13(winX0, winY0);
      w[12] = Pair14(winX1, winY1);
      return 13;
    case kWrite2DWide:
      w[3] = 0;
      w[4] = FormatWord();
      w[5] = addressWord;
      w[6] = StrideWord();
      w[7] = offsetX & kMask20;
      w[8] = offsetY & kMask20;
      w[9] = width;
      w[10] = height;
      w[11] = TransferControlWord();
      w[12] = DefaultAt(regOffset + 48) & 3;
      w[13] = winX0;
      w[14] = winX1;
      w[15] = winY0;
      w[16] = winY1;
      return 17;
    case kReadLinear:
    case kWriteLinear:
      w[3] = 0;
      w[4] = addressWord;
      w[5] = base::ShiftRight(length, lengthShift) & kLengthMask;
      w[6] = DefaultAt(regOffset + 24) & 1;
      return 7;
    default:
      return 0;
  }
}

void CISPLogicalDMAQ8::Convert2HWAction(CISPRegActionQ8* action) {
  if (action == nullptr) return;
  ReadDefaults();
  const uint32_t control = ControlWord();
  uint32_t words[17];
  const uint32_t count = LayoutWords(words);
  if (count != 0) {
    if (!enable) {
      action->AddGroup(regOffset, &control, 1);
    } else {
      action->AddGroup(regOffset, words, count);
      const bool twoD = dmaType != kReadLinear && dmaType != kWriteLinear;
      if (twoD && IsCompressionId(dmaId)) EmitCompressionBlock(*action);
      if (cmpnCaps & wire::cmpn_caps::kCompander) {
        if (!twoD) EmitLinearCompander(*action, control);
        if (dmaType == kRead2D || dmaType == kWrite2D) EmitFrameCompander(*action, control);
      }
    }
  }
  if (hasPatchDma) EmitPatch(*action);
}

void CISPLogicalDMAQ8::EmitCompressionBlock(CISPRegActionQ8& action) const {
  if (compTileMode >= std::size(kTiles)) return;
  Compression c{};
  if (compBuffersSet) {
    c = {compBuffers[0], compBuffers[1], compBuffers[2], compBuffers[3],
         compBuffers[4] & kFifthMask};
  } else {
    const Tile tile = kTiles[compTileMode];
    const uint32_t pictureWidth = width + 2 * offsetX;
    const uint32_t pictureHeight = height + 2 * offsetY;
    const uint32_t bits = BitsPerPixel(pixelFormat);
    c.bodySize = ((pictureHeight * pictureWidth * bits + 7) / 8 + 127) & kBodySizeMask;
    const uint32_t pitch =
        CeilDiv(pictureWidth, tile.width) * base::ShiftLeft(4u, hdrGroupShift + hdrSizeShift);
    c.headerPitch = CeilDiv(pitch, 128) * 128;
    const uint32_t groups = base::ShiftLeft(1u, hdrGroupShift);
    const uint32_t rows = groups != 0 ? CeilDiv(CeilDiv(pictureHeight, tile.height), groups) : 0;
    c.headerSize = rows * c.headerPitch;
    c.bodyAddress = address + c.headerSize;
    c.fifth = 0;
  }
  const bool reads = dmaType == kRead2D || dmaType == kRead2DWide;
  static constexpr uint32_t kBlockAt[] = {kRead2DBytes,  0, kRead2DWideBytes, 0,
                                          kWrite2DBytes, 0, kWrite2DWideBytes};
  const uint32_t at = regOffset + kBlockAt[dmaType];
  const uint32_t controlAt = reads ? at + 12 : at;
  uint32_t control = kCompEnable.with(DefaultAt(controlAt), compEnable != 0);
  control = kCompGroupShift.with(kCompHeaderFlag.with(control, hdrFlag != 0), hdrGroupShift & 3u);
  const uint32_t bodyStart = static_cast<uint32_t>(c.bodyAddress) & kCompAlign;
  const uint32_t bodyEnd = static_cast<uint32_t>(c.bodyAddress + c.bodySize) & kCompAlign;
  const uint32_t headerEnd = static_cast<uint32_t>(address + c.headerSize) & kCompAlign;
  const uint32_t pitchWord = static_cast<uint32_t>(c.headerPitch) & kHeaderPitchMask;
  if (reads) {
    const uint32_t block[kReadCompressionWords] = {
        bodyStart, bodyEnd, headerEnd, control, pitchWord, 0, 0, 0, 0};
    action.AddGroup(at, block, kReadCompressionWords);
    return;
  }
  const uint32_t block[kWriteCompressionWords] = {
      control,
      pitchWord,
      bodyStart,
      bodyEnd,
      headerEnd,
      static_cast<uint32_t>(kCompHeaderFlag2.of((hdrFlag2 & 1) != 0)),
      DefaultAt(at + 24),
      DefaultAt(at + 28),
      static_cast<uint32_t>(c.fifth & kFifthMask),
      0};
  action.AddGroup(at, block, kWriteCompressionWords);
}

void CISPLogicalDMAQ8::EmitLinearCompander(CISPRegActionQ8& action, uint32_t control) {
  uint32_t p = regOffset + kLinearCompanderStart;
  if ((cmpnCaps & wire::cmpn_caps::kPre) && cmpnPre != nullptr) {
    action.AddGroup(p, cmpnPre, 1);
    p += 4;
  }
  if ((cmpnCaps & wire::cmpn_caps::kPre2) && cmpnPre2 != nullptr) {
    action.AddGroup(p, cmpnPre2, 1);
    p += 8;
  }
  if (cmpnCtrl == nullptr || cmpnParam == nullptr) return;
  action.AddGroup(p, cmpnCtrl, kCmpnCtrlWords);
  const uint32_t mode = static_cast<uint32_t>(kCmpnMode.in(cmpnCtrl[0]));
  if (mode != 0) {
    action.AddCompander(p, mode);
    if (streamId != CISPRegActionQ8::kNoStream) action.AddStreamTag(regOffset, control, streamId);
  }
  if (!cmpnParamDirty) return;
  const uint32_t distance = dmaId == 91   ? kParamDistance91
                            : dmaId == 94 ? kParamDistance94
                                          : kParamDistance;
  action.AddGroup(p + distance, cmpnParam, kCmpnParamWords);
  cmpnParamDirty = 0;
}

void CISPLogicalDMAQ8::EmitFrameCompander(CISPRegActionQ8& action, uint32_t control) {
  if (frmCmpn == nullptr) return;
  const bool compressed = IsCompressionId(dmaId);
  const uint32_t q =
      regOffset + (dmaType == kRead2D ? (compressed ? kFrameReadCompressed : kFrameRead)
                                      : (compressed ? kFrameWriteCompressed : kFrameWrite));
  action.AddGroup(q, frmCmpn, kFrmCmpnWords);
  if (kEnable.in(frmCmpn[0])) {
    action.AddCompander(q, frmCmpn[0]);
    if (streamId != CISPRegActionQ8::kNoStream) action.AddStreamTag(regOffset, control, streamId);
  }
  if ((cmpnCaps & wire::cmpn_caps::kFrameExtension) && frmCmpnExt != nullptr)
    action.AddGroup(q + kFrameExtensionDistance, frmCmpnExt, kFrmCmpnExtWords);
}

void CISPLogicalDMAQ8::EmitPatch(CISPRegActionQ8& action) {
  if (!patchEnable) {
    const uint32_t off = kPatchOff;
    action.AddGroup(wire::kPatchControl, &off, 1);
    return;
  }
  const uint32_t words[2] = {static_cast<uint32_t>(kPatchParam0.of(patchParam0) |
                                                   kPatchParam1.of(patchParam1) | kPatchOn.mask()),
                             patchParam2 & kPatchParam2Mask};
  action.AddGroup(wire::kPatchControl, words, 2);
  CLogger::Print("Here we setup the PatchDma for id %d\n", static_cast<int>(dmaId));
  action.AddPioPacketForATable(const_cast<uint32_t*>(patchTable),
                               static_cast<uint32_t>(patchTableBytes / 4), wire::kPatchTable,
                               kPatchTableMode);
}
