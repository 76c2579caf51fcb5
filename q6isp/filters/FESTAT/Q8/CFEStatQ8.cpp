// The current generation's statistics filter: binding to the channel's statistics pipe, the
// per-bank pre-ISP crop records, the AF windows recorded in the host metadata and the AF tile
// geometry.
#include "q6isp/filters/FESTAT/Q8/CFEStatQ8.h"

#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CIspRTResourceManagerQ8.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBuffer.h"

namespace {

using HostMeta = q6isp::wire::sCIspMetaDataShared;

/// Where the AF section keeps the two copies of the AF windows, in input pixels.
constexpr size_t kHostAFWindows = 2844, kHostAFWindowsHeld = 3104;

}  // namespace

// Virtual calls made here resolve to this class's versions, even when a further derived class is
// being built. The drivers are bound before Initialization runs. ClearGeometry comes last because
// its crop-scale window copies inputWidth and inputHeight.
CFEStatQ8::CFEStatQ8(const char* name, CObject* parent, int priority, size_t queueDepth,
                     size_t channel)
    : CFEStatQ3(name, parent, priority, queueDepth, channel) {
  AssignStatDrv(channel);
  Initialization();
  statHdr->localHistBins = 64;
  ClearGeometry();
}

// EndTask comes first, then the handlers go. They take the filter as their context, so none may
// stay registered once the object is gone. A handle of 0 marks a slot with nothing registered, and
// clearing it keeps the same handle from being released twice.
CFEStatQ8::~CFEStatQ8() {
  EndTask();
  for (uint32_t& handle : interruptHandles) {
    if (handle != 0) CConfigDrvQ8::Instance()->InterruptUnregister(static_cast<int>(handle));
    handle = 0;
  }
}

// With no resource manager the present bindings stay as they are. With a manager but no pipe for
// the channel, statDrv becomes null, the block drivers are left untouched and statIndex is still
// updated.
void CFEStatQ8::AssignStatDrv(size_t channel) {
  CIspRTResourceManagerQ8* manager = CIspRTResourceManagerQ8::q8Instance;
  if (manager == nullptr) return;
  statDrv = manager->GetStatsDrvHandle(static_cast<uint32_t>(channel));
  if (statDrv != nullptr) {
    rawInDma = statDrv->RawDMADrvGet();
    rawOutDma = statDrv->OutDMADrvGet();
    blc = statDrv->BLCDrvGet();
    iblc = statDrv->IBLCDrvGet();
    afiblc = statDrv->AFIBLCDrvGet();
    lsc = statDrv->LSCDrvGet();
    pdp = statDrv->PDPDrvGet();
  }
  statIndex = static_cast<int>(manager->GetStatsIndex(static_cast<uint32_t>(channel)));
}

// Zeroed rectangles and intervals mean not configured: DecimationAndCropUpdate skips them. Both
// change flags are raised, so the next frame of either bank programs the geometry even if its crop
// equals the cleared record.
void CFEStatQ8::ClearGeometry() {
  shiftH = shiftV = 0;
  decimation[0] = decimation[1] = 0;
  decimationChanged[0] = decimationChanged[1] = 1;
  for (sBTRect& rect : aeRect) rect = {};
  for (sBTRect& rect : afRect) rect = {};
  for (sBTRect& rect : componentRect) rect = {};
  tileInterval[0] = tileInterval[1] = 0;
  thumbnailFactor[0] = thumbnailFactor[1] = 0;
  localHistBlock[0] = localHistBlock[1] = 0;
  lscInterval[0] = lscInterval[1] = 0;
  lscOffset = lscSpacing = 0;
  fpnsConfig = {};
  cropRecord[0] = cropRecord[1] = {};
  // The pointer refers to a member array. DecimationProcess moves it to the record of the frame's
  // bank.
  preISPCrop = &cropRecord[0];
  cropScaleWindow = {0, 0, inputWidth, inputHeight};
}

void CFEStatQ8::Stopped() {
  ClearGeometry();
  CFEStatQ3::Stopped();
}

