// The statistics components with a region of their own (histograms, luma sums, tiles, thumbnails,
// local histograms, fixed-pattern noise), the black-level, lens-shading and colour-conversion
// stages in front of them, and the filter settings that are handed to the statistics driver.
// Regions are given in input coordinates and converted like the windows.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/FESTAT/CFEStatQ3.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/FESTAT/CFEStatQ3";

using namespace fe_stat;

// Multiplies by a fixed-point factor with 16 fraction bits and rounds down, so 65536 means 1.0 and
// 1000 at 32768 gives 500. The product is formed in 32 bits; at factor 65536, v has to stay below
// 65536 to survive it.
uint32_t Forward(uint32_t v, uint32_t scale) { return v * scale >> 16; }

// Writes the four overlay words together, so a caller can't leave one of them from an earlier
// state.
void SetOverlayRegion(q6isp::_FE_3A_Stats_Q8& header, uint32_t a, uint32_t b, uint32_t c,
                      uint32_t d) {
  header.overlayRegion[0] = a;
  header.overlayRegion[1] = b;
  header.overlayRegion[2] = c;
  header.overlayRegion[3] = d;
}

}  // namespace

// Moves a rectangle from input coordinates into the crop, scales it and returns start and
// exclusive end in engine pixels. With crop x 100, crop width 2000 and a horizontal factor of
// 32768, x 300 and width 400 give x0 = 200 / 2 = 100 and x1 = 600 / 2 = 300.
CFEStatQ3::Region CFEStatQ3::ConvertRegion(const sBTRect& rect) const {
  const int32_t cx = preISPCrop->x, cy = preISPCrop->y;
  const uint32_t cw = preISPCrop->width, ch = preISPCrop->height;
  const uint32_t hS = HScale(), vS = VScale();
  Region region{};
  // Subtracting the crop origin is done signed and clamped at 0 before the cast; a start left of
  // the crop would otherwise become a huge unsigned number.
  region.x0 = Forward(static_cast<uint32_t>(std::max(rect.x - cx, 0)), hS) & 0xFFFF;
  region.y0 = Forward(static_cast<uint32_t>(std::max(rect.y - cy, 0)), vS) & 0xFFFF;
  // The end is held at 8 input pixels or more, so a rectangle lying wholly left of the crop still
  // leaves a narrow strip. With crop x 100, x 0 and width 50, the end would be -50 and becomes 8.
  uint32_t right =
      static_cast<uint32_t>(std::max(rect.x + static_cast<int32_t>(rect.width) - cx, 8));
  // A crop width of 0 means that no crop is known, and the end is then not limited by it.
  if (cw != 0) right = std::min(right & 0xFFFF, cw);
  region.x1 = Forward(right & 0xFFFF, hS) & 0xFFFF;
  // maxWidth is in pixels before the shift, so it is shifted down before it is compared with the
  // scaled end. Zero means no limit.
  if (maxWidth != 0) region.x1 = std::min<uint32_t>(region.x1, maxWidth >> shiftH);
  uint32_t bottom =
      static_cast<uint32_t>(std::max(rect.y + static_cast<int32_t>(rect.height) - cy, 8));
  if (ch != 0) bottom = std::min(bottom & 0xFFFF, ch);
  region.y1 = Forward(bottom & 0xFFFF, vS) & 0xFFFF;
  if (maxHeight != 0) region.y1 = std::min<uint32_t>(region.y1, maxHeight >> shiftV);
  return region;
}

// Packs the scaled width into the upper half and the scaled height into the lower half. The width
// needs no shift, because its integer part already sits in the upper 16 bits of the product: 640 x
// 480 at 32768 gives 0x014000F0, that is 320 and 240. The rectangle's own size is used, before any
// clipping to the crop.
uint32_t CFEStatQ3::SizeWordOf(const sBTRect& rect) const {
  return ((rect.width * HScale()) & 0xFFFF0000) | (Forward(rect.height, VScale()) & 0xFFFF);
}

// Gives the stored AF tile region in engine pixels relative to the crop. When no region with an
// area is stored it returns -1 and leaves the four outputs unwritten, so callers must test the
// result before reading them; UpdateAFWindow uses it as its validity test.
int CFEStatQ3::GetAdjustedPreISPCropInput(uint32_t* x, uint32_t* y, uint32_t* width,
                                          uint32_t* height) const {
  const sBTRect& stored = componentRect[kComponentAFTile];
  if (stored.width == 0 || stored.height == 0) return -1;
  const Region region = ConvertRegion(stored);
  *x = region.x0;
  *y = region.y0;
  *width = region.x1 - region.x0;
  *height = region.y1 - region.y0;
  return 0;
}

// Components.

