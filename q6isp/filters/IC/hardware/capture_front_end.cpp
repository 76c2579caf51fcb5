// The front-end set-up beside the raw output: the phase-detection regions, the thumbnail DMA and
// the "RawProxy" pool's configuration.
#include <algorithm>
#include <cstring>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/CIspRTResourceManager.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/Q8/CSensorInterfaceQ8.h"
#include "q6isp/filters/IC/hardware/afe_route.h"
#include "q6isp/filters/IC/hardware/capture_hardware.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr vrn::PlaneFormat kOnePlane[1] = {{}};
constexpr size_t kPdmRegions = 16;

/// A region's words of the sensor interface's phase-detection set-up: A enable, pixel type and
/// pitches; B origin; C column and row counts.
uint32_t PdmWordA(int32_t phase, const PDAF::Grid& grid) {
  return 1u | ((static_cast<uint32_t>(phase) & 0x3) << 1) |
         ((static_cast<uint32_t>(grid.stepX) & 0xFFF) << 4) |
         ((static_cast<uint32_t>(grid.stepY) & 0x1FFF) << 16);
}
uint32_t PdmWordB(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(x) & 0x1FFF) | ((static_cast<uint32_t>(y) & 0x1FFF) << 16);
}
uint32_t PdmWordC(const PDAF::Grid& grid) {
  return (static_cast<uint32_t>(grid.countX) & 0x7FF) |
         ((static_cast<uint32_t>(grid.countY) & 0x7FF) << 16);
}
enum Pool : size_t { kRaw = 1, kRawSifr = 3 };
/// The values of a pool's compression descriptor: its type, two reserved words, the header stride
/// and size, the payload offset and size, the layout flag.
constexpr size_t kDescriptorValues = 8;
}  // namespace

void CCaptureHardware::InitSifrBuffer() {
  if (rawProxy_ == nullptr) return;
  const bool sifrPool = line_.sifrControl == 1 && line_.property1396 != 0;
  const CBufferPool* raw = filter_.PoolGet(sifrPool ? kRawSifr : kRaw);
  if (line_.rawCompression != 0 && raw != nullptr) {
    // The proxy's descriptor is of type 1 and holds the raw pool descriptor's eight values; a
    // missing or other descriptor gives each of them as 0, with a line a value.
    CBufferPool::Compression compression{};
    const CBufferPool::Compression* source = raw->CompressionGet();
    if (source != nullptr && (*source)[0].compressed == 1) {
      compression[0] = (*source)[0];
    } else {
      for (size_t value = 0; value < kDescriptorValues; ++value) {
        CLogger::Print("Wrong BufferPool compress type\n");
      }
    }
    compression[0].compressed = 1;
    rawProxy_->Configure(kOnePlane, compression);
    return;
  }
  rawProxy_->Configure(kOnePlane);
}

void CCaptureHardware::CaptureDataStop() {
  if (rawProxy_ != nullptr) rawProxy_->Configure(kOnePlane);
}

// The interface's thumbnail channel lives from its front end's attach to its detach: asked for
// each time, never kept across a stop.
CDMADrv* CCaptureHardware::GetThumbOutputDMA() {
  // A channel that the resource manager gave no front-end processor has a thumbnail channel
  // without registers: there is no thumbnail DMA to program.
  return sif_ != nullptr && sif_->FEPAttached() ? sif_->ThumbOutputDMAGet() : nullptr;
}

uint32_t CCaptureHardware::PDMGetParams(CSensorInterface::PDMParams* out, unsigned long parts,
                                        const q6isp::wire::sBTRect* crop) {
  *out = {};
  CImageSensor* sensor = Sensor();
  if (sensor == nullptr) return 0;
  PDAF::Sensor readout{};
  sensor->PDAFInfoGet(line_.configIndex, &readout);
  if (readout.descr == nullptr) return 0;
  const int32_t binX = readout.binX > 0 ? readout.binX : 1;
  const int32_t binY = readout.binY > 0 ? readout.binY : 1;
  int32_t x0 = readout.x;
  int32_t y0 = readout.y;
  int32_t width = readout.width;
  int32_t height = readout.height;
  if (crop != nullptr) {
    x0 += crop->x.get() * binX;
    y0 += crop->y.get() * binY;
    width = static_cast<int32_t>(crop->width.get()) * binX;
    height = static_cast<int32_t>(crop->height.get()) * binY;
  }
  PDAF::FocusLayout cropped{};
  PDAF::FocusLayout::Crop(readout.descr->focusLayout, x0, y0, x0 + width, y0 + height, cropped);

  const size_t regions =
      std::min<size_t>(static_cast<size_t>(std::max(cropped.count, 0)), kPdmRegions);
  uint32_t points = 0;
  for (size_t i = 0; i < regions; ++i) {
    const PDAF::Grid grid = PDAF::Grid::Bin(cropped.areas[i].grid, binX, binY);
    out->first[i] = PdmWordA(cropped.areas[i].phase, grid);
    out->second[i] = PdmWordB(grid.originX, grid.originY);
    out->third[i] = PdmWordC(grid);
    points += static_cast<uint32_t>(grid.countX * grid.countY);
  }
  // Further parts repeat the first part's regions lower down the frame.
  const int32_t partHeight = height / binY;
  for (unsigned long part = 1; part < parts && regions != 0; ++part) {
    for (size_t i = 0; i < regions; ++i) {
      const size_t entry = part * regions + i;
      if (entry >= kPdmRegions) return points;
      const PDAF::Grid grid = PDAF::Grid::Bin(cropped.areas[i].grid, binX, binY);
      out->first[entry] = out->first[i];
      out->second[entry] =
          PdmWordB(grid.originX, grid.originY + static_cast<int32_t>(part) * partHeight);
      out->third[entry] = out->third[i];
    }
  }
  return points;
}

void CCaptureHardware::AFEProcSetup(const sCaptureAfeRoute& route) {
  // The channel's AFE-processing bank is asked for only where the route takes it: a replayed
  // frame that has a destination (the manager gives banks to channels 0 and 1 alone and logs
  // any other channel it is asked for).
  const bool replay = filter_.ReplayFrameCountGet() != 0;
  CIspRTResourceManager* manager = CIspRTResourceManager::instance;
  const uint32_t afeIndex = manager != nullptr && replay && route.destination != 0
                                ? manager->GetAFEProcIndex(channel_)
                                : 0;
  const std::optional<afe_route::sProgram> program =
      afe_route::ProgramFor(route, filter_.SifIndexGet(), replay,
                            static_cast<uint32_t>(filter_.ReplayGetDMAInputIndex()), afeIndex);
  if (!program) return;
  if (CConfigDrv* config = CConfigDrv::Instance(); config != nullptr) {
    config->DataDestinationSet(program->source, static_cast<eDataDestination>(route.destination),
                               route.enable != 0);
    config->InSel(program->inSelection, static_cast<eDataDestination>(program->inDestination));
  }
  if (!program->tunableDma) return;
  if (TunableManager* tunables = TunableManager::GetInstance(); tunables != nullptr) {
    tunables->ConfigRTDma(channel_, program->tunableEnable, *program->tunableDma, 0);
  }
}
