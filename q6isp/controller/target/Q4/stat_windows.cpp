// The statistics windows of the two-channel layer: a statistics pipe's first set-up, every window
// of it following the view V (the crop the statistics follow, in statistics pixels), the partner's
// pipe borrowed as secondary pipe, the local histogram, the set-file parameters, and the
// conversions between the host's rectangles and statistics pixels (stat_rects.cpp).
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q4/plain_rect.h"
#include "q6isp/controller/target/Q4/stat_rects.h"
#include "q6isp/drivers/Algorithm/CToneCurveDrv.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMComputeLTM52.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "vrn/os/environment.h"

namespace {

using q6isp::wire::sBTRect;

/// Below this FSCL output or sensor image there are no thumbnails and no local histogram.
constexpr uint32_t kLeastWidth = 544;
constexpr uint32_t kLeastHeight = 416;
/// The board whose empty session reads as channels 0 and 4.
constexpr uint32_t kBoardWithChannel4Pair = 175;
// Bits are channel numbers: 0x3 is channels 0 and 1, 0x11 is channels 0 and 4.
constexpr uint32_t kDefaultPairMask = 0x3;
constexpr uint32_t kChannel4PairMask = 0x11;
constexpr uint8_t kMaxGroupIndex = 2;
/// Capture-filter property: the statistics follow the zoom.
constexpr uint32_t kStatFollowProperty = 0x507;
/// Noise and colour stage components: its thumbnails and its local histogram.
constexpr unsigned kNoiseColourThumbnails = 0x16;
constexpr unsigned kNoiseColourLocalHist = 0x15;
/// Frame rate 120 (8.8) divides the output configurations.
constexpr uint32_t kHighFrameRate = 0x7800;

// Both sides must reach the limit: 1920 × 400 fails on its height alone.
bool AtLeastLeast(uint32_t w, uint32_t h) { return w >= kLeastWidth && h >= kLeastHeight; }

sCFEStatThumbnailConfig Thumbnail(uint16_t index, uint16_t enable, uint32_t input) {
  return {.index = index, .enable = enable, .generator = 1, .input = input};
}

// One zero side is enough to make a window inactive, which is how a refused host window is kept
// out of later configurations.
bool Active(const q6isp::wire::sCIspRectNormalized& n) {
  return uint16_t{n.width} != 0 && uint16_t{n.height} != 0;
}

/// The secondary pipe's linearisation: entry i = max(0, i - 13) · 256.
constexpr std::array<unsigned int, 257> kSecondaryLinearisation = [] {
  std::array<unsigned int, 257> table{};
  for (unsigned i = 0; i < table.size(); ++i) table[i] = i > 13 ? (i - 13) * 256 : 0;
  return table;
}();
// Pins both ends of the ramp at build time: entry 13 is the last zero, and entry 256 is (256 - 13)
// · 256 = 62208, which still fits 16 bits.
static_assert(kSecondaryLinearisation[13] == 0 && kSecondaryLinearisation[256] == 62208);

}  // namespace

// Only channels 0 and 1 are each other's partner; any other channel, such as 4, gets channel 0.
unsigned long CDSControllerQ4::PartnerOf(unsigned long channel) { return channel == 0 ? 1 : 0; }

sBTRect CDSControllerQ4::StatViewGet(const sDSCChannelInfo& info, const sDSCChannelInfoQ4&) const {
  // Without a followed window the view is an empty rectangle, and the conversions built on it
  // receive that empty view.
  const sBTRect* followed = info.windows.statViewRect;
  return followed != nullptr ? q6isp::StatView(info.zoom, *followed) : sBTRect{};
}

void CDSControllerQ4::StatWindowMap(const sDSCChannelInfo& info, const sDSCChannelInfoQ4& q4,
                                    const q6isp::wire::sCIspRectNormalized& in,
                                    sBTRect* out) const {
  *out = q6isp::NormalizedViewToStat(StatViewGet(info, q4), in);
}