void CFEStatQ3::CmdComponentEnable(void* record) {
  // The record carries no type tag that is checked here, so whoever dispatches the command must
  // pass the matching structure. The same holds for the other Cmd methods.
  const auto& command = *static_cast<IndexEnable*>(record);
  const bool enable = command.enable != 0;
  // Components that have an enable field in the statistics header get the flag there as well as in
  // the driver. The two must change together, or a consumer would look for data the engine doesn't
  // produce, or skip data it does.
  switch (command.index) {
    case kComponentDPR:
      return statDrv->DPREnable(enable);
    case kComponentBLC:
      return blc->Enable(enable);
    // One component index drives two stages, iblc and afiblc; enable and region are given to both
    // so that they stay alike.
    case kComponentIBLC:
      iblc->Enable(enable);
      return afiblc->Enable(enable);
    case kComponentColorHist:
      statDrv->ColorHistogramEnable(enable);
      statHdr->colorHistEnable = enable;
      return;
    case kComponentLumaSum:
      statDrv->LumaRowSumEnable(enable);
      statHdr->lumaRowSumEnable = enable;
      return;
    case kComponentHist0:
      statDrv->HistogramEnable(enable);
      statHdr->hist0Enable = enable;
      return;
    case kComponentHist1:
      statDrv->Histogram1Enable(enable);
      statHdr->hist1Enable = enable;
      return;
    case kComponentLSC:
      return lsc->Enable(enable);
    case kComponentLocalHist:
      statDrv->LocalHistogramEnable(enable);
      statHdr->localHistEnable = enable;
      return;
    case kComponentFPNS:
      statDrv->FPNSEnable(enable);
      statHdr->fpnsEnable = enable;
      return;
    case kComponentSlin:
      return statDrv->SlinEnable(enable);
    case kComponentHist0B:
      statDrv->Histogram0BEnable(enable);
      statHdr->hist0BEnable = enable;
      return;
    // An unknown index is ignored without a log message or an error.
    default:
      return;
  }
}

// Remembers the rectangle in input coordinates and then programs it. Index 0 and indices from
// kComponentCount upwards are refused first, because the index is used directly on componentRect.
void CFEStatQ3::CmdComponentRegionSet(void* record) {
  const auto& command = *static_cast<IndexRect*>(record);
  const uint32_t component = command.index;
  if (component == 0 || component >= kComponentCount) return;
  // These two components have no remembered rectangle: SDEC is programmed straight from the
  // command, and Slin has no region to program.
  if (component != kComponentSlin && component != kComponentSDEC) {
    componentRect[component] = command.rect;
  }
  ComponentRegionProgram(component, command.rect);
}

// Sends a region to the stage that owns it. SDEC, AF tile and Slin are dealt with before the
// conversion since they don't use converted coordinates; the rest share one ConvertRegion result.
void CFEStatQ3::ComponentRegionProgram(uint32_t component, const sBTRect& rect) {
  if (component == kComponentSDEC) {
    // SDEC takes the rectangle as given, with neither crop nor scale applied, but as start and
    // end: x 10 with width 100 is passed as 10 and 110.
    statDrv->SDECRegionSet(static_cast<uint32_t>(rect.x), static_cast<uint32_t>(rect.y),
                           static_cast<uint32_t>(rect.x) + rect.width,
                           static_cast<uint32_t>(rect.y) + rect.height);
    return;
  }
  if (component == kComponentAFTile) {
    // The AF tile region isn't programmed here. It only marks the overlay words in the header, and
    // only for channel numbers up to 1; the rectangle itself is read later from componentRect.
    if (ChannelGet() <= 1) SetOverlayRegion(*statHdr, 1, 0, 0, 0);
    return;
  }
  if (component == kComponentSlin) return;
  const Region r = ConvertRegion(rect);
  switch (component) {
    case kComponentBLC:
      return blc->RegionSet(r.x0, r.y0, r.x1, r.y1);
    case kComponentIBLC:
      iblc->RegionSet(r.x0, r.y0, r.x1, r.y1);
      return afiblc->RegionSet(r.x0, r.y0, r.x1, r.y1);
    case kComponentColorHist:
      return statDrv->ColorHistogramRegionSet(r.x0, r.y0, r.x1, r.y1);
    case kComponentLumaSum:
      statDrv->LumaRowSumRegionSet(r.x0, r.y0, r.x1, r.y1);
      // Row and column counts come from the converted region, after clipping, so they describe
      // what was programmed and not what was asked for.
      statHdr->lumaRows = static_cast<uint16_t>(r.y1 - r.y0);
      statHdr->lumaColumns = static_cast<uint16_t>(r.x1 - r.x0);
      return;
    case kComponentHist0:
      return statDrv->HistogramRegionSet(r.x0, r.y0, r.x1, r.y1);
    case kComponentHist1:
      return statDrv->Histogram1RegionSet(r.x0, r.y0, r.x1, r.y1);
    case kComponentTiles:
      statDrv->TileRegisonSet(r.x0, r.y0, r.x1, r.y1);
      // The header's tile offsets are refreshed straight after the driver gets a new tile region;
      // CmdStatZoomUpdate keeps the same order.
      return StatHdrTileOffsetUpdate();
    case kComponentLSC:
      return lsc->RegionSet(r.x0, r.y0, r.x1, r.y1);
    case kComponentThumbnail:
      statDrv->ThumbnailRegionSet(r.x0, r.y0, r.x1, r.y1);
      // Origin and size change here, while the cell size in the header stays as it was.
      // ThumbnailProgram is the path that works out cells and region together.
      statHdr->thumbnailOriginX = static_cast<uint16_t>(r.x0);
      statHdr->thumbnailOriginY = static_cast<uint16_t>(r.y0);
      statHdr->thumbnailSize = SizeWordOf(rect);
      return;
    case kComponentLocalHist:
      statDrv->LocalHistRegionSet(r.x0, r.y0, r.x1, r.y1);
      statHdr->localHistSize = SizeWordOf(rect);
      return;
    case kComponentFPNS:
      statDrv->FPNSRegionSet(r.x0, r.y0, r.x1, r.y1);
      statHdr->fpnsSize = SizeWordOf(rect);
      return;
    case kComponentHist0B:
      return statDrv->Histogram0BRegionSet(r.x0, r.y0, r.x1, r.y1);
    default:
      return;
  }
}