// Both banks receive the same record, so DecimationProcess sees a crop change only where a frame's
// metadata differs from this default. No register is written and no change flag is raised here.
void CFEStatQ8::SetDefaultPreISPCrop(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  const sBTRect crop{static_cast<int32_t>(x), static_cast<int32_t>(y), width, height};
  cropRecord[0] = crop;
  cropRecord[1] = crop;
}

void CFEStatQ8::InputProcessPDP(sMetaData*, const void*) {
  if (pdp == nullptr) return;
  // Without a phase-detection description the block is bypassed for the frame.
  uint64_t descriptor = 0;
  // The copy reads the first eight bytes without relying on their alignment or declared type.
  std::memcpy(&descriptor, pdpSensor, sizeof(descriptor));
  if (descriptor == 0) pdp->PDPBypass(true);
}

// Converts the AF windows in the statistics header back to input pixels and writes them into the
// frame's third buffer. The header holds scaled coordinates and the scales are 16.16, so the way
// back is a shift left by 16 and a division. At scale 0x8000, one half, an x of 100 becomes 200; a
// scale of 0 gives 0.
void CFEStatQ8::UpdateHostMetaAFWindow(sProcessingFrameDescr* slot) {
  if (slot->entry == nullptr || slot->entry->buffers.count <= 2) return;
  CBuffer* buffer = slot->entry->buffers.references[2];
  if (buffer == nullptr) return;
  const auto data = buffer->DataGet();
  const HostMeta* host = base::View<HostMeta>(data);
  if (host == nullptr) return;
  const uint32_t section = host->sectionOffset[q6isp::wire::kSectionAF];
  if (section == 0) return;
  const uint32_t hS = HScale(), vS = VScale();
  struct Window {
    base::Le<uint32_t> x, y, width, height;
  };
  Window windows[q6isp::kAFWindows];
  for (size_t i = 0; i < q6isp::kAFWindows; ++i) {
    // Width sits in the upper half and height in the lower. Masking leaves the width already
    // shifted by 16. For 0x00400020 at scale 0x8000 the result is 128 by 64.
    const uint32_t size = statHdr->afWindowSize[i];
    windows[i] = {base::DivideOrZero(statHdr->afWindowX[i] << 16, hS),
                  base::DivideOrZero(statHdr->afWindowY[i] << 16, vS),
                  base::DivideOrZero(size & 0xFFFF0000, hS), base::DivideOrZero(size << 16, vS)};
  }
  // One check covers both copies, because the second lies further into the section and has the
  // same size. It must stay ahead of the first memcpy.
  if (!base::Fits(section + kHostAFWindowsHeld, sizeof(windows), data.size())) return;
  std::memcpy(data.data() + section + kHostAFWindows, windows, sizeof(windows));
  // The record carries no AF hold flag yet: the remembered rectangles are repeated.
  Window held[q6isp::kAFWindows];
  for (size_t i = 0; i < q6isp::kAFWindows; ++i) {
    held[i] = {static_cast<uint32_t>(hostAFRect[i].x), static_cast<uint32_t>(hostAFRect[i].y),
               hostAFRect[i].width, hostAFRect[i].height};
  }
  std::memcpy(data.data() + section + kHostAFWindowsHeld, held, sizeof(held));
}

void CFEStatQ8::ConfigRTDMAs(sProcessingFrameDescr* slot) {
  // The statistics DMAs of engine 0 and of engine 1, in the order they are marked.
  static constexpr uint32_t kDMAs[2][5] = {{10, 22, 23, 25, 24}, {14, 35, 36, 38, 37}};
  TunableManager* tunables = TunableManager::GetInstance();
  if (tunables == nullptr) return;
  // Modes 1, 2 and 4 count as real time. The DMAs are configured in the other modes too, with the
  // flag false.
  const bool realTime = slot->mode == 1 || slot->mode == 2 || slot->mode == 4;
  for (const uint32_t dma : kDMAs[statIndex != 0 ? 1 : 0]) {
    tunables->ConfigRTDma(static_cast<uint32_t>(ChannelGet()), realTime, dma, 0);
  }
}