// Uses the raw image size instead of the view, so the result does not depend on the current crop.
void CDSControllerQ4::MapNormalizedRawRect2Stat(const sDSCChannelInfo& info,
                                                const q6isp::wire::sCIspRectNormalized& in,
                                                sBTRect* out) const {
  *out = q6isp::NormalizedRawToStat(info.zoom.rawImageWidth, info.zoom.rawImageHeight, in);
}

void CDSControllerQ4::StatWindow2User(const sDSCChannelInfo& info, const sDSCChannelInfoQ4& q4,
                                      const sBTRect& in,
                                      q6isp::wire::sCIspRectNormalized* out) const {
  *out = q6isp::StatToNormalizedView(StatViewGet(info, q4), in);
}

// Finds the channel's session, derives a scale from the zoom ratios of the cameras in it and lets
// the processing-window service apply that scale to the rectangle.
void CDSControllerQ4::MapRefCamNormalizedRect2TargetCam(unsigned long channel,
                                                        const q6isp::wire::sCIspRectNormalized& in,
                                                        q6isp::wire::sCIspRectNormalized* out) {
  // A channel in no session (or past the sessions) reads as an empty mask: the board's pair.
  const uint8_t group = channel < kMaxChannels ? cameraGroup[channel] : kNoGroup;
  // The bound on the group keeps the index inside the session table; a channel without a group
  // falls through to the board's default pair.
  uint32_t mask = group <= kMaxGroupIndex ? sessionMask[group] : 0;
  if (mask == 0) {
    const bool board175 = CEnvironment::instance != nullptr &&
                          CEnvironment::instance->PlatformId() == kBoardWithChannel4Pair;
    mask = board175 ? kChannel4PairMask : kDefaultPairMask;
  }
  // Zero-initialised, so a channel without a record enters the scale calculation with ratio 0.
  uint16_t tele[kMaxChannels] = {};
  uint16_t wide[kMaxChannels] = {};
  for (size_t c = 0; c < kMaxChannels; ++c) {
    if (const sDSCChannelInfo* info = ChannelInfoGet(c)) {
      tele[c] = info->zoom.teleRatio;
      wide[c] = info->zoom.wideRatio;
    }
  }
  const float scale = q6isp::RefCamScale(mask, static_cast<uint32_t>(channel), tele, wide);
  // With no service there is nothing to apply the scale, and the rectangle passes through
  // unchanged.
  if (CProcWindowService::instance == nullptr) {
    *out = in;
    return;
  }
  CProcWindowService::instance->MapRawNormalizedRect(scale, in, *out);
}

// Sets up the given pipe from the channel's record. The pipe need not be the channel's own:
// SecondaryStatPipeConfig also passes the partner's. The channel must have a record, while a null
// pipe is answered with 0.
int CDSControllerQ4::FEStatPipeInit(unsigned long channel, int, CFEStat* stat) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  if (stat == nullptr) return 0;
  const sCFEStatPixelFilterSelect* select =
      GetPixelFilterSeletionConfig(channel, e3AControlPixelFilterUsage{});
  // The selection table must hold nine entries: 0 to 7 for the white-balance and exposure filters,
  // 8 for the tiles.
  for (unsigned i = 0; i < 8; ++i) stat->AWBAEPixelFilterSel(i, &select[i], true);
  stat->TilePixelFilterSel(&select[8], true);

  const uint32_t w = info.zoom.sensorSize[0];
  const uint32_t h = info.zoom.sensorSize[1];
  // The decimator's region is cut to multiples of 4 and the black-level regions to even sizes: a
  // sensor width of 4034 gives 4032 and 4034.
  const sBTRect fours = q6isp::geometry::To(0, 0, w & ~3u, h & ~3u);
  const sBTRect evens = q6isp::geometry::To(0, 0, w & ~1u, h & ~1u);
  stat->ComponentRegionSet(kComponentSDEC, &fours, true);
  stat->DecimationConfig(info.windows.statDecimationH, info.windows.statDecimationV);
  stat->ComponentRegionSet(kComponentBLC, &evens, true);
  stat->ComponentRegionSet(kComponentIBLC, &evens, true);
  stat->ComponentEnable(kComponentBLC, true, true);
  stat->ComponentEnable(kComponentIBLC, true, true);
  stat->AFCountValidPixEnableSet(false);

  q6isp::sCICHwInfo hw{};
  // The order matters: hw holds an answer only after HwInfoGet has returned 0. Without a reported
  // sensor the black-level stages stay enabled but are not configured here.
  if (info.captureFilter != nullptr && info.captureFilter->HwInfoGet(channel, &hw, true) == 0 &&
      hw.sensorPresent != 0) {
    BlackLevelsConfigure(info, *stat);
  }

  sCFEStatPixelFilterConfig range{};
  // The range spans all 16-bit luma values, so the enabled filter excludes no pixel by brightness.
  range.lumaMin = 0;
  range.lumaMax = 0xFFFF;
  range.enable = 1;
  stat->PixelFilterConfig(&range);
  const sCFEStatsOutConfig output = OutputStatsConfigFor(info.config.frameRate);
  stat->OutputStatsConfig(&output, true);
  return 0;
}