void CFEStatQ3::CmdComponentRegionGet(void* record) {
  auto& command = *static_cast<IndexRect*>(record);
  // Without a driver the record is left as the caller filled it.
  if (statDrv == nullptr) return;
  sBTRect rect = command.rect;
  statDrv->RegionGet(command.index, &rect);
  // The crop origin is left out of this conversion because it is added just below; passing true
  // would add it twice. SDEC skips the scaling, as it was programmed unscaled.
  if (command.index != kComponentSDEC) rect = ToInput(rect, false);
  rect.x += preISPCrop->x;
  rect.y += preISPCrop->y;
  command.rect = rect;
}

// Tiles and zoom.

void CFEStatQ3::TileIntervalStore(uint16_t a, uint16_t b) {
  // The pair is stored in swapped order and in input units: entry 0 is the vertical interval b,
  // entry 1 the horizontal interval a.
  tileInterval[0] = b;
  tileInterval[1] = a;
  // Scaled intervals are rounded up to a multiple of 4. At factor 32768 an interval of 35 becomes
  // 17 and then 20, while 33 becomes 16 and stays 16.
  statDrv->TileIntervalSet((Forward(b, VScale()) + 3) & 0xFFFC,
                           (Forward(a, HScale()) + 3) & 0xFFFC);
}

void CFEStatQ3::CmdTileIntervalSet(void* record) {
  const auto& command = *static_cast<TwoHalves*>(record);
  TileIntervalStore(command.first, command.second);
}

void CFEStatQ3::CmdTileSetup(void* record) {
  const auto& command = *static_cast<HalvesRect*>(record);
  // The interval is in place before the region, so the header's tile offsets, which are refreshed
  // with the region, are updated after both have changed.
  TileIntervalStore(command.first, command.second);
  // Going through the component command stores the rectangle as well as programming it. The
  // record's apply field is carried over unchanged.
  IndexRect region{command.apply, kComponentTiles, command.rect};
  CmdComponentRegionSet(&region);
}

void CFEStatQ3::CmdAFTileSetup(void* record) {
  const auto& command = *static_cast<Rect*>(record);
  // Takes the same route as the other components; what matters afterwards is the stored rectangle,
  // which GetAdjustedPreISPCropInput converts on demand.
  IndexRect region{command.apply, kComponentAFTile, command.rect};
  CmdComponentRegionSet(&region);
}

// Keeps the window in input coordinates for the class and publishes only its scaled size, together
// with the shifts and pre-scale factors in force at this moment. If those factors change later,
// the header keeps the old ones until the command is issued again or a zoom update runs.
void CFEStatQ3::CmdCropScaleWindowSet(void* record) {
  const auto& command = *static_cast<HalvesRect*>(record);
  cropScaleValue[0] = command.first;
  cropScaleValue[1] = command.second;
  cropScaleWindow = command.rect;
  statHdr->shiftH = shiftH;
  statHdr->shiftV = shiftV;
  statHdr->preScaleH = preScaleH;
  statHdr->preScaleV = preScaleV;
  statHdr->cropScaleWidth = static_cast<uint16_t>(Forward(command.rect.width, HScale()));
  statHdr->cropScaleHeight = static_cast<uint16_t>(Forward(command.rect.height, VScale()));
  cropScaleSet = 1;
}

namespace {

// Reads four 16-bit values in the order x, y, width, height. Taking the array by reference makes
// one of another length a compile error.
sBTRect RectOf(const uint16_t (&v)[4]) { return {v[0], v[1], v[2], v[3]}; }

}  // namespace