// Widens the region to multiples of 4: the start rounds down and the end rounds up. With x 10 and
// width 101, the start becomes 8, the end 112 and the width 104.
void CFEStatQ8::ConfigAFTile(q6isp::wire::sBTRect* region, bool integral) {
  q6isp::_FE_3A_Stats_Q8& h = *statHdr;
  const uint32_t x0 = static_cast<uint32_t>(region->x) & ~3u;
  const uint32_t y0 = static_cast<uint32_t>(region->y) & ~3u;
  const uint32_t width = ((static_cast<uint32_t>(region->x) + region->width + 3) & ~3u) - x0;
  const uint32_t height = ((static_cast<uint32_t>(region->y) + region->height + 3) & ~3u) - y0;
  h.afTileX = static_cast<uint16_t>(x0);
  h.afTileY = static_cast<uint16_t>(y0);
  h.afTileWidth = static_cast<uint16_t>(width);
  h.afTileHeight = static_cast<uint16_t>(height);
  // Tiles are 8 pixels wide until the grid reaches 64 columns by 128 rows; beyond that the tiles
  // grow instead. A width of 104 gives 13 columns, and a width of 4 gives none.
  const uint32_t columns = (width & 0xFFFC) > 511 ? 64 : width >> 3;
  const uint32_t rows = (height & 0xFFFC) > 1023 ? 128 : height >> 3;
  h.afTileColumns = static_cast<uint16_t>(columns);
  h.afTileRows = static_cast<uint16_t>(rows);
  h.zero532 = 0;
  h.zero536 = 0;
  // The AF tile area follows the FPNS area at the next multiple of 64: an end at 1100 moves to
  // 1152. Each tile takes 144 bytes.
  h.afTileAreaOffset = (h.fpnsAreaOffset + h.fpnsAreaSize + 63) & ~63u;
  h.afTileAreaSize = columns * rows * 144;
  // Tile sizes round down to multiples of 4, and the region's end is pulled in to whole tiles. A
  // width of 1000 gives 64 columns of 12 pixels, which cover 768.
  const uint32_t tileWidth = base::DivideOrZero(width & 0xFFFC, columns) & 0xFFFC;
  const uint32_t tileHeight = base::DivideOrZero(height & 0xFFFC, rows) & 0xFFFC;
  statDrv->AFTileRegisonSet(x0, y0, (x0 + tileWidth * columns) & 0xFFFC,
                            (y0 + tileHeight * rows) & 0xFFFC);
  statDrv->AFTileIntervalSet(static_cast<uint16_t>(tileHeight), static_cast<uint16_t>(tileWidth));
  statDrv->AFTileOutSelectSet(0);
  statDrv->AFTileIntegralModeSet(0, integral);
}

void CFEStatQ8::ConfigAFTile(sMetaData*) {
  // Without the region-of-interest service there is no AF tile region: R is all zero.
  q6isp::_FE_3A_Stats_Q8& h = *statHdr;
  statDrv->AFTileRegisonSet(0, 0, 0, 0);
  statDrv->AFTileIntervalSet(0, 0);
  h.afTileX = 0;
  h.afTileY = 0;
  h.afTileWidth = 0;
  h.afTileHeight = 0;
  h.afTileColumns = 0;
  h.afTileRows = 0;
  h.afTileAreaSize = 0;
  // The offset is kept valid although the area is empty.
  h.afTileAreaOffset = (h.fpnsAreaOffset + h.fpnsAreaSize + 63) & ~63u;
}

void CFEStatQ8::StatHdrBufferFill() {
  // The base runs first, because the sums below are added to the totalStatsSize it leaves.
  CFEStatQ3::StatHdrBufferFill();
  if (statDrv == nullptr) return;
  q6isp::_FE_3A_Stats_Q8& h = *statHdr;
  // The AF tile width and height, and the AF tile columns and rows.
  h.afTileWidth = 0;
  h.afTileHeight = 0;
  h.afTileColumns = 0;
  h.afTileRows = 0;
  // The mask makes the added size a multiple of 64. For 1080 rows, 1206 is cut to 1152.
  if (h.lumaRowSumEnable != 0) totalStatsSize += (h.lumaRows + 126u) & 0x1FFC0;
  if (h.lumaColumnSumEnable != 0) totalStatsSize += (h.lumaColumns + 126u) & 0x1FFC0;
}