// Derives the black-level, focus and histogram scaling from the pixel format's bit depth, so the
// format, black level and white level in the channel's configuration must be filled in first.
void CDSControllerQ4::BlackLevelsConfigure(const sDSCChannelInfo& info, CFEStat& stat) {
  const uint32_t bits = RawPixelCountGet(static_cast<eFEPixelFormat>(info.config.pixelFormat));
  // The distance to 16 bits: 10-bit pixels give 6. Depths of 16 and more give 0, because the
  // unsigned subtraction would wrap above 16.
  const uint32_t shift = bits < 16 ? 16 - bits : 0;
  const q6isp::FocusBlackLevel focus =
      q6isp::FocusBlackLevelOf(info.config.blackLevel, info.config.whiteLevel, bits);
  // The four colour channels get the same values; black level is not kept per colour here.
  for (eColorChannel c = 0; c < 4; ++c) {
    stat.BLCConfig(c, 0x1000, info.config.blackLevel, 0, 0x1FBEF, 0xFF7F, info.config.whiteLevel,
                   bits);
    stat.IBLCConfig(c, 0x1000, 0, 0, 0, 0xFFFF);
    stat.AFIBLCConfig(c, focus.gain, 0, focus.offset, 0, 0xFFFF);
  }
  sCFEStatHist1Config hist{};
  // For 10-bit pixels this is 0x10000 >> 6 = 0x400; at 16 bits it stays 0x10000.
  for (uint32_t& scale : hist.scale) scale = 0x10000u >> shift;
  stat.Hist1ConfigSet(&hist);
}

sCFEStatsOutConfig CDSControllerQ4::OutputStatsConfigFor(uint32_t frameRate) {
  // There are three cases, not two: below 120 the first byte is 1, at exactly 120 it is 0 with the
  // other bytes unchanged, and above 120 the other bytes switch to their high-rate values as well.
  const bool high = frameRate > kHighFrameRate;
  const uint8_t a = high ? 4 : 1;
  const uint8_t b = high ? 3 : 0;
  return {{static_cast<uint8_t>(frameRate < kHighFrameRate ? 1 : 0), 0, a, 0, a,
           static_cast<uint8_t>(high ? 2 : 0), a, b, a}};
}