// Applies one zoom step to crop-scale window, tiles, AF tile region, histograms and thumbnail in a
// single command. It writes componentRect itself instead of calling CmdComponentRegionSet, so each
// rectangle must be stored here as well as programmed.
void CFEStatQ3::CmdStatZoomUpdate(void* record) {
  const auto& command = *static_cast<StatZoom*>(record);
  // The leading 1 fills the apply field; the rest is the command's 16-bit data widened to the
  // record CmdCropScaleWindowSet expects.
  HalvesRect crop{1, command.cropScale[0], command.cropScale[1], RectOf(command.cropScaleWindow)};
  CmdCropScaleWindowSet(&crop);

  tileInterval[0] = command.tileInterval[1];
  tileInterval[1] = command.tileInterval[0];
  statDrv->TileIntervalSet(Forward(tileInterval[0], HScale()), Forward(tileInterval[1], VScale()));

  componentRect[kComponentTiles] = RectOf(command.tileRegion);
  const Region tiles = ConvertRegion(componentRect[kComponentTiles]);
  statDrv->TileRegisonSet(tiles.x0, tiles.y0, tiles.x1, tiles.y1);
  StatHdrTileOffsetUpdate();

  componentRect[kComponentAFTile] = RectOf(command.afTileRegion);
  if (ChannelGet() <= 1) SetOverlayRegion(*statHdr, 1, 0, 0, 0);

  componentRect[kComponentHist0] = RectOf(command.histRegion);
  // Hist0B has no rectangle of its own in this command and follows Hist0, so one conversion serves
  // both histograms.
  componentRect[kComponentHist0B] = componentRect[kComponentHist0];
  const Region hist = ConvertRegion(componentRect[kComponentHist0]);
  statDrv->HistogramRegionSet(hist.x0, hist.y0, hist.x1, hist.y1);
  statDrv->Histogram0BRegionSet(hist.x0, hist.y0, hist.x1, hist.y1);

  const sBTRect thumb = RectOf(command.thumbnailRegion);
  componentRect[kComponentThumbnail] = thumb;
  // The factors have to be stored before ThumbnailProgram runs, because it reads them from the
  // member to find the number of cells.
  thumbnailFactor[0] = command.downsample[0];
  thumbnailFactor[1] = command.downsample[1];
  ThumbnailProgram(thumb);

  // Marks both decimation entries as changed although the decimation values are untouched, just as
  // CmdDecimationConfig does for new values.
  decimationChanged[0] = decimationChanged[1] = 1;
}

// Fits a whole number of thumbnail cells into the scaled region. The cell count is taken in input
// coordinates and therefore doesn't depend on the zoom; the cell size absorbs the scale. Width
// 4000 with factor 40 gives 100 columns, and if the region scales to 2000 pixels each cell is 20
// wide.
void CFEStatQ3::ThumbnailProgram(const sBTRect& rect) {
  // A factor of 0 gives 0 columns, and the division by columns below then gives 0 too, so the
  // region collapses to its origin instead of faulting.
  const uint32_t columns = base::DivideOrZero(rect.width.get(), uint32_t{thumbnailFactor[0]});
  const uint32_t rows = base::DivideOrZero(rect.height.get(), uint32_t{thumbnailFactor[1]});
  Region r = ConvertRegion(rect);
  // Cells are rounded down to an even size and then raised to at least 16 wide and 2 high. A
  // region of 1000 pixels with 90 columns gives 11, then 10, then 16, so the cells can need more
  // room than the converted region had.
  const uint32_t cellWidth = std::max(base::DivideOrZero(r.x1 - r.x0, columns) & ~1u, 16u);
  const uint32_t cellHeight = std::max(base::DivideOrZero(r.y1 - r.y0, rows) & ~1u, 2u);
  // Without a configured maximum, the input size sets the limit. Both are shifted down because the
  // region is in engine pixels.
  const uint32_t limitX = (maxWidth != 0 ? maxWidth : inputWidth) >> shiftH;
  const uint32_t limitY = (maxHeight != 0 ? maxHeight : inputHeight) >> shiftV;
  uint32_t endX = r.x0 + columns * cellWidth;
  // If the enlarged cells run past the limit, the region slides left by the excess, and stops at
  // 0. With x0 100, 100 columns of 16 and a limit of 1640, the end 1700 is 60 too far, so the
  // region becomes 40 to 1640 and keeps its 1600 pixels.
  if (endX > limitX) {
    const uint32_t excess = endX - limitX;
    endX = limitX;
    r.x0 = r.x0 > excess ? r.x0 - excess : 0;
  }
  uint32_t endY = r.y0 + rows * cellHeight;
  if (endY > limitY) {
    const uint32_t excess = endY - limitY;
    endY = limitY;
    r.y0 = r.y0 > excess ? r.y0 - excess : 0;
  }
  statDrv->ThumbnailRegionSet(r.x0, r.y0, endX, endY);
  statDrv->ThumbnailDownsampleFactorSet(cellWidth, cellHeight);
  statHdr->thumbnailOriginX = static_cast<uint16_t>(r.x0);
  statHdr->thumbnailOriginY = static_cast<uint16_t>(r.y0);
  statHdr->thumbnailCellWidth = static_cast<uint16_t>(cellWidth);
  statHdr->thumbnailCellHeight = static_cast<uint16_t>(cellHeight);
  // The published size is columns times cell width and rows times cell height, so dividing it by
  // the cell size gives back the exact counts.
  statHdr->thumbnailSize = (columns * cellWidth) << 16 | (rows * cellHeight);
}

// Thumbnails, local histograms, fixed-pattern noise.

