// Each frame's metadata applied to the statistics pipe: the black-level clip and offsets, the
// fixed statistics gains and offsets, the AF configuration, and the decimation and pre-ISP crop
// of every window and region. A decimation, pre-scale or crop change is tracked per register
// bank and applied at the next frame of each bank.
#include <algorithm>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/FESTAT/Q8/CFEStatQ8.h"
#include "q6isp/filters/FESTAT/Q8/fe_stat_af_inputs.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

namespace {

// Applies a 16.16 scale and drops the fraction: 1920 at 0x8000 gives 960. The product is 32 bits
// wide, so at scale 1.0, 0x10000, v must stay below 65536.
uint32_t Forward(uint32_t v, uint32_t scale) { return v * scale >> 16; }

bool SameRect(const sBTRect& a, const sBTRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

constexpr int kStatsOffset = -7483;

}  // namespace

void CFEStatQ8::MetaDataProcess(sProcessingFrameDescr* slot) {
  CFEStatQ3::MetaDataProcess(slot);
  sMetaData* meta = MetaOf(slot);
  if (meta == nullptr) return;
  // The lower clip level needs both flags: a reprocessed frame without built-in linearisation
  // keeps the higher one.
  const uint16_t clip =
      meta->tail.reprocessed != 0 && meta->tail.builtinLinearisation != 0 ? 0xFA1E : 0xFFBF;
  statDrv->BLCClipMaxSet(clip, clip, clip, clip);
  int offsets[6][3] = {};
  int gains[6][3] = {};
  // Rows 0 to 3 take the statistics offset and rows 4 and 5 take none. Row 0 alone has the larger
  // gain, about 1.13 times that of the others.
  for (size_t row = 0; row < 6; ++row) {
    for (size_t c = 0; c < 3; ++c) {
      offsets[row][c] = row < 4 ? kStatsOffset : 0;
      gains[row][c] = row == 0 ? 18496 : 16384;
    }
  }
  statDrv->AWBAEStatsDBOffsetSet(offsets);
  statDrv->AWBAEStatsDBGainSet(gains);
  statDrv->ColorHistogramConfig(3);
  static constexpr int kHistOffsets[3] = {kStatsOffset, kStatsOffset, kStatsOffset};
  static constexpr int kHistGains[3] = {16384, 16384, 16384};
  statDrv->ColorHistogramDBOffsetSet(kHistOffsets);
  statDrv->ColorHistogramDBGainSet(kHistGains);
  const fe_stat_af::Inputs af = fe_stat_af::InputsOf(*meta);
  // A hold skips both AF set-ups for the frame. The Quadrane override is considered only after the
  // tuned set-up.
  if (!af.holdConfiguration) {
    if (af.tunedConfiguration) {
      MetaDataProcessConfigAFStats(meta);
      if (af.quadrane) MetaDataProcessConfigAFQuadraneOverride(meta);
    } else {
      MetaDataProcessConfigDefaultAFStats(meta);
    }
  }
  for (uint32_t c = 0; c < 4; ++c) {
    // The black level is sent negated, as a 17-bit two's complement number: a level of 64 becomes
    // 0x1FFC0 and 0 stays 0.
    blc->OffsetsSet(c, (0u - blackLevel0[c]) & 0x1FFFF, (0u - blackLevel1[c]) & 0x1FFFF);
  }
  if (rawAvgMode != 0) statDrv->SlinEnable(false);
}

// Programs the register bank that the frame is not using, with the statistics blocks and their DMA
// transfers turned off, and then selects the frame's own bank again. The metadata check comes
// before the switch, so an early return leaves the bank selection alone.
void CFEStatQ8::MetaDataProcessConfigSIFRFrame(sProcessingFrameDescr* slot) {
  const sMetaData* meta = MetaOf(slot);
  if (meta == nullptr) return;
  const uint32_t bank = slot->bank;
  statDrv->RegisterBankSelect(bank != 1 ? kRegisterBank1 : kRegisterBank0);
  // The frame size is the full sensor input after the 16.16 pre-scale, without decimation, which
  // is set to 0 below.
  const uint32_t width = preScaleH * meta->windows.fullInput.width >> 16;
  const uint32_t height = preScaleV * meta->windows.fullInput.height >> 16;
  statDrv->Config(width, height,
                  static_cast<uint32_t>(q6isp::stream_word::kFirstPixel.in(meta->head.streamWord)));
  statDrv->SlinEnable(false);
  if (pdp != nullptr) pdp->PDPBypass(true);
  statDrv->DPREnable(false);
  statDrv->DecimationConfig(0, 0);
  for (uint16_t i = 0; i <= 6; ++i) statDrv->ThumbnailEnable(i, false);
  blc->Enable(false);
  lsc->LSCTableSet(0, 128);
  lsc->Enable(false);
  iblc->Enable(false);
  statDrv->FPNSEnable(false);
  statDrv->StatBESrcFrameSizeSet(width, height);
  for (uint32_t i = 0; i < q6isp::kAEAWBWindows; ++i) statDrv->AWBAECongfig(i, false);
  statDrv->AFLutEnable(false);
  for (uint32_t i = 0; i < q6isp::kAFWindows; ++i) statDrv->AFCongfig(i, false);
  static_cast<void>(statDrv->FPNSDMATransfer(0));
  statDrv->ColorHistogramEnable(false);
  statDrv->HistogramEnable(false);
  statDrv->Histogram0BEnable(false);
  statDrv->AFTileDMAOutputEnable(false);
  statDrv->ThumbnailDMATransfer(0, 0);
  statDrv->LocalHistogramEnable(false);
  statDrv->LocalHistogramDMATransfer(0, 0);
  statDrv->LumaRowSumEnable(false);
  statDrv->LumaColSumEnable(false);
  statDrv->TileMiscStatDMAOutputEnable(false);
  statDrv->StatsDMATransfer(0, 0, 0, 0, 0, 0);
  // Later register writes must reach the frame's own bank, so this selection has to stay last.
  statDrv->RegisterBankSelect(static_cast<eRegisterBankSelection>(bank));
}

// Collects decimation and crop changes for the frame's bank and reprograms the geometry if there
// are any. A decimation change raises the flags of both banks and each bank clears its own: one
// found on a frame of bank 0 is applied there at once and to bank 1 at that bank's next frame.
// Without metadata the stored crop is kept and pending flags are still served.
void CFEStatQ8::DecimationProcess(sProcessingFrameDescr* slot) {
  const sMetaData* meta = MetaOf(slot);
  const uint32_t bank = BankOf(slot) != 0 ? 1 : 0;
  bool cropChanged = false;
  if (meta != nullptr && CTuningParamService::instance != nullptr) TunedDecimation(*meta);
  if (meta != nullptr) {
    const auto& windows = meta->windows;
    const int32_t originX = windows.readOutOffsetX, originY = windows.readOutOffsetY;
    sBTRect crop{};
    // Both crops are relative to the read-out origin: an x of 100 with an origin of 16 is recorded
    // as 116.
    if (windows.altCropFlag != 0) {
      crop = {originX + windows.altCrop[0].get(), originY + windows.altCrop[1].get(),
              windows.altCrop[2].get(), windows.altCrop[3].get()};
    } else {
      crop = {windows.preIspCrop.x.get() + originX, windows.preIspCrop.y.get() + originY,
              windows.preIspCrop.width.get(), windows.preIspCrop.height.get()};
    }
    // The comparison is made per bank, so a new crop is noticed once on each of them and needs no
    // shared flag.
    if (!SameRect(crop, cropRecord[bank])) {
      cropRecord[bank] = crop;
      cropChanged = true;
    }
  }
  // This has to precede the update, which reads the crop through this pointer for the shading grid
  // and the SDEC region.
  preISPCrop = &cropRecord[bank];
  if (decimationChanged[bank] != 0 || preScaleChanged[bank] != 0 || cropChanged) {
    DecimationAndCropUpdate();
    decimationChanged[bank] = 0;
    preScaleChanged[bank] = 0;
  }
}

void CFEStatQ8::TunedDecimation(const sMetaData& meta) {
  CSensorTuningParam* tuning =
      CTuningParamService::instance->TuningParamsByID(meta.sensor.tuningParamId);
  unsigned char h = 0, v = 0;
  tuning->StatDecimationGet(meta.sensor.configurationIndex, meta.head.frameRate, &h, &v, false);
  // The comparison is with the applied shifts, not the requested ones. Once the update has taken a
  // request over, the same tuning values return here; otherwise both flags would be raised again
  // at every frame.
  if (h == shiftH && v == shiftV) return;
  decimation[0] = h;
  decimation[1] = v;
  decimationChanged[0] = 1;
  decimationChanged[1] = 1;
}

// Takes over the requested decimation and derives the geometry again from the stored rectangles.
// The shifts are copied first, because the size limits, the header and the driver call below use
// them.
void CFEStatQ8::DecimationAndCropUpdate() {
  shiftH = decimation[0];
  shiftV = decimation[1];
  const uint32_t hS = HScale(), vS = VScale();
  q6isp::_FE_3A_Stats_Q8& h = *statHdr;
  int32_t cropWidth = static_cast<uint16_t>(Forward(cropScaleWindow.width, hS));
  // The maximum applies before decimation, so it is shifted as well; 0 means no limit. With a
  // maximum of 4000 and a shift of 1, a scaled width of 2400 is cut to 2000.
  if (maxWidth != 0 && (maxWidth >> shiftH) < cropWidth) cropWidth = maxWidth >> shiftH;
  int32_t cropHeight = static_cast<uint16_t>(Forward(cropScaleWindow.height, vS));
  if (maxHeight != 0 && (maxHeight >> shiftV) < cropHeight) cropHeight = maxHeight >> shiftV;
  h.cropScaleWidth = static_cast<uint16_t>(cropWidth);
  h.cropScaleHeight = static_cast<uint16_t>(cropHeight);
  h.shiftH = shiftH;
  h.shiftV = shiftV;
  h.preScaleH = preScaleH;
  h.preScaleV = preScaleV;
  statDrv->DecimationConfig(shiftH, shiftV);

  // Windows 2 and 3 are left out of this pass. An empty rectangle counts as a window that was not
  // set.
  for (uint32_t i : {0u, 1u, 4u, 5u, 6u, 7u}) {
    if (aeRect[i].width != 0 && aeRect[i].height != 0) ConfigAWBWindow(i, aeRect[i]);
  }
  for (uint32_t i = 0; i < q6isp::kAFWindows; ++i) {
    if (afRect[i].width != 0 && afRect[i].height != 0) ConfigAFWindow(i, afRect[i]);
  }
  // The component constants serve as indices into componentRect, so those from kComponentBLC to
  // kComponentHist0B must stay consecutive.
  for (uint32_t component = kComponentBLC; component <= kComponentHist0B; ++component) {
    const sBTRect& rect = componentRect[component];
    if (rect.width != 0 && rect.height != 0) ReprogramComponent(component, rect);
  }
  ReprogramShadingGrid();
  const sCFEStatFPNSConfig scaled = ScaledFPNS();
  statDrv->FPNSConfigSet(&scaled);
  // The buffer sizes are derived from header fields, so this follows the region updates. It also
  // zeroes the AF tile dimensions in the header.
  StatHdrBufferFill();
  statDrv->SDECRegionSet(0, 0, maxWidth != 0 ? maxWidth : preISPCrop->width.get(),
                         maxHeight != 0 ? maxHeight : preISPCrop->height.get());
}

void CFEStatQ8::ReprogramComponent(uint32_t component, const sBTRect& rect) {
  const Region r = ConvertRegion(rect);
  q6isp::_FE_3A_Stats_Q8& h = *statHdr;
  switch (component) {
    case kComponentTiles: {
      if (tileInterval[0] == 0 || tileInterval[1] == 0) return;
      // The tile count comes from the unscaled rectangle and the tile size from the scaled one, so
      // a scale change alters the size and not the count. A width of 1920 at interval 32 has 60
      // tiles; scaled to 960, each is 16 wide. Here index 0 is vertical and index 1 horizontal,
      // the reverse of localHistBlock.
      const uint32_t nx = rect.width / tileInterval[1], ny = rect.height / tileInterval[0];
      const uint32_t tw = base::DivideOrZero(r.x1 - r.x0, nx) & ~3u;
      const uint32_t th = base::DivideOrZero(r.y1 - r.y0, ny) & ~3u;
      statDrv->TileRegisonSet(r.x0, r.y0, r.x0 + nx * tw, r.y0 + ny * th);
      statDrv->TileIntervalSet(static_cast<uint16_t>(th), static_cast<uint16_t>(tw));
      return StatHdrTileOffsetUpdate();
    }
    case kComponentThumbnail:
      if (thumbnailFactor[0] == 0 || thumbnailFactor[1] == 0) return;
      return ThumbnailProgram(rect);
    case kComponentLocalHist: {
      if (localHistBlock[0] == 0 || localHistBlock[1] == 0) return;
      const uint32_t nx = rect.width / localHistBlock[0], ny = rect.height / localHistBlock[1];
      // Block sizes are not rounded to multiples of 4 as tile sizes are. The region still ends on
      // a whole block, and a count of 0 gives size 0.
      const uint32_t cw = base::DivideOrZero(r.x1 - r.x0, nx);
      const uint32_t chh = base::DivideOrZero(r.y1 - r.y0, ny);
      statDrv->LocalHistRegionSet(r.x0, r.y0, r.x0 + cw * nx, r.y0 + chh * ny);
      statDrv->LocalHistogramBlockSizeSet(static_cast<uint16_t>(cw), static_cast<uint16_t>(chh));
      h.localHistSize = (cw * nx) << 16 | (chh * ny);
      h.localHistBlockWidth = static_cast<uint16_t>(cw);
      h.localHistBlockHeight = static_cast<uint16_t>(chh);
      return;
    }
    case kComponentFPNS:
      statDrv->FPNSRegionSet(r.x0, r.y0, r.x1, r.y1);
      h.fpnsSize = (r.x1 - r.x0) << 16 | (r.y1 - r.y0);
      return;
    // Neither is programmed from its stored rectangle here. DecimationAndCropUpdate sets the SDEC
    // region itself after the loop.
    case kComponentSlin:
    case kComponentSDEC:
      return;
    default:
      return ComponentRegionProgram(component, rect);
  }
}

void CFEStatQ8::ReprogramShadingGrid() {
  if (lscInterval[0] == 0 || lscInterval[1] == 0) return;
  const uint32_t hS = HScale(), vS = VScale();
  const uint32_t gx = hS * lscInterval[0] >> 16, gy = vS * lscInterval[1] >> 16;
  // The third argument is a reciprocal of the cell area scaled by 2^32: for gx and gy of 63 the
  // area is 4096 and the value 1048576.
  lsc->GridIntervalSet(gx, gy,
                       static_cast<uint32_t>(base::DivideOrZero(
                           uint64_t{1} << 32, (uint64_t{gy} + 1) * (uint64_t{gx} + 1))));
  // 32-bit arithmetic, and an interval that scales to 0 gives offset 0.
  const uint32_t px = (static_cast<uint32_t>(preISPCrop->x) + (lscOffset & 0xFFFF)) * hS >> 16;
  const uint32_t py = (static_cast<uint32_t>(preISPCrop->y) + (lscOffset >> 16)) * vS >> 16;
  // Expresses the crop origin in grid intervals with 15 fraction bits, rounded to nearest. For px
  // 10 and gx 64 the quotient is 20480 and the offset 5120, or 10/64 of 32768. The shift by 17
  // keeps all bits while px is below 32768.
  const uint32_t ox = ((base::DivideOrZero(px << 17, gx) >> 1) + 1) >> 1;
  const uint32_t oy = ((base::DivideOrZero(py << 17, gy) >> 1) + 1) >> 1;
  lsc->GridOffsetSet(ox, oy);
  // lscSpacing is packed like lscOffset, horizontal in the low half and vertical in the high half.
  lsc->GridSpacingSet(hS * (lscSpacing & 0xFFFF) >> 16, vS * (lscSpacing >> 16) >> 16);
}