// Reprograms the windows of one pipe for the channel's present geometry. The view is computed once
// and handed to the helpers, so they agree on it. The pipe may be a borrowed one.
int CDSControllerQ4::StatWindowsSet(unsigned long channel, CFEStat* stat) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  sDSCChannelInfoQ4& q4 = *ChannelInfoQ4Get(channel);
  if (stat == nullptr) return 0;
  const q6isp::sDSCZoomGeometry& g = info.zoom;
  const sBTRect v = StatViewGet(info, q4);

  // The size of the image the statistics follow. It stays 0 × 0 if the source is none of the three
  // cases.
  q6isp::wire::sRectSize followed{};
  switch (g.statSource) {
    case q6isp::StatSource::kMain:
    case q6isp::StatSource::kAux: {
      // The enumerator doubles as the index into the output pools, so the values of kMain and kAux
      // must stay equal to their slots.
      const sBTRect& window = info.pools.outputs[static_cast<size_t>(g.statSource)].window;
      followed = {window.width, window.height};
      break;
    }
    case q6isp::StatSource::kYcc:
      followed = {g.yccCrop.width, g.yccCrop.height};
      break;
  }
  stat->InputSizeConfig(g.sensorSize[0], g.sensorSize[1]);
  stat->CropScaleWindowSet(static_cast<uint16_t>(uint32_t{followed.width}),
                           static_cast<uint16_t>(uint32_t{followed.height}), &v, true);
  // Lens shading covers the full sensor image and not the view, so it does not change with the
  // zoom.
  const sBTRect sensor = q6isp::geometry::To(0, 0, g.sensorSize[0], g.sensorSize[1]);
  stat->ComponentRegionSet(kComponentLSC, &sensor, true);
  stat->ComponentEnable(kComponentLSC, info.windows.lensShadingCrop, true);

  ThumbnailsSet(channel, info, *stat);
  if (info.captureFilter != nullptr)
    info.captureFilter->PropertyWrite(channel, kStatFollowProperty, 1);
  stat->ComponentEnable(kComponentDPR, false, true);
  TilesSet(q4, v, *stat);
  ViewWindowsSet(info, q4, v, *stat);
  HostWindowsSet(info, *stat);

  const q6isp::wire::sCIspRectNormalized& fpns = info.windows.fpnsWindow;
  // A window stored while the sums were disabled, or one without a size, is skipped.
  if (info.windows.fpnsWindowEnable && Active(fpns) && q4.statStage != nullptr) {
    const sBTRect window = q6isp::NormalizedViewToStat(v, fpns);
    sCFEStatFPNSSize size{};
    size.rowLength = static_cast<uint16_t>(uint32_t{window.height});
    size.columnLength = size.rowLength;
    q4.statStage->FPNSSizeSet(&window, &size, true);
  }

  // Side-by-side output halves both dimensions before the size test: 1920 × 1080 counts as 960 ×
  // 540 and passes, 1024 × 768 as 512 × 384 and fails.
  const unsigned halve = g.sbsEnable ? 1 : 0;
  if ((info.windows.localHistEnable || info.windows.localHistForce) &&
      AtLeastLeast(g.fsclOutputSize[0] >> halve, g.fsclOutputSize[1] >> halve)) {
    LocalHistogramWindowSet(channel, stat);
  } else {
    // Switched off explicitly in both stages, since an earlier, larger output may have left the
    // histogram running.
    stat->ComponentEnable(kComponentLocalHist, false, true);
    if (algoControl_ != nullptr) {
      algoControl_->ComponentEnable(channel, kNoiseColourLocalHist, false, true);
    }
  }
  return 0;
}