void CFEStatQ3::CmdThumbnailConfigSet(void* record) {
  const auto& config = static_cast<Thumbnail*>(record)->config;
  // Indices 0 to 5 are accepted; the check must come before the index reaches thumbnailEnable.
  if (config.index > 5) return;
  const uint16_t enable = config.enable;
  // The count moves only when the flag really flips, so enabling the same output twice doesn't
  // count it twice. The comparison needs the old flag and so must stay ahead of the store below.
  // Adding -1u wraps round to a subtraction of 1.
  if ((enable != 0) != (statHdr->thumbnailEnable[config.index] != 0)) {
    statHdr->thumbnailCount = statHdr->thumbnailCount + (enable != 0 ? 1u : -1u);
  }
  statHdr->thumbnailEnable[config.index] = enable;
  statDrv->ThumbnailEnable(config.index, enable != 0);
  statDrv->ThumbnailConfig(config.index, config.generator, config.input);
}

void CFEStatQ3::CmdThumbnailDownsampleSet(void* record) {
  const auto& command = *static_cast<TwoHalves*>(record);
  // The unscaled factors are kept for ThumbnailProgram, which divides an input-coordinate size by
  // them. Driver and header get the scaled ones.
  thumbnailFactor[0] = command.first;
  thumbnailFactor[1] = command.second;
  const uint32_t fx = Forward(command.first, HScale()), fy = Forward(command.second, VScale());
  statHdr->thumbnailCellWidth = static_cast<uint16_t>(fx);
  statHdr->thumbnailCellHeight = static_cast<uint16_t>(fy);
  statDrv->ThumbnailDownsampleFactorSet(fx, fy);
}

void CFEStatQ3::CmdLocalhistConfigSet(void* record) {
  const auto& config = static_cast<Localhist*>(record)->config;
  // The block size is remembered in input pixels; only the header and the driver see the scaled
  // size.
  localHistBlock[0] = config.blockWidth;
  localHistBlock[1] = config.blockHeight;
  const uint32_t bw = Forward(config.blockWidth, HScale());
  const uint32_t bh = Forward(config.blockHeight, VScale());
  statHdr->localHistBlockWidth = static_cast<uint16_t>(bw);
  statHdr->localHistBlockHeight = static_cast<uint16_t>(bh);
  statDrv->LocalHistogramConfig(config.input);
  // Masking to 16 bits gives the driver the same value that the header fields can hold.
  statDrv->LocalHistogramBlockSizeSet(bw & 0xFFFF, bh & 0xFFFF);
}

// Scales words 4 to 7 horizontally and words 8 to 11 vertically, and passes the others through. It
// works on a copy, so fpnsConfig stays in input units and repeated calls don't scale it twice.
sCFEStatFPNSConfig CFEStatQ3::ScaledFPNS() const {
  sCFEStatFPNSConfig scaled = fpnsConfig;
  for (size_t w = 4; w < 8; ++w) scaled.word[w] = Forward(scaled.word[w], HScale());
  for (size_t w = 8; w < 12; ++w) scaled.word[w] = Forward(scaled.word[w], VScale());
  return scaled;
}

void CFEStatQ3::CmdFPNSConfigSet(void* record) {
  // Must be stored first, as ScaledFPNS takes its input from the member and not from the record.
  fpnsConfig = static_cast<FPNSConfig*>(record)->config;
  const sCFEStatFPNSConfig scaled = ScaledFPNS();
  statDrv->FPNSConfigSet(&scaled);
}

void CFEStatQ3::CmdFPNSSizeSet(void* record) {
  const auto& command = *static_cast<FPNSSize*>(record);
  // Region, header size and driver size are set together from one record. The rectangle is also
  // remembered, as CmdComponentRegionSet would do.
  componentRect[kComponentFPNS] = command.rect;
  const Region r = ConvertRegion(command.rect);
  statDrv->FPNSRegionSet(r.x0, r.y0, r.x1, r.y1);
  statHdr->fpnsSize = SizeWordOf(command.rect);
  statDrv->FPNSSizeSet(&command.size);
}

// Black level and lens shading.

void CFEStatQ3::CmdBLCConfig(void* record) {
  const auto& command = *static_cast<BLC*>(record);
  // Four channels, 0 to 3, index the per-channel arrays below.
  if (command.channel > 3) return;
  // A bit depth outside 8-16 would shift by a negative count and divide by zero below.
  if (command.bitDepth < 8 || command.bitDepth > 16) {
    VRN_ERROR("%s: BLC bit depth %u refused\n", NameGet(), static_cast<unsigned>(command.bitDepth));
    return;
  }
  // Levels arrive at the sensor's bit depth and are brought to 16 bits. For 10-bit data the shift
  // is 6, so a black level of 64 becomes 4096.
  const uint32_t s = 16 - command.bitDepth;
  // Fills the freed low bits with the top bits of the white level so that full scale stays full
  // scale: 10-bit 1023 gives 65472 | 63 = 65535, where a plain shift would stop at 65472.
  const uint32_t white16 = (command.white << s) | (command.white >> (command.bitDepth - s));
  // The divisor is the usable range from black to white. White 65535 and black 4096 give 61440,
  // and 2^32 / 61440 = 69905, about 1.067 with 16 fraction bits: the gain that stretches the range
  // back to full scale.
  const uint64_t divisor = uint64_t{white16} - (uint64_t{command.black0} << s) + 1;
  const auto reciprocal = static_cast<uint32_t>(base::DivideOrZero(uint64_t{1} << 32, divisor));
  const uint32_t c = command.channel;
  blcGainReciprocal[c] = reciprocal;
  blackLevel0[c] = (command.black0 << s) & 0xFFFF;
  blackLevel1[c] = (command.black1 << s) & 0xFFFF;
  // The requested gain is multiplied by this stretch in 64 bits, since the product can exceed 32.
  // A gain of 4096 with 69905 gives 4369.
  blc->GainSet(c, static_cast<uint16_t>(uint64_t{reciprocal} * command.gain >> 16));
  // Offsets are passed as negative numbers in 17-bit two's complement, so that adding them
  // subtracts the black level: 4096 becomes 0x1F000.
  blc->OffsetsSet(c, (0u - (command.black0 << s)) & 0x1FFFF,
                  (0u - (command.black1 << s)) & 0x1FFFF);
  blc->ClipsSet(c, command.clipLow, command.clipHigh);
}

