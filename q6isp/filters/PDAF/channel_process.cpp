// A channel's frames: the frame information from the metadata, the choice of region, chunk and
// power level for a pixel-engine update, and what the channel does with a finished update.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/PDAF/PDAFChannel.h"
#include "q6isp/filters/PDAF/PDAFDebug.h"
#include "q6isp/filters/PDAF/engine/PDAFROIManager.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFTiling.h"
#include "q6isp/filters/PDAF/engine/PixelEngineSetup.h"
#include "q6isp/filters/PDAF/engine/PixelEngineTaskPool.h"
#include "q6isp/filters/PDAF/engine/pdaf_focus_codes.h"
#include "q6isp/filters/PDAF/pdaf_services.h"
#include "q6isp/wire/pdaf_update.h"
#include "vrn/core/CLogger.h"

namespace PDAF {

namespace {

// Turns frame metadata into a FrameInfo, uses it to choose what a pixel-engine update measures,
// and feeds the finished update to the scene and then to the focus controller. The path from frame
// to task is process, PrepareRegionUpdate and getPowerParams; processDone closes the loop. What
// processDone leaves behind steers later frames: the controller's output gives the lens motion,
// noDataCount can force high power, and the workload history can limit the power level. Regular
// and shift-map updates have a slot each, so one of either kind can be under way at once.
constexpr uint32_t kInitialPosition = 9999;
constexpr uint64_t kShiftMapHoldMs = 500;

/// {2, 3, 3, 1, 3}[m - 1] for the AF method values 1 to 5, else 0.
int32_t MethodOf(int32_t value) {
  // In terms of FocusMethod, 1 becomes CBAF_ONESHOT, 4 becomes PDAF, and 2, 3 and 5 become
  // CBAF_PEAKTRACKING.
  static constexpr int32_t kMethods[] = {2, 3, 3, 1, 3};
  return value >= 1 && value <= 5 ? kMethods[value - 1] : 0;
}

Rect RectOf(const q6isp::wire::sBTRect& rect) {
  return {rect.x, rect.y, static_cast<int32_t>(rect.width.get()),
          static_cast<int32_t>(rect.height.get())};
}

float DegreesFrom(float component) {
  // The clamp keeps acos from returning NaN when rounding pushes a component just past 1; 1.0001
  // gives 0 degrees, and 0 gives 90.
  return std::acos(std::clamp(component, -1.0f, 1.0f)) * 180.0f / 3.14159f;
}

}  // namespace

// Sequences 0, 2 and 4 give state 2, the odd ones up to 5 give 0, and 6 gives 3. Anything larger
// also gives 0.
uint8_t Channel::flashStateOf(uint32_t sequence) {
  static constexpr uint8_t kStates[] = {2, 0, 2, 0, 2, 0, 3};
  return sequence < 7 ? kStates[sequence] : 0;
}

// Builds the frame from nothing but keeps flashFocusSticky between calls, so frames must come in
// order. A null afe, fpc or shiftMap leaves that part zero.
void Channel::makeFrameInfo(const q6isp::sMetaData& metadata, const FrameInfo::AFE* afe,
                            const FrameInfo::FPC* fpc, const FrameInfo::ShiftMap* shiftMap,
                            FrameInfo& frame) {
  const q6isp::sMetaDataPDAFFrame& pd = metadata.pdafFrame;
  const q6isp::sMetaDataFocusFrame& focus = metadata.focusFrame;
  std::memset(&frame, 0, sizeof(frame));
  frame.channel = focus.channel;
  frame.frameNumber = uint64_t{metadata.head.frameNumber.get()};

  services::LensRecord lens{};
  // The lens is looked up at the frame's timestamp plus its lens delay. Only a record that is both
  // found and valid replaces the lens values of the metadata.
  const uint64_t lensTime = metadata.head.timestamp.get() + pd.lensDelay.get();
  const bool looked = services::LensRecordAt(channel, lensTime, lens);
  const bool useLens = looked && lens.valid != 0;
  if (looked && (logging & logging::kFrame) != 0) {
    CLogger::Print(
        "PDAF:CH%d %-10s #%08lld RVS: %.3f FVS: %.3f meta: %.3f valid: %d pos: %u\n",
        static_cast<int>(channel), "LENSSERV", static_cast<long long>(frame.frameNumber.get()),
        static_cast<double>(lens.timestampUs) / 1000, static_cast<double>(lens.lookedUpUs) / 1000,
        static_cast<double>(metadata.head.timestamp.get()) /
            static_cast<double>(IspTimestampFrequency()) * 1000,
        int{lens.valid}, unsigned{lens.focusPos});
  }

  frame.frameIndex = pd.frameIndex;
  // The factor is stored less one, so 0 means 1.
  frame.readoutFactorX = uint32_t{pd.readoutFactor[0]} + 1;
  frame.readoutFactorY = uint32_t{pd.readoutFactor[1]} + 1;
  const Rect window = RectOf(pd.readoutWindow);
  // The window is in binned pixels. With a sensor origin of 16 and binning of 2, x = 100 becomes
  // 216; the result is then cropped to the sensor.
  frame.pdRect = Intersect({sensor.x + window.x * sensor.binX, sensor.y + window.y * sensor.binY,
                            window.w * sensor.binX, window.h * sensor.binY},
                           {sensor.x, sensor.y, sensor.width, sensor.height});
  // An empty result gets both sizes zeroed, so that neither a negative nor a lone positive size
  // remains.
  if (IsEmpty(frame.pdRect)) frame.pdRect.w = frame.pdRect.h = 0;
  frame.timestampMs = services::TimeCodeToMs(metadata.head.timestamp.get());
  const uint32_t flashSequence = pd.flashSequence;
  frame.pdafActive = pd.inhibit[0] == 0 && pd.inhibit[1] == 0 && flashSequence != 6 ? 1 : 0;
  frame.focusMapRequest = useLens ? lens.focusMapRequest : pd.focusMapRequest;
  frame.focusPos = useLens ? lens.focusPos : focus.lensPosition.get();
  frame.goalPos = useLens ? lens.goalPos : pd.goalPosition.get();
  frame.lensFlag = useLens ? lens.lensFlag : pd.lensFlag;
  frame.flashState = flashStateOf(flashSequence);
  if (flashSequence == 0 || flashSequence == 2 || flashSequence == 4) {
    // Once seen, the flag holds for as long as the sequence stays at 0, 2 or 4, even if later
    // frames report it clear. Any other sequence value resets it.
    flashFocusSticky |= useLens ? lens.flashFocus : pd.flashFocus;
    frame.flashFocusCanStart = flashFocusSticky != 0 ? 1 : 0;
  } else {
    frame.flashFocusCanStart = 0;
    flashFocusSticky = 0;
  }
  frame.shiftMapExpected = pd.shiftMapFlag;
  frame.stateFlag = pd.stateFlag;
  frame.method = MethodOf(useLens ? lens.method : pd.afMethod.get());

  uint32_t noise[3] = {};
  const bool model = services::NoiseModelWords(channel, noise);
  // Three zero words count as no model and get the same defaults, but only a failed lookup prints
  // the warning.
  if (!model || (noise[0] == 0 && noise[1] == 0 && noise[2] == 0)) {
    if (!model) {
      CLogger::Print("*WARNING*: PDAF noise model not found for channel %d\n",
                     static_cast<int>(channel));
    }
    frame.noiseA = 1.0f;
    frame.noiseB = 1.0f;
    frame.noiseC = 0.1f;
  } else {
    // The words come in reverse order, in units of 1/65536: a noise[2] of 32768 makes noiseA 0.5.
    frame.noiseA = static_cast<float>(noise[2]) / 65536.0f;
    frame.noiseB = static_cast<float>(noise[1]) / 65536.0f;
    frame.noiseC = static_cast<float>(noise[0]) / 65536.0f;
  }
  // Both gains are in units of 1/256, so 512 and 384 give 2.0 × 1.5 = 3.0.
  frame.sensorGain = static_cast<float>(pd.sensorGain[0].get()) / 256.0f *
                     (static_cast<float>(pd.sensorGain[1].get()) / 256.0f);
  const uint32_t gain16 = pd.ispGain16, gain32 = pd.ispGain32;
  // A zero gain word would make the product 0, so it is read as a gain of 1. Two words of 256 also
  // give 1.
  frame.ispGain = gain16 == 0 || gain32 == 0
                      ? 1.0f
                      : static_cast<float>(gain16) * static_cast<float>(gain32) / 65536.0f;
  frame.exposureTime = static_cast<float>(pd.exposure.get()) / 1000.0f;
  frame.levelA = static_cast<float>(pd.levelA.get()) / 256.0f;
  frame.levelB = static_cast<float>(pd.levelB.get()) / 256.0f;
  frame.lux = focus.lux;
  frame.sceneLevel = pd.sceneLevel;
  float gravity[3] = {};
  // If the lookup fails, the angles keep the zeros from the memset.
  if (services::Gravity(gravity)) {
    for (int k = 0; k < 3; ++k) frame.gravityAngle[k] = DegreesFrom(gravity[k]);
  }
  if (afe != nullptr) frame.afe = *afe;
  if (fpc != nullptr) frame.fpc = *fpc;
  if (shiftMap != nullptr) frame.shiftMap = *shiftMap;
}

// Results without a message, such as kProcessed and kQueued, return silently; the others print
// only when frame logging is on.
void Channel::LogSkip(int result, const FrameInfo& frame) const {
  const char* text = nullptr;
  switch (result) {
    case kEmptyInput:
      text = "PDAF:CH%d %-10s #%08lld (skip, empty dmas)\n";
      break;
    case kSuspended:
      text = "PDAF:CH%d %-10s #%08lld (SUSPENDED)\n";
      break;
    case kBypassed:
      text = "PDAF:CH%d %-10s #%08lld (BYPASSED)\n";
      break;
    case kDisabled:
      text = "PDAF:CH%d %-10s #%08lld (DISABLED)\n";
      break;
    case kBusy:
      text = "PDAF:CH%d %-10s #%08lld (skip, other task in progress)\n";
      break;
    case kNoTask:
      text = "PDAF:CH%d %-10s #%08lld (skip, no task available in pool)\n";
      break;
    case kNoRegion:
      text = "PDAF:CH%d %-10s #%08lld (skip, no region)\n";
      break;
    default:
      return;
  }
  if ((logging & logging::kFrame) == 0) return;
  CLogger::Print(text, int{frame.channel}, "DMARECV",
                 static_cast<long long>(frame.frameNumber.get()));
}

// Returns kProcessed when the update finished in this call, kQueued when the task is still under
// way and keeps its slot, and otherwise the reason for the skip.
int Channel::process(const FrameInfo& frame, int mode, CBuffer** buffers,
                     PixelEngine::TaskPool& pool) {
  Rect measured{}, regionWindow{};
  int32_t verticalMode = 0;
  bool highPower = false;
  if (mode == kModeShiftMap) {
    measured = regionWindow = frame.shiftMap.rect;
  } else if (mode >= kModeFPCAFE && mode <= kModeAFEDual) {
    measured = frame.afe.processingWindow;
    regionWindow = frame.afe.regionWindow;
    verticalMode = static_cast<int32_t>(frame.afe.verticalMode);
    // True after three NO_DATA results in a row, the value at which processDone stops counting.
    highPower = noDataCount > 2;
  }
  int result = kProcessed;
  // An unknown mode leaves measured empty, so both conditions lead to the same result. The tests
  // that follow run in order of precedence, and only the first reason that applies is reported.
  if ((mode < kModeFPCAFE || mode > kModeShiftMap) || measured.w < 1 || measured.h <= 0) {
    result = kEmptyInput;
  } else if (suspended != 0) {
    result = kSuspended;
  } else if (frame.pdafActive == 0 || enabled == 0) {
    // Setting position and target to the same value makes the lens motion zero, so a stale
    // distance does not raise the power level when focusing resumes.
    output.focusPos = output.focusPosGoal = frame.focusPos;
    output.targetPos = static_cast<float>(frame.focusPos);
    result = frame.pdafActive == 0 ? kBypassed : kDisabled;
  } else if (tasks[mode == kModeShiftMap ? kShiftMapSlot : kRegularSlot] != nullptr) {
    result = kBusy;
  }
  if (result != kProcessed) {
    LogSkip(result, frame);
    return result;
  }
  const Rect& visible = roiManager.visibleRect;
  if ((logging & logging::kVisible) != 0) {
    CLogger::Print("PDAF:CH%zu VISIBLE    [ %4d x %4d @ (%+5d, %+5d) ]\n", channel, visible.w,
                   visible.h, visible.x, visible.y);
  }
  Rect chosen{};
  scene.setRegions(sensor, intent, mode == kModeShiftMap ? 0 : (verticalMode != 0 ? 1 : 0),
                   regionWindow, roiManager, chosen);
  // With the focus map on, the focus rectangle is the whole region window and not the chosen
  // region.
  focusRect = focusMapEnabled != 0 ? regionWindow : chosen;

  Region* region = scene.getNextRegionToUpdate(measured);
  if (region == nullptr) {
    LogSkip(kNoRegion, frame);
    return kNoRegion;
  }
  const Slot slot = mode == kModeShiftMap ? kShiftMapSlot : kRegularSlot;
  PixelEngine::Task* task = pool.getTask(static_cast<unsigned>(channel), frame.frameNumber.get());
  // If the pool has no task this stores null, which leaves the slot free for the next frame.
  tasks[slot] = task;
  if (task == nullptr) {
    LogSkip(kNoTask, frame);
    return kNoTask;
  }
  Update& update = *task->update();
  std::memset(&update, 0, sizeof(update));
  if (!PrepareRegionUpdate(frame, mode, *region, pool, update, highPower)) {
    tasks[slot] = nullptr;
    return kNoRegion;
  }
  // The slot must stay occupied here, since the busy test above relies on it while the task runs.
  if (!task->process(static_cast<unsigned>(mode), buffers)) return kQueued;
  FinishTask(slot, update);
  return kProcessed;
}

// Fills an update that the caller has zeroed. The chunk comes first because the rest of the
// geometry derives from it; sensor.descr must be set.
bool Channel::PrepareRegionUpdate(const FrameInfo& frame, int mode, Region& region,
                                  PixelEngine::TaskPool& pool, Update& update, bool highPower) {
  const FocusTuning& tuning = sensor.descr->tuning;
  Rect chunk{};
  if (mode == kModeShiftMap) {
    // A shift map takes in the whole region at once, so it neither asks for the next chunk nor
    // touches the power level.
    chunk = {0, 0, region.tileCountGet().x, region.tileCountGet().y};
  } else {
    const CRPCClient* rpc = pool.getRPC(false);
    const bool oneTile = rpc == nullptr || pool.protocol() == PixelEngine::Protocol::LOCAL;
    // While the output still holds the initial position there is no real lens distance, and 9999
    // would look like a huge movement.
    const float motion = output.focusPos == kInitialPosition
                             ? 0.0f
                             : std::fabs(static_cast<float>(output.focusPos) - output.targetPos);
    int chunkSize = 0;
    getPowerParams(tuning.power[intent == 0 ? 0 : 1], frame, oneTile, motion, chunkSize, highPower);
    chunk = region.getNextChunk(tuning.engine, chunkSize);
  }
  update.regionIndex = static_cast<uint32_t>(region.indexGet());
  update.tileRect = region.getSensorRectForTiles(chunk);
  update.chunkTileX = static_cast<uint32_t>(chunk.x);
  update.chunkTileY = static_cast<uint32_t>(chunk.y);
  update.chunkTilesX = static_cast<uint32_t>(chunk.w);
  update.chunkTilesY = static_cast<uint32_t>(chunk.h);
  update.regionTileRect = region.tileRectGet();
  update.tileWidth = static_cast<uint32_t>(region.tileSizeGet().x);
  update.tileHeight = static_cast<uint32_t>(region.tileSizeGet().y);
  update.regionTilesX = static_cast<uint32_t>(region.tileCountGet().x);
  update.regionTilesY = static_cast<uint32_t>(region.tileCountGet().y);
  update.frame = frame;
  UpdateSetup(sensor, static_cast<uint32_t>(mode), static_cast<RoiType>(region.roiTypeGet()),
              highPower, 0, roiManager.miniMap, update);
  // A chunk that covers the region leaves no tile outside it to fill in.
  if (chunk.w * chunk.h < region.tileTotal()) {
    region.setGainErrorsOutsideRect(chunk, update.context.output.flare);
  }
  return true;
}

// highPower goes in as the caller's wish, and the tuning can raise it but not lower it. With the
// tuning disabled, chunkSize keeps the caller's value unless one of the last lines sets it.
void Channel::getPowerParams(const FocusTuning::Power& power, const FrameInfo& frame, bool oneTile,
                             float lensMotion, int& chunkSize, bool& highPower) {
  if (power.enable != 0) {
    const int count = std::clamp<int>(power.levelCount, 1, 5);
    int level = 0;
    // Takes the first level whose threshold reaches the motion, else the last one. With thresholds
    // 10, 30 and 60, a motion of 25 gives level 1 and 80 gives level 2; 10 or less stays at level
    // 0.
    if (lensMotion > power.levels[0].motionThreshold) {
      level = count - 1;
      for (int k = 1; k < count; ++k) {
        if (power.levels[k].motionThreshold >= lensMotion) {
          level = k;
          break;
        }
      }
      // While the lens moves the level can rise but not fall: after level 2, a motion of 25 still
      // gives 2. It drops once the motion is within the first threshold.
      if (level < lastPowerLevel) level = lastPowerLevel < count ? lastPowerLevel : count - 1;
    }
    // Too high an average workload forces level 1. This comes after the hold above so that it can
    // override it, and the next frame is held to the lowered level.
    if (power.workloadLimit < workloadSum / kWorkloadHistory) level = 1;
    lastPowerLevel = level;
    const FocusTuning::Power::Level* chosen = &power.levels[level];
    if (level <= 1) {
      const float gain = frame.noiseC * frame.sensorGain * frame.ispGain;
      // A limit of 0 switches off its test, here for the gain and below for the scene level.
      const bool lowLight = power.gainLimit != 0 && gain >= power.gainLimit;
      const bool useLowLight =
          power.lowLightLimit != 0 ? lowLight || frame.sceneLevel <= power.lowLightLimit : lowLight;
      if (useLowLight) {
        chosen = &power.lowLightLevel;
        // With -1 stored, the hold above has no effect on the next frame.
        lastPowerLevel = -1;
      }
    }
    chunkSize = chosen->chunkSize;
    highPower = highPower || chosen->highPower != 0;
  }
  // Later lines win: the single tile replaces the tuned size, a workload override replaces both,
  // and a correlation override decides highPower whatever was asked for.
  if (oneTile) chunkSize = 1;
  if (workloadOverride >= 1) chunkSize = workloadOverride;
  if (corrOverride >= 0) highPower = corrOverride != 0;
}

void Channel::RecordWork(const Update& update) {
  const uint32_t tiles = update.chunkTilesX * update.chunkTilesY;
  const bool shiftMap = update.context.inputMode == kModeShiftMap;
  const bool high = update.context.params.focusMapEnable != 0;
  // High power counts double and a shift map counts nothing. Returning on zero keeps shift maps
  // out of the history, where they would pull the average down.
  const uint32_t units = tiles * (shiftMap ? 0 : high ? 2 : 1);
  if (units == 0) return;
  // Twenty tiles at high power make 40 units and an entry of 5. The cap keeps the entry within a
  // byte.
  const uint8_t entry = static_cast<uint8_t>(std::min<uint32_t>((units + 7) / 8, 255));
  // The oldest entry must leave the sum before its place is overwritten, or the sum would drift
  // from the history.
  workloadSum = workloadSum - workload[workloadIndex] + entry;
  workload[workloadIndex] = entry;
  workloadIndex = (workloadIndex + 1) % kWorkloadHistory;
}

// Decides whether an update reaches the scene, and notes the time of each shift map as it passes.
bool Channel::SceneTakes(const Update& update, uint64_t now) {
  const uint32_t mode = update.context.inputMode;
  if (mode == kModeShiftMap) {
    lastShiftMapMs = now;
    return true;
  }
  if (mode > kModeShiftMap) return false;
  // When shift maps are expected, a recent one holds phase updates back. After a shift map at 1000
  // ms, an update at 1499 is refused and one at 1500 is taken. A last time of 0 means none so far,
  // and a clock that ran backwards does not block.
  return update.frame.shiftMapExpected == 0 || lastShiftMapMs == 0 || now < lastShiftMapMs ||
         now - lastShiftMapMs > kShiftMapHoldMs - 1;
}

void Channel::processDone(const Update& update) {
  const uint64_t now = NowMs();
  // Work is recorded before the scene can refuse the update, because the engine has spent it
  // either way.
  RecordWork(update);
  if (!SceneTakes(update, now)) return;
  const FocusTuning& tuning = sensor.descr->tuning;
  const bool shiftMap = update.context.inputMode == kModeShiftMap;
  // Must come before the controller runs, which reads the scene's defocus values.
  scene.update(tuning, intent, update, weightMap >= 0, ignoreUpdates != 0);
  if ((logging & logging::kScene) != 0) scene.info(channel);
  const int tiles = static_cast<int>(update.chunkTilesX * update.chunkTilesY);
  // The assignment replaces the whole output, so the bookkeeping fields can only be filled in
  // afterwards.
  output = controller.run(tuning, focusRequest != 0, intent,
                          static_cast<unsigned>(sensor.descr->patternKind), update.frame,
                          scene.infoGet(0).defocus[2], scene.infoGet(1).defocus[2], tiles, now);
  output.tilesProcessed = static_cast<uint32_t>(tiles);
  output.shiftMapExpected = update.frame.shiftMapExpected;
  output.phaseUpdate = shiftMap ? 0 : 1;
  output.highPower = update.context.params.focusMapEnable != 0 ? 1 : 0;
  output.shiftMapUpdate = shiftMap ? 1 : 0;
  output.averageWorkload = static_cast<uint8_t>(workloadSum / kWorkloadHistory);
  output.focusRoi = scene.focusRoiGet();
  // In these states the first rectangle and the type remain, while the id and the other two
  // rectangles are blanked.
  if (output.status == NA || output.status == NO_DATA || output.status == PENDING) {
    output.focusRoi.id = -1;
    output.focusRoi.rect[1] = output.focusRoi.rect[2] = {};
  }
  noDataCount = output.status == NO_DATA ? std::min<uint32_t>(noDataCount + 1, 3) : 0;
  // The request is used up only by an update that reached the controller; after a refused one it
  // waits for the next.
  focusRequest = 0;
  if ((debugMask & 1) != 0) {
    Debug::Metadata::Save(&sensor, &output.frameInfo, scene, &roiManager, &controller, &output,
                          debug);
  } else {
    debug.version = 0;
  }
}

}  // namespace PDAF