// Configures two sets of thumbnails with separate size tests: the statistics pipe's against the
// sensor image, the noise and colour stage's against the FSCL output. One can be on while the
// other is off.
void CDSControllerQ4::ThumbnailsSet(unsigned long channel, const sDSCChannelInfo& info,
                                    CFEStat& stat) {
  const q6isp::sDSCZoomGeometry& g = info.zoom;
  if (!AtLeastLeast(g.sensorSize[0], g.sensorSize[1])) {
    for (uint16_t i = 0; i < 6; ++i) {
      const sCFEStatThumbnailConfig off = Thumbnail(i, 0, 2);
      stat.ThumbnailConfigSet(&off, true);
    }
  } else {
    // Region and downsampling must come from the same layout: the region is the grid's extent and
    // the downsampling its block size, so changing one alone would break the grid.
    const q6isp::sLtmBlockLayout layout =
        q6isp::CLTMComputeLTM52::GetLTMBlockSize(g.sensorSize[0], g.sensorSize[1]);
    constexpr uint32_t kInputs[4] = {4, 5, 6, 0};
    // Thumbnail i takes kInputs[i], so thumbnail 3 reads input 0.
    for (uint16_t i = 0; i < 4; ++i) {
      const sCFEStatThumbnailConfig on = Thumbnail(i, 1, kInputs[i]);
      stat.ThumbnailConfigSet(&on, true);
    }
    const sBTRect region = q6isp::geometry::To(0, 0, layout.gridWidth, layout.gridHeight);
    stat.ComponentRegionSet(kComponentThumbnail, &region, true);
    stat.ThumbnailDownsampleSet(static_cast<uint16_t>(layout.blockWidth),
                                static_cast<uint16_t>(layout.blockHeight), true);
  }

  // The noise and colour stage's thumbnails, over the FSCL output (halved side by side).
  if (algoControl_ == nullptr) return;
  const unsigned halve = g.sbsEnable ? 1 : 0;
  if (AtLeastLeast(g.fsclOutputSize[0] >> halve, g.fsclOutputSize[1] >> halve)) {
    // Entry 5 is written as disabled instead of being left out, so no earlier setting of it
    // survives.
    const sCFEStatThumbnailConfig entries[6] = {Thumbnail(0, 1, 2), Thumbnail(1, 1, 4),
                                                Thumbnail(2, 1, 5), Thumbnail(3, 1, 6),
                                                Thumbnail(4, 1, 0), Thumbnail(5, 0, 6)};
    for (const sCFEStatThumbnailConfig& entry : entries) {
      algoControl_->ThumbnailConfigSet(channel, &entry);
    }
  } else {
    // Besides disabling the six entries, this branch switches off the whole thumbnail component.
    for (uint16_t i = 0; i < 6; ++i) {
      const sCFEStatThumbnailConfig off = Thumbnail(i, 0, 2);
      algoControl_->ThumbnailConfigSet(channel, &off);
    }
    algoControl_->ComponentEnable(channel, kNoiseColourThumbnails, false, true);
  }
}

// Places the tile grid inside the view from the margins, spans and block sizes that TileRegionSet
// stored.
void CDSControllerQ4::TilesSet(const sDSCChannelInfoQ4& q4, const sBTRect& v, CFEStat& stat) {
  const int64_t vw = v.width;
  const int64_t vh = v.height;
  // Multiplies before dividing, in 64 bits, so thousandths are not lost and a large view cannot
  // overflow: a margin of 50 in a view 2000 wide is 100 pixels from its left edge.
  const int64_t x = vw * q4.statMarginLeft / 1000 + v.x;
  const int64_t y = vh * q4.statMarginTop / 1000 + v.y;
  // With a view 2000 wide, a span of 900 and blocks of 48, the span is 1800 pixels, which holds 37
  // blocks, cut to 36. A block size of 0 gives no tiles.
  const int64_t nH = base::AlignDown<int64_t>(
      base::DivideOrZero(vw * q4.statSpanH / 1000, int64_t{q4.statBlockH}), 4);
  const int64_t nV = base::AlignDown<int64_t>(
      base::DivideOrZero(vh * q4.statSpanV / 1000, int64_t{q4.statBlockV}), 4);
  // The region is rebuilt from whole tiles, not from the requested span: 36 tiles of 48 cover 1728
  // of the 1800 pixels, and the rest is dropped at the right and bottom.
  const sBTRect tiles = q6isp::geometry::To(x, y, nH * q4.statBlockH, nV * q4.statBlockV);
  stat.TileSetup(static_cast<uint16_t>(nH), static_cast<uint16_t>(nV), &tiles, true);
  stat.ComponentEnable(kComponentTiles, true, true);
}

// Programs the windows that span the whole view, so it has to run again whenever the view changes.
void CDSControllerQ4::ViewWindowsSet(const sDSCChannelInfo& info, const sDSCChannelInfoQ4& q4,
                                     const sBTRect& v, CFEStat& stat) {
  stat.AFTileSetup(&v, true);
  stat.ComponentEnable(kComponentAFTile, true, true);
  const bool face = info.windows.fdStatWindowEnable;
  // With face statistics off the region is cleared as well, so no old view remains in the disabled
  // component.
  const sBTRect faceRegion = face ? v : sBTRect{};
  stat.ComponentRegionSet(kComponentLumaSum, &faceRegion, true);
  stat.ComponentEnable(kComponentLumaSum, face, true);
  stat.ComponentRegionSet(kComponentColorHist, &v, true);
  stat.ComponentEnable(kComponentColorHist, true, true);
  for (int window : {0, 2, 3}) {
    stat.AWBWindowSet(window, &v, true);
    stat.AWBWindowEnable(window, true, true);
  }
  stat.ComponentRegionSet(kComponentHist0, &v, true);
  stat.ComponentEnable(kComponentHist0, true, true);
  stat.ComponentRegionSet(kComponentHist1, &v, true);
  // The region is kept current even while this histogram is off; only the enable depends on the
  // setting.
  stat.ComponentEnable(kComponentHist1, q4.aeWindow6Enable != 0, true);
  stat.ComponentEnable(kComponentSlin, false, true);
}