namespace {

// Serves both GOC stages, which take the same record. Unlike CmdBLCConfig it doesn't convert bit
// depths, so gain, offsets and clips must already be in the stage's own units.
void ConfigureGOC(CGOCDrvQ8* stage, const IBLC& command) {
  stage->GainSet(command.channel, command.gain);
  stage->OffsetsSet(command.channel, command.offset0, command.offset1);
  stage->ClipsSet(command.channel, command.clipLow, command.clipHigh);
}

}  // namespace

void CFEStatQ3::CmdIBLCConfig(void* record) { ConfigureGOC(iblc, *static_cast<IBLC*>(record)); }

void CFEStatQ3::CmdAFIBLCConfig(void* record) { ConfigureGOC(afiblc, *static_cast<IBLC*>(record)); }

// Converts a lens-shading grid from input pixels to engine pixels and loads its table. The members
// keep the unscaled grid; the scaled values go only to the stage.
void CFEStatQ3::ApplyLSCConfig(const sCLSCConfig& config) {
  lscInterval[0] = config.gridIntervalX;
  lscInterval[1] = config.gridIntervalY;
  // X goes into the low half and Y into the high half: X 16 and Y 8 give 0x00080010. Y is widened
  // first so that the shift is unsigned.
  lscOffset = config.gridOffsetX | uint32_t{config.gridOffsetY} << 16;
  lscSpacing = config.gridSpacingX | uint32_t{config.gridSpacingY} << 16;
  const uint32_t hS = HScale(), vS = VScale();
  const uint32_t ix = Forward(config.gridIntervalX, hS), iy = Forward(config.gridIntervalY, vS);
  // The third argument is the reciprocal of the cell area with 32 fraction bits. Intervals count
  // one less than the cell size, hence the + 1: intervals 63 and 31 mean 64 x 32 = 2048 pixels and
  // give 2097152.
  lsc->GridIntervalSet(ix, iy,
                       static_cast<uint32_t>(base::DivideOrZero(
                           uint64_t{1} << 32, (uint64_t{iy} + 1) * (uint64_t{ix} + 1))));
  // The grid belongs to the uncropped frame, so the crop origin is added to its offset before
  // scaling. Without it the shading correction would shift with the crop.
  const uint32_t px = Forward(static_cast<uint32_t>(preISPCrop->x) + config.gridOffsetX, hS);
  const uint32_t py = Forward(static_cast<uint32_t>(preISPCrop->y) + config.gridOffsetY, vS);
  // An interval that scales to 0 gives offset 0 rather than a division by zero.
  const auto offset = [](uint32_t p, uint32_t interval) {
    // Position divided by interval, with 15 fraction bits, rounded to nearest: one extra bit is
    // computed, 1 is added and the bit is dropped. Position 100 with interval 63 gives 208050,
    // then 104025, then 52013. The 64-bit type is needed for the shift by 17.
    return static_cast<uint32_t>(
        ((base::DivideOrZero(uint64_t{p} << 17, uint64_t{interval}) >> 1) + 1) >> 1);
  };
  lsc->GridOffsetSet(offset(px, ix), offset(py, iy));
  lsc->GridSpacingSet(Forward(config.gridSpacingX, hS), Forward(config.gridSpacingY, vS));
  lsc->ConfigPixelFormat(4, 1);
  lsc->ConfigFirstPix(config.firstPixel);
  lsc->LSCTableSet(config.tableAddress, config.tableSize);
}

void CFEStatQ3::CmdLSCConfig(void* record) { ApplyLSCConfig(static_cast<LSC*>(record)->config); }

// Histograms and the pixel filter.

void CFEStatQ3::CmdHist0ConfigSet(void* record) {
  const auto& config = static_cast<Hist0Set*>(record)->config;
  // Three scale and offset pairs for this histogram; Histogram 1 below has four and no colour
  // setting.
  for (uint32_t i = 0; i < 3; ++i) {
    statDrv->HistogramScaleOffsetSet(i, config.scale[i], config.offset[i]);
  }
  statDrv->HistogramConfig(config.color);
}

