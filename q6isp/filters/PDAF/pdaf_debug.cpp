// The per-update debug record that travels in the phase-detection result to the host: the frame,
// the scene's histograms and regions for both result slots, the output and controller state, a
// ring of the last 288 updates and the saliency mini-map.
#include <cstring>

#include "q6isp/filters/PDAF/PDAFDebug.h"
#include "q6isp/filters/PDAF/engine/PDAFController.h"
#include "q6isp/filters/PDAF/engine/PDAFROIManager.h"
#include "q6isp/filters/PDAF/engine/PDAFScene.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/pdaf_focus_codes.h"
#include "q6isp/filters/PDAF/pdaf_debug_codes.h"

namespace PDAF {

// Set by the host's Test property and copied into the record by Metadata::Save, so the value the
// host wrote comes back with the debug data.
constinit uint32_t test = 0;

namespace Debug {
namespace {

// T is deduced from the argument, so pass the record itself: given a pointer, this would clear
// only the pointer.
template <typename T>
void Zero(T& record) {
  std::memset(&record, 0, sizeof(T));
}

// Nine-bit two's complement. The mask drops the sign extension, which would otherwise fill the
// higher fields of the 64-bit word: -1 gives 0x1FF, -256 gives 0x100, and 300 is held to 255.
uint64_t Signed9(int32_t value) {
  return static_cast<uint64_t>(Clamp<int32_t>(value, -256, 255)) & 0x1FF;
}

}  // namespace

// `entries` must have room for ROIManager::kObjects elements, since one is written for each slot
// whether active or not. An excluded slot loses its weight but keeps the active bit 0x10: an
// active, excluded HUMAN_FACE gives weight 0 and typeByte 0x12.
void PackRoiEntries(const ROIManager& rois, RoiEntry* entries) {
  for (int k = 0; k < ROIManager::kObjects; ++k) {
    const ROIManager::Object& slot = rois.object(k);
    const bool active = slot.active != 0 && slot.excluded == 0;
    entries[k] = RoiEntry{
        .rect = PackRect(slot.rect),
        .id = Clamp<uint16_t>(slot.id, 0, 65535),
        .weight = static_cast<uint8_t>(active ? 128 : 0),
        .typeByte = static_cast<uint8_t>(RoiTypeCode(slot.type) | (slot.active != 0 ? 0x10 : 0))};
  }
}

void Frame::save(Frame& record, const Sensor* sensor, const FrameInfo* frame,
                 const ROIManager* rois) {
  // Cleared first so that fields of a missing frame, sensor or manager read as 0 instead of
  // keeping the previous update's values.
  Zero(record);
  if (frame != nullptr) {
    record.frameNumber = static_cast<uint32_t>(frame->frameNumber.get());
    record.focusPos = frame->focusPos;
    record.afeFirst = PackRect(frame->afe.windows[0]);
    record.afeSecond = PackRect(frame->afe.windows[1]);
  }
  if (sensor != nullptr) {
    record.sensorArea = PackRect({sensor->x, sensor->y, sensor->width, sensor->height});
    record.binX = Clamp<uint8_t>(sensor->binX, 0, 255);
    record.binY = Clamp<uint8_t>(sensor->binY, 0, 255);
  }
  // Without a manager the intent reads 1, the value that the Intent property uses for PHOTO.
  record.intent = 1;
  if (rois != nullptr) {
    record.intent = static_cast<uint8_t>(rois->intent);
    PackRoiEntries(*rois, record.rois);
    record.visibleRect = PackRect(rois->visibleRect);
  }
}

void Output::save(Output& record, const PDAF::Output& output) {
  const FrameInfo& frame = output.frameInfo;
  // Only the low 16 bits fit here, so the number wraps after 65535; Frame::save keeps 32 bits.
  record.frameNumber = static_cast<uint16_t>(frame.frameNumber.get());
  const uint16_t flash = frame.flashState <= 3 ? frame.flashState : 0;
  // Bits 0-2 hold the status, 3-4 the flash state and 5-14 the lux, held to 1023. A flash state
  // above 3 reads as 0. LOCKED with flash 1 and lux 200 gives 3 + 8 + 6400 = 6411.
  record.statusWord = static_cast<uint16_t>(StatusCode(output.status) | flash << 3 |
                                            std::min<uint16_t>(frame.lux, 1023) << 5);
  record.focusPos = Clamp<uint8_t>(output.focusPos, 0, 255);
  record.focusPosGoal = Clamp<uint8_t>(output.focusPosGoal, 0, 255);
  // Fixed point: the target counts sixteenths and the speed 128ths, so a target of 100.5 is stored
  // as 1608 and a speed of 1.5 as 192.
  record.targetPos = static_cast<int16_t>(Scaled(output.targetPos, 16, -32768, 32767));
  record.speed = static_cast<int16_t>(Scaled(output.speed, 128, -32768, 32767));
  record.curveC = Clamp<uint8_t>(output.curveC, 0, 255);
  record.curveD = Clamp<uint8_t>(output.curveD, 0, 255);
  // Bit 0 is the lens flag, bits 1-2 the method, bits 8-11 the ROI type, and the other bits are
  // single flags. MethodCode returns at most 3 and RoiTypeCode at most 15, so neither can run into
  // the next field.
  uint16_t flags = frame.lensFlag != 0 ? 1 : 0;
  flags |= MethodCode(frame.method) << 1;
  flags |= (output.focusStable != 0 ? 1 : 0) << 3;
  flags |= (output.forcedTrigger != 0 ? 1 : 0) << 4;
  flags |= (output.muteFocusHint != 0 ? 1 : 0) << 5;
  flags |= (output.weakConfidence != 0 ? 1 : 0) << 6;
  flags |= (output.shiftMapExpected != 0 ? 1 : 0) << 7;
  flags |= RoiTypeCode(output.focusRoi.type) << 8;
  flags |= (output.phaseUpdate != 0 ? 1 : 0) << 12;
  flags |= (output.highPower != 0 ? 1 : 0) << 13;
  flags |= (output.shiftMapUpdate != 0 ? 1 : 0) << 14;
  flags |= (frame.stateFlag != 0 ? 1 : 0) << 15;
  record.flags = flags;
  // Halving lets a signed byte cover -256 to 255. The shift rounds downwards, so -3 becomes -2.
  record.levelA = Clamp<int8_t>(base::SaturateCast<int32_t>(frame.levelA) >> 1, -128, 127);
  record.levelB = Clamp<int8_t>(base::SaturateCast<int32_t>(frame.levelB) >> 1, -128, 127);
}

// Reads slot 0 whichever record it fills. It does not clear the record; both callers have zeroed
// it beforehand.
void StateFlow::save(StateFlow& record, const Scene& scene, const Controller* /*controller*/,
                     const PDAF::Output* /*output*/) {
  const SceneInfo& info = scene.infoGet(0);
  const SceneDefocus& estimate = info.defocus[2];
  // Quarter steps in eleven-bit two's complement: -1.5 becomes -6, stored as 0x7FA. The mask keeps
  // a negative value out of the score bits above.
  const uint32_t defocus = static_cast<uint32_t>(Scaled(estimate.defocus, 4, -1024, 1023)) & 0x7FF;
  const uint32_t score = static_cast<uint32_t>(ScaledUp(estimate.score, 1, 0, 127));
  // Bits 0-10 defocus, 11-17 score, 18-24 valid total, 25-31 total: the 32 bits are full, so
  // widening one field means narrowing another.
  record.word = defocus | score << 11 | Clamp<uint32_t>(estimate.totalValid, 0, 127) << 18 |
                Clamp<uint32_t>(estimate.total, 0, 127) << 25;
  record.totalConf = Clamp<uint16_t>(estimate.totalConf, 0, 65535);
  // Sixteenths held to 15, so a weight of 1.0 reads as 15 and not 16, which would carry into the
  // flare bits at 12.
  const uint16_t weight = static_cast<uint16_t>(ScaledUp(info.objectWeight, 16, 0, 15));
  record.roiWord = static_cast<uint16_t>(RoiTypeCode(estimate.roiType) | weight << 8 |
                                         Clamp<uint16_t>(estimate.flareLevel, 0, 15) << 12);
}

void StateCorr::save(StateCorr& record, const Scene& scene, const Controller* controller,
                     const PDAF::Output* output) {
  Zero(record);
  // The counterpart of StateFlow for slot 1.
  const SceneDefocus& estimate = scene.infoGet(1).defocus[2];
  // Bits 0-10 take the defocus, 11-15 corrRange, 16-26 minValidTiles, 27-30 triggers and 31
  // corrhisto. The controller's fields stay 0 when there is no controller.
  uint32_t word = static_cast<uint32_t>(Scaled(estimate.defocus, 4, -1024, 1023)) & 0x7FF;
  uint64_t correction = 0;
  if (controller != nullptr) {
    const Controller::Correction& values = controller->correctionValues();
    word |= Clamp<uint32_t>(values.corrRange, 0, 31) << 11;
    word |= Clamp<uint32_t>(controller->minValidTiles(), 0, 2047) << 16;
    word |= Clamp<uint32_t>(controller->triggers(), 0, 15) << 27;
    // Bits 0-10 minimum confidence, 11-22 frames, then four nine-bit signed limits from bits 23,
    // 32, 41 and 50. Bits 59 and 60 are left for the search direction below.
    correction = Clamp<uint64_t>(controller->minConfidence(), 0, 2047) |
                 Clamp<uint64_t>(controller->frames(), 0, 4095) << 11 |
                 Signed9(values.corrMax) << 23 | Signed9(values.corrMin) << 32 |
                 Signed9(values.corrMaxStable) << 41 | Signed9(values.corrMinStable) << 50;
  }
  word |= (estimate.corrhisto != 0 ? 1u : 0u) << 31;
  // Only the end points are compared: positions 40, 60, 80 set bit 59, the reverse sets bit 60,
  // and a single position or equal ends set neither. The minimum with 32 bounds the index when the
  // count is larger.
  if (output != nullptr && output->searchPosCount > 0) {
    const uint8_t first = output->searchPositions[0];
    const uint8_t last = output->searchPositions[std::min<int>(output->searchPosCount, 32) - 1];
    if (last > first) correction |= uint64_t{1} << 59;
    if (last < first) correction |= uint64_t{1} << 60;
  }
  record.word = word;
  record.totalConf = Clamp<uint16_t>(estimate.totalConf, 0, 65535);
  record.totalValid = Clamp<uint16_t>(estimate.totalValid, 0, 65535);
  record.correction = correction;
}

void Stats::save(Stats& record, const SceneInfo& info) {
  for (int bin = 0; bin < Histogram::kBins; ++bin) {
    record.histogramNow[bin] = PackBin(info.combined[0], bin);
    record.histogramFiltered[bin] = PackBin(info.combined[1], bin);
  }
  const SceneDefocus& chosen = info.defocus[2];
  // 256 stands for 1.0, and the limit of 511 lies just below 2.0.
  record.objectWeight = static_cast<uint16_t>(ScaledUp(info.objectWeight, 256, 0, 511));
  // The flare level is divided by 4 here, unlike in StateFlow: 22 is stored as 5, and 60 or more
  // as 15.
  record.roiFlare = static_cast<uint8_t>(RoiTypeCode(chosen.roiType) |
                                         std::min<uint32_t>(chosen.flareLevel / 4, 15) << 4);
  record.zero747 = 0;
  record.total = Clamp<uint16_t>(chosen.total, 0, 65535);
  record.totalValid = Clamp<uint16_t>(chosen.totalValid, 0, 65535);
  record.totalConf = Clamp<uint32_t>(chosen.totalConf, 0, 65535);
  for (int k = 0; k < 3; ++k) {
    // Scores count 512ths and so saturate just below 128; the defocus counts 64ths and saturates
    // near 512 either way.
    record.score[k] = static_cast<uint16_t>(ScaledUp(info.defocus[k].score, 512, 0, 65535));
    record.defocus[k] = static_cast<int16_t>(ScaledUp(info.defocus[k].defocus, 64, -32768, 32767));
  }
}

void Region::save(Region& record, const PDAF::Region& region, unsigned slot) {
  Zero(record);
  record.active = region.isActive() ? 1 : 0;
  record.roiType = RoiTypeCode(region.roiTypeGet());
  record.tileRect = PackRect(region.tileRectGet());
  record.columns = PackTiling(region.tileCountGet().x, region.tileSizeGet().x);
  record.rows = PackTiling(region.tileCountGet().y, region.tileSizeGet().y);
  // Tiles beyond the record's capacity are dropped, and entries beyond the region's own tiles stay
  // 0 from the clearing above.
  const int tiles = std::min(region.tileTotal(), static_cast<int>(kRegionTiles));
  for (int k = 0; k < tiles; ++k) record.tiles[k] = PackTile(region.tileGet(k).result, slot);
  const PDAF::Region::Result& aggregate = region.resultGet();
  // The aggregate uses the slot-0 count scaling for either slot; `slot` affects the tiles alone.
  // The limit of 255 makes a large count saturate.
  record.aggregate = PackTileWord(aggregate.defocus, aggregate.weight, aggregate.support, 0, 255);
  record.aggregateFlags = aggregate.flags;
}

namespace {

// The body shared by Flow and Corr. `slot` chooses both the scene's result and each tile's
// sub-result, and State chooses the controller record.
template <typename Section, typename State>
void SaveSection(Section& record, unsigned slot, const Sensor* sensor, const FrameInfo* frame,
                 const Scene& scene, const ROIManager* rois, const Controller* controller,
                 const PDAF::Output* output) {
  Frame::save(record.frame, sensor, frame, rois);
  Stats::save(record.stats, scene.infoGet(static_cast<int>(slot)));
  for (int k = 0; k < Scene::kRegions; ++k) {
    Region::save(record.regions[k], scene.regionGet(k), slot);
  }
  // Cleared before the early return: the record carries over between updates, so an update without
  // output would otherwise show the last one's state.
  Zero(record.output);
  Zero(record.state);
  if (output == nullptr) return;
  Output::save(record.output, *output);
  if (controller != nullptr) State::save(record.state, scene, controller, output);
}

}  // namespace

void Flow::save(Flow& record, const Sensor* sensor, const FrameInfo* frame, const Scene& scene,
                const ROIManager* rois, const Controller* controller, const PDAF::Output* output) {
  SaveSection<Flow, StateFlow>(record, 0, sensor, frame, scene, rois, controller, output);
}

void Corr::save(Corr& record, const Sensor* sensor, const FrameInfo* frame, const Scene& scene,
                const ROIManager* rois, const Controller* controller, const PDAF::Output* output) {
  SaveSection<Corr, StateCorr>(record, 1, sensor, frame, scene, rois, controller, output);
}

void History::save(History& record, bool restart, const Scene& scene, const Controller* controller,
                   const PDAF::Output* output) {
  // Parking the index on the last entry makes the step below wrap, so the first update after a
  // restart lands in entry 0 with a count of 1.
  if (restart) {
    record.index = kHistoryEntries - 1;
    record.count = 0;
  }
  if (record.count < kHistoryEntries) record.count += 1;
  // Testing with >= also brings an index outside the ring back to 0. The count stops at the ring's
  // size, while the index goes on round it.
  record.index = record.index >= kHistoryEntries - 1 ? 0 : record.index + 1;
  HistoryEntry& entry = record.entries[record.index];
  // An update with no output still takes an entry, left as zeros, so the ring keeps one entry for
  // each update.
  Zero(entry);
  if (output == nullptr) return;
  Output::save(entry.output, *output);
  if (controller == nullptr) return;
  StateFlow::save(entry.flow, scene, controller, output);
  StateCorr::save(entry.corr, scene, controller, output);
}

// Call it with the same record for successive updates, since the history ring lives inside it. A
// new record must start with version 0.
void Metadata::Save(const Sensor* sensor, const FrameInfo* frame, const Scene& scene,
                    const ROIManager* rois, const Controller* controller,
                    const PDAF::Output* output, Metadata& record) {
  Flow::save(record.flow, sensor, frame, scene, rois, controller, output);
  Corr::save(record.corr, sensor, frame, scene, rois, controller, output);
  // Must run before the version is stored below: a version of 0 is what restarts the ring, and
  // index and count are not otherwise initialised.
  History::save(record.history, record.version == 0, scene, controller, output);
  Zero(record.miniMapHeader);
  std::memset(record.miniMapData, 0, sizeof(record.miniMapData));
  if (rois != nullptr) {
    const MiniMap& map = rois->miniMap;
    MiniMapHeader& header = record.miniMapHeader;
    header.camera = static_cast<uint16_t>(map.sourceCamera);
    header.frame = static_cast<uint32_t>(map.sourceFrame);
    header.width = Clamp<uint16_t>(map.size.x, 0, 65535);
    header.height = Clamp<uint16_t>(map.size.y, 0, 65535);
    header.stride = Clamp<uint16_t>(static_cast<int64_t>(map.stride), 0, 65535);
    header.x0 = Clamp<uint16_t>(map.rect.x, 0, 65535);
    header.y0 = Clamp<uint16_t>(map.rect.y, 0, 65535);
    // The far corner is stored, not the size. The sum is made in 64 bits so that it is clamped
    // rather than overflowing: 60000 + 10000 gives 65535.
    header.x1 = Clamp<uint16_t>(int64_t{map.rect.x} + map.rect.w, 0, 65535);
    header.y1 = Clamp<uint16_t>(int64_t{map.rect.y} + map.rect.h, 0, 65535);
    header.minimum = map.minimum;
    header.maximum = map.maximum;
    // The length is that of the record's array, so map.data must hold at least as many bytes,
    // whatever size the map reports.
    std::memcpy(record.miniMapData, map.data, sizeof(record.miniMapData));
  }
  record.version = kMetadataVersion;
  record.zero2 = 0;
  record.test = PDAF::test;
  record.zero8 = 0;
}

}  // namespace Debug
}  // namespace PDAF