// Re-applies the focus and exposure windows from the channel record. Both tables must exist by the
// time this runs.
void CDSControllerQ4::HostWindowsSet(const sDSCChannelInfo& info, CFEStat& stat) {
  for (int i = 0; i < static_cast<int>(q6isp::sDSCWindows::kAfWindows); ++i) {
    const q6isp::wire::sCIspRectNormalized& n = info.windows.afWindows[i];
    // A focus window needs a size and its own enable flag; an exposure window below has no flag
    // and is active by size alone.
    const bool active = Active(n) && info.windows.afWindowEnable[i];
    // Inactive windows are written as empty rectangles, so coordinates from an earlier
    // configuration do not linger in the filter.
    sBTRect rect{};
    if (active) MapNormalizedRawRect2Stat(info, n, &rect);
    stat.AFWindowSet(i, &rect, true);
    stat.AFWindowEnable(i, active, true);
  }
  for (int i = 4; i < 8; ++i) {
    const q6isp::wire::sCIspRectNormalized& n = info.windows.aeWindows[i];
    const bool active = Active(n);
    sBTRect rect{};
    if (active) MapNormalizedRawRect2Stat(info, n, &rect);
    stat.AEWindowSet(i, &rect, true);
    stat.AEWindowEnable(i, active, true);
  }
}

void CDSControllerQ4::LocalHistogramWindowSet(unsigned long channel, CFEStat* stat) {
  const sDSCChannelInfo& info = *ChannelInfoGet(channel);
  const sDSCChannelInfoQ4& q4 = *ChannelInfoQ4Get(channel);
  // The force flag overrides both conditions: with it set, the histogram runs even when it is not
  // enabled or is turned off for the secondary pipe.
  const bool wanted = info.windows.localHistEnable && q4.secondaryLocalHistOff == 0;
  if ((!wanted && !info.windows.localHistForce) || stat == nullptr) return;
  const sBTRect* followed = info.windows.statViewRect;
  // Starts from the followed window itself, without the zoom that StatViewGet applies; decimation
  // is applied further down by shifting.
  const sBTRect r = followed != nullptr ? *followed : sBTRect{};
  const unsigned dh = info.windows.statDecimationH;
  const unsigned dv = info.windows.statDecimationV;
  // An 8 × 6 grid over the view.
  const sCFEStatLocalhistConfig config{
      .input = 2,
      .blockWidth = static_cast<uint16_t>((uint32_t{r.width} / 8) & ~7u),
      .blockHeight = static_cast<uint16_t>(uint32_t{r.height} / 48 * 8)};
  // Clearing the low six bits gives a multiple of 64, that is eight columns of a block width
  // divisible by 8: 1940 becomes 1920, matching blocks of 240.
  const uint32_t width = uint32_t{r.width} & 0x7FFC0u;
  // Must agree with the block height above: 1090 / 6 is 181, cut to 176, and six rows give 1056,
  // while 1090 / 48 · 8 is also 176.
  const uint32_t height = (uint32_t{r.height} / 6 & ~7u) * 6;
  // Only the window is shifted into decimated pixels; the block sizes stay undecimated. With a
  // vertical shift of 1, the 1056 rows become 528.
  const sBTRect window =
      q6isp::geometry::To(int32_t{r.x} >> dh, int32_t{r.y} >> dv, width >> dh, height >> dv);
  stat->LocalhistConfigSet(&config, true);
  stat->ComponentRegionSet(kComponentLocalHist, &window, true);
  stat->ComponentEnable(kComponentLocalHist, true, true);
}