void CFEStatQ3::CmdHist0ConfigGet(void* record) {
  sCFEStatHist0Config* target = static_cast<Hist0Get*>(record)->target;
  // The record carries a pointer to the caller's structure, which may be null; in that case, or
  // without a driver, nothing is written.
  if (target == nullptr || statDrv == nullptr) return;
  for (uint32_t i = 0; i < 3; ++i) {
    // The driver returns a 32-bit offset while the caller's field has 16 bits. The local variable
    // takes the full write, which would otherwise run over the neighbouring entry.
    uint32_t offset = 0;
    statDrv->HistogramScaleOffsetGet(i, &target->scale[i], &offset);
    target->offset[i] = static_cast<uint16_t>(offset);
  }
  statDrv->HistogramConfigGet(&target->color);
}

void CFEStatQ3::CmdHist1ConfigSet(void* record) {
  const auto& config = static_cast<Hist1Set*>(record)->config;
  for (uint32_t i = 0; i < 4; ++i) {
    statDrv->Histogram1ScaleOffsetSet(i, config.scale[i], config.offset[i]);
  }
}

void CFEStatQ3::CmdHist1ConfigGet(void* record) {
  sCFEStatHist1Config* target = static_cast<Hist1Get*>(record)->target;
  if (target == nullptr || statDrv == nullptr) return;
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t offset = 0;
    statDrv->Histogram1ScaleOffsetGet(i, &target->scale[i], &offset);
    target->offset[i] = static_cast<uint16_t>(offset);
  }
}

void CFEStatQ3::CmdPixelFilterConfig(void* record) {
  const auto& config = static_cast<PixelFilter*>(record)->config;
  // The three calls carry the same index and together describe one filter. Leaving one out would
  // mix new settings with those of an earlier configuration.
  statDrv->PixelFilterConfig(config.index, config.color, config.condition, config.enable != 0);
  statDrv->PixelFilterLumaMinMaxConfig(config.index, config.lumaMin, config.lumaMax);
  statDrv->PixelFilterWinConfig(config.index, config.window[0], config.window[1], config.window[2],
                                config.window[3], config.value[0], config.value[1], config.value[2],
                                config.value[3]);
}

// Colour conversion.

void CFEStatQ3::CmdCSCConfigSet(void* record) {
  statDrv->CSCSet(&static_cast<CSC*>(record)->config);
  // Reads the coefficients back after setting them, so baseCCM holds the driver's form of the
  // matrix and not the caller's. The read has to follow the set.
  statDrv->CCMCoefficientsGet(baseCCM);
}

void CFEStatQ3::CmdCSCConfigGet(void* record) {
  if (statDrv != nullptr) statDrv->CSCGet(&static_cast<CSC*>(record)->config);
}

void CFEStatQ3::CmdCSC2ConfigSet(void* record) {
  statDrv->CSC2Set(&static_cast<CSC2*>(record)->config);
  // Same pattern as baseCCM: the base copy is refreshed from the driver after each new
  // configuration.
  statDrv->csc2CoefficientsGet(baseCSC2);
}

void CFEStatQ3::CmdCSC2ConfigGet(void* record) {
  if (statDrv != nullptr) statDrv->CSC2Get(&static_cast<CSC2*>(record)->config);
}

void CFEStatQ3::CmdColorHistConfigSet(void* record) {
  statDrv->SetColorHistConfig(&static_cast<ColorHist*>(record)->config);
}

void CFEStatQ3::CmdColorHistConfigGet(void* record) {
  if (statDrv != nullptr) statDrv->GetColorHistConfig(&static_cast<ColorHist*>(record)->config);
}

void CFEStatQ3::CmdCSCGammaSet(void* record) {
  const auto& command = *static_cast<Gamma*>(record);
  statDrv->SetCSCGamma(command.table, command.count);
}

// AF filters and the settings handed to the driver.

void CFEStatQ3::CmdAF2DFilterCoefSet(void* record) {
  auto& command = *static_cast<AF2DFilter*>(record);
  statDrv->SetAF2DFilterCoef(command.space, command.index, command.coefficient);
}

void CFEStatQ3::CmdAF2DFilterCoefGet(void* record) {
  // The record type is shared with the setter, but here the coefficient array is the output and is
  // filled by the driver.
  auto& command = *static_cast<AF2DFilter*>(record);
  if (statDrv != nullptr)
    statDrv->GetAF2DFilterCoef(command.space, command.index, command.coefficient);
}

void CFEStatQ3::CmdAFHorzFiltCoefSet(void* record) {
  // Four rows of four taps.
  statDrv->AFHorzFiltCoefSet(static_cast<HorzCoef*>(record)->coefficient);
  // Keeps the class's copy equal to what the driver reports after the write.
  statDrv->AFHorzFiltCoefGet(afHorzCoef);
}

void CFEStatQ3::CmdAFHorzFiltEnableSet(void* record) {
  // Flag bytes are turned into bool one by one, so a value such as 2 counts as on.
  const auto& v = static_cast<FourBytes*>(record)->value;
  statDrv->AFHorzFiltEnableSet(v[0] != 0, v[1] != 0, v[2] != 0, v[3] != 0);
}

void CFEStatQ3::CmdAFHorzFiltSumModeSet(void* record) {
  const auto& command = *static_cast<HorzSumMode*>(record);
  const auto& v = command.value;
  statDrv->AFHorzFiltSumModeSet(command.mask, v[0] != 0, v[1] != 0, v[2] != 0, v[3] != 0);
}

