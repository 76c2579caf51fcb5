// One camera channel of the PDAF filter: its sensor, scene and focus controller, the pixel-engine
// tasks it has in flight, its current output, focus map and debug record. Per frame it builds the
// frame information, picks the next region and chunk of tiles, starts a pixel-engine task on them,
// and when the task is done updates the scene, runs the controller and keeps the new output.
//
// The filter calls it from its own task only; an update is read only after its task signalled.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/PDAFRecords.h"
#include "q6isp/filters/PDAF/engine/PDAFController.h"
#include "q6isp/filters/PDAF/engine/PDAFScene.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/wire/pdaf.h"
#include "q6isp/wire/pdaf_debug.h"

class CBuffer;

namespace q6isp {
struct sMetaData;
}

namespace PDAF {

class ROIManager;
struct Update;
namespace PixelEngine {
class Task;
class TaskPool;
}  // namespace PixelEngine

/// The input kinds a frame's buffers come in.
enum Mode : int {
  kModeFPCAFE = 0,
  kModeFPCAFEDual = 1,
  kModeAFE = 2,
  kModeAFEDual = 3,
  kModeShiftMap = 4,
};

/// What `process` says of a frame.
enum ProcessResult : int {
  kProcessed = 0,
  kQueued = 1,
  kEmptyInput = 3,
  kSuspended = 4,
  kBypassed = 5,
  kDisabled = 6,
  kBusy = 7,
  kNoTask = 8,
  kNoRegion = 9,
};

class Channel {
 public:
  static constexpr uint32_t kFocusMapBoard = 196;
  static constexpr size_t kWorkloadHistory = 256;

  Channel(size_t channelIndex, ROIManager& manager);
  virtual ~Channel() = default;

  bool configure(const Sensor& sensor, PDAFCommand* command);
  void focusNow(const q6isp::wire::sCIspCmdVelmoChAFFocusNow& record);
  void focusHint() { focusRequest = 1; }
  bool suspend(bool clearScene);
  bool resume();
  bool abortTasks();
  void stop();
  void reset();

  /// The flash state of a metadata flash sequence value: {2, 0, 2, 0, 2, 0, 3} (preflash, off,
  /// strobe) for 0 to 6, off beyond.
  static uint8_t flashStateOf(uint32_t sequence);
  void makeFrameInfo(const q6isp::sMetaData& metadata, const FrameInfo::AFE* afe,
                     const FrameInfo::FPC* fpc, const FrameInfo::ShiftMap* shiftMap,
                     FrameInfo& frame);
  int process(const FrameInfo& frame, int mode, CBuffer** buffers, PixelEngine::TaskPool& pool);
  int processFocusMap(const FrameInfo& frame, int mode, CBuffer** buffers,
                      PixelEngine::TaskPool& pool);
  bool handleSignal(long signal, bool& done);
  void processDone(const Update& update);
  void processDoneFocusMap(const Update& update);
  void getPowerParams(const FocusTuning::Power& power, const FrameInfo& frame, bool oneTile,
                      float lensMotion, int& chunkSize, bool& highPower);

  Output getOutput() const;
  bool useShiftMap() const;
  const Debug::Metadata* getDebug() const;
  void getTrace(unsigned slot, Trace::Channel& trace) const;

  // Settings from the filter.
  void loggingSet(uint32_t mask);
  void debugMaskSet(uint32_t mask) { debugMask = mask; }
  void intentSet(int32_t value) { intent = value; }
  void histoIIROverrideSet(int32_t value) { scene.histoIIRoverride = value; }
  void workloadSet(int32_t value) { workloadOverride = value; }
  void corrEnableSet(int32_t value) { corrOverride = value; }
  void weightMapSet(int32_t value) { weightMap = value; }
  void ignoreUpdatesSet(bool value) { ignoreUpdates = value ? 1 : 0; }
  void afeVerticalModeSet(int32_t value) { afeVerticalMode = value; }
  void focusMapWorkloadSet(int32_t value) { focusMapWorkload = value; }
  void focusMapCorrEnableSet(int32_t value) { focusMapCorrEnable = value; }
  void focusMapMergeMethodSet(int32_t value) { focusMapMergeMethod = value; }
  void forcedSet(bool value) { controller.setForced(value); }

  bool isEnabled() const { return enabled != 0; }
  bool isSuspended() const { return suspended != 0; }
  bool ignoresUpdates() const { return ignoreUpdates != 0; }
  bool hasFocusMap() const { return focusMap.valid != 0; }
  bool focusMapOn() const { return focusMapEnabled != 0; }
  const Sensor& sensorGet() const { return sensor; }
  const Rect& focusRectGet() const { return focusRect; }
  int32_t afeVerticalModeGet() const { return afeVerticalMode; }
  const q6isp::wire::FocusMap& focusMapGet() const { return focusMap; }
  const q6isp::wire::sCIspCmdVelmoChAFFocusNow& focusNowGet() const { return focusNowRecord; }
  size_t indexGet() const { return channel; }

 private:
  enum Slot { kRegularSlot, kShiftMapSlot, kFocusMapSlot, kSlots };

  static uint64_t NowMs();
  Output InitialOutput() const;
  void FinishTask(Slot slot, const Update& update);
  bool PrepareRegionUpdate(const FrameInfo& frame, int mode, Region& region,
                           PixelEngine::TaskPool& pool, Update& update, bool highPower);
  void RecordWork(const Update& update);
  bool SceneTakes(const Update& update, uint64_t now);
  void FillFocusMap(const Update& update);
  void PrintFocusMapLine(const char* tag, const FrameInfo& frame, const Update& update) const;
  void LogSkip(int result, const FrameInfo& frame) const;

  size_t channel;
  uint32_t configured = 0;
  uint32_t logging = 0;
  uint32_t debugMask = 0;
  uint8_t enabled = 0;
  uint8_t suspended = 0;
  PixelEngine::Task* tasks[kSlots] = {};
  Sensor sensor{};
  int32_t intent = 1;
  ROIManager& roiManager;
  Rect focusRect{};
  uint64_t lastShiftMapMs = 0;
  int32_t workloadOverride = 0;
  int32_t corrOverride = -1;
  int32_t weightMap = 0;
  int32_t lastPowerLevel = -1;
  uint8_t workload[kWorkloadHistory] = {};
  uint32_t workloadIndex = 0;
  uint32_t workloadSum = 0;
  int32_t afeVerticalMode = -1;
  Scene scene;
  Controller controller;
  Output output{};
  q6isp::wire::sCIspCmdVelmoChAFFocusNow focusNowRecord{};
  uint8_t focusRequest = 0;
  Debug::Metadata debug{};
  uint8_t focusMapSupported = 0;
  uint8_t focusMapEnabled = 0;
  q6isp::wire::FocusMap focusMap{};
  int32_t focusMapCursor[2] = {-1, 0};
  int32_t focusMapWorkload = -1;
  int32_t focusMapCorrEnable = -1;
  int32_t focusMapMergeMethod = -1;
  uint8_t flashFocusSticky = 0;
  PDAFCommand lastCommand{};
  uint32_t noDataCount = 0;
  uint8_t ignoreUpdates = 0;
};

}  // namespace PDAF