// Sets up the channel's own pipe, takes it back if it was lent, then borrows the partner's pipe if
// secondary statistics are active. A pipe serves one side at a time, tracked by secondaryStatBound
// in its owner's record.
int CDSControllerQ4::SecondaryStatPipeConfig(sDSCChannelInfo* info) {
  const unsigned long channel = info->channel;
  CFEStat* own = ChannelInfoQ4Get(channel)->statStage;
  FEStatPipeInit(channel, static_cast<int>(info->config.sensorConfig), own);
  if (imageFlow_ == nullptr) return 0;
  // Set on this record when the partner borrowed this channel's pipe. The dual binding is undone
  // and the pipe bound as primary again before anything new is borrowed.
  if (info->windows.secondaryStatBound) {
    imageFlow_->DualStatBindingReset(channel);
    imageFlow_->BindFEStatPrimary(channel);
    info->windows.secondaryStatBound = false;
  }
  const unsigned long partner = PartnerOf(channel);
  sDSCChannelInfo* partnerInfo = ChannelInfoGet(partner);
  sDSCChannelInfoQ4* partnerQ4 = ChannelInfoQ4Get(partner);
  // A partner without a statistics stage (no camera there) has no pipe to lend: bound as
  // secondary, each start would size its statistics memory through the stage it lacks.
  const bool lent =
      partnerInfo != nullptr && partnerQ4 != nullptr && partnerQ4->statStage != nullptr;
  if (!info->windows.secondaryStatActive || !lent) {
    // Unbinds explicitly, so a secondary pipe from an earlier configuration does not stay
    // attached.
    imageFlow_->BindFEStatSecondary(channel, false, false);
    return 0;
  }
  const bool withAF = info->windows.useSecondaryStatAF;
  imageFlow_->BindFEStatSecondary(channel, true, withAF);
  CFEStat* borrowed = partnerQ4->statStage;
  // The borrowed pipe is initialised from this channel's record, not from its owner's, because it
  // will measure this channel's image. The windows follow after this basic set-up.
  FEStatPipeInit(channel, static_cast<int>(info->config.sensorConfig), borrowed);
  StatWindowsSet(channel, borrowed);
  // The mark goes into the owner's record, so the partner's next call of this method knows that it
  // must reclaim its pipe.
  partnerInfo->windows.secondaryStatBound = true;
  eStreamingMode mode = 0;
  // The borrowed pipe takes over the mode of the channel's own pipe, or mode 0 if the channel has
  // none.
  if (own != nullptr) own->ModeGet(&mode);
  borrowed->ModeSet(mode, true);
  if (withAF) {
    // Loaded after StatWindowsSet, which disables the Slin component, and only when focus
    // statistics come from the borrowed pipe.
    borrowed->SlinMemSet(kSecondaryLinearisation.data(), kSecondaryLinearisation.size(), 0);
  }
  return 0;
}

// Each set-file part has its own valid flag and is applied independently; parts without it keep
// what the filter already has. A channel without a statistics stage is answered with 0.
int CDSControllerQ4::UpdateSetFileParams(unsigned long channel) {
  const sDSCChannelInfoQ4* q4 = ChannelInfoQ4Get(channel);
  if (q4 == nullptr || q4->statStage == nullptr) return 0;
  // The set-file's gamma table holds its 257 entries from byte 12.
  constexpr size_t kGammaHead = 12 / sizeof(uint16_t);
  constexpr unsigned short kGammaEntries = 257;
  if (q4->setFileCscValid) q4->statStage->CSCConfigSet(&q4->setFileCsc);
  if (q4->setFileColorHistValid) q4->statStage->ColorHistConfigSet(&q4->setFileColorHist);
  if (q4->setFileGammaValid && q4->setFileGamma != nullptr) {
    // The 12 bytes are skipped as 6 entries of 16 bits, so the table must hold at least 6 + 257 =
    // 263 entries.
    q4->statStage->CSCGammaSet(q4->setFileGamma + kGammaHead, kGammaEntries);
  }
  return 0;
}