void CFEStatQ3::CmdAFHorzFiltThdSet(void* record) {
  const auto& v = static_cast<FourHalves*>(record)->value;
  statDrv->AFHorzFiltThdSet(v[0], v[1], v[2], v[3]);
}

void CFEStatQ3::CmdAFSumEnableSet(void* record) {
  statDrv->AFSumEnableSet(static_cast<Byte*>(record)->value != 0);
}

void CFEStatQ3::CmdAFSum2EnableSet(void* record) {
  statDrv->AFSum2EnableSet(static_cast<Byte*>(record)->value != 0);
}

void CFEStatQ3::CmdAFCountValidPixEnableSet(void* record) {
  statDrv->AFCountValidPixEnableSet(static_cast<Byte*>(record)->value != 0);
}

void CFEStatQ3::CmdAFCamYOutputFunctionSet(void* record) {
  const auto& v = static_cast<FourBytes*>(record)->value;
  statDrv->AFCamYOutputFunctionSet(v[0], v[1], v[2], v[3]);
}

void CFEStatQ3::CmdAFBayerYOutputFunctionSet(void* record) {
  const auto& v = static_cast<SixBytes*>(record)->value;
  statDrv->AFBayerYOutputFunctionSet(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void CFEStatQ3::CmdDPRConfig(void* record) {
  const auto& command = *static_cast<DPR*>(record);
  statDrv->DPRThresholdSet(command.channel, command.value8, command.value16);
}

void CFEStatQ3::CmdAWBAEPixelFilterSel(void* record) {
  const auto& command = *static_cast<PixelFilterSel*>(record);
  const auto& s = command.select.select;
  statDrv->AWBAEPixelFilterSel(command.index, s[0], s[1], s[2], s[3]);
}

void CFEStatQ3::CmdTilePixelFilterSel(void* record) {
  const auto& s = static_cast<TileFilterSel*>(record)->select.select;
  statDrv->TilePixelFilterSel(s[0], s[1], s[2], s[3]);
}

void CFEStatQ3::CmdDecimationClipPreserveSet(void* record) {
  statDrv->DecimationClipPreserveSet(static_cast<Byte*>(record)->value != 0);
}

void CFEStatQ3::CmdSlinMemSet(void* record) {
  const auto& command = *static_cast<SlinMem*>(record);
  // The record's second value is passed ahead of its first, and the cast is there only because
  // this driver call takes a non-const table pointer.
  statDrv->SLinMemAccess(4, const_cast<uint32_t*>(command.table), command.second, command.first,
                         true);
}

// Settings stored for the frames.

void CFEStatQ3::CmdDecimationConfig(void* record) {
  const auto& command = *static_cast<TwoBytes*>(record);
  decimation[0] = command.first;
  decimation[1] = command.second;
  // Only stores the values and marks both entries; the driver isn't touched here. The marks are
  // set even when the values are equal to the old ones.
  decimationChanged[0] = decimationChanged[1] = 1;
}

void CFEStatQ3::CmdStatRawOutputConfig(void* record) {
  const auto& command = *static_cast<PixelOutput*>(record);
  rawOutSource = command.source;
  rawOutDestination = command.destination;
}

void CFEStatQ3::CmdLocalHistMetaDataEnable(void* record) {
  localHistMeta = static_cast<Byte*>(record)->value;
}

void CFEStatQ3::CmdRawAvgModeEnable(void* record) {
  rawAvgMode = static_cast<Byte*>(record)->value;
}

void CFEStatQ3::CmdPdpInfoSet(void* record) {
  // Copies the member's full size, so the sensor array in the record must be at least that long.
  std::memcpy(pdpSensor, static_cast<PDPInfo*>(record)->sensor, sizeof(pdpSensor));
}

void CFEStatQ3::CmdStatsOutputConfig(void* record) {
  outConfig = static_cast<OutputConfig*>(record)->config;
}

void CFEStatQ3::CmdRegisterBankOpModeSet(void* record) {
  bankOpMode = static_cast<Word*>(record)->value;
}

void CFEStatQ3::CmdModeSet(void* record) {
  const uint32_t mode = static_cast<Word*>(record)->value;
  // Only modes 1 and 2 are taken; another value leaves the current mode in force, which CmdModeGet
  // then still reports.
  if (mode == 1 || mode == 2) streamingMode = mode;
}

void CFEStatQ3::CmdModeGet(void* record) { static_cast<Word*>(record)->value = streamingMode; }

void CFEStatQ3::CmdReset(void* record) {
  // A value of 0 asks for a driver reset; a non-zero value skips it. The setup request below is
  // posted in both cases.
  if (static_cast<Byte*>(record)->value == 0 && statDrv != nullptr) statDrv->Reset();
  Post(kSetup);
}

void CFEStatQ3::CmdColorHistCapture(void* record) {
  // The target is stored before the request is raised, so the request goes with the new target and
  // not with the one of an earlier capture.
  histCaptureTarget = static_cast<HistCapture*>(record)->target;
  histCaptureRequest = 1;
}
