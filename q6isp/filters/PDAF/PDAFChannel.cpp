/*
 * Sets up, steers and reads out one camera channel. Configuring stores the sensor and gives the
 * controller a default continuous focus command, which later focus-now records replace. Signals
 * are offered to the tasks in the channel's slots, and a ready task has its update processed
 * before its slot is freed. The stored output keeps its rectangles in sensor coordinates, and
 * readers get a normalised copy that depends on the enabled and suspended flags. Suspending and
 * resetting ask tasks to abort, while stopping kills them.
 */
#include "q6isp/filters/PDAF/PDAFChannel.h"

#include <algorithm>
#include <cstring>

#include "q6isp/filters/PDAF/PDAFDebug.h"
#include "q6isp/filters/PDAF/engine/PDAFROIManager.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "q6isp/filters/PDAF/engine/PixelEngineTask.h"
#include "q6isp/filters/PDAF/engine/pdaf_focus_codes.h"
#include "q6isp/filters/PDAF/pdaf_services.h"
#include "vrn/core/CLogger.h"

namespace PDAF {
namespace {

constexpr uint32_t kDefaultTag = 0xDEADBEEF;
constexpr uint32_t kOnTargetMs = 66;
constexpr uint32_t kInitialPosition = 9999;

// Zero-fills the command first, then sets what both modes share. The caller still has to fill in
// the timing block of the mode it chose.
PDAFCommand FocusNowCommand(uint32_t tag, uint32_t mode, FocusMethod first, FocusMethod second,
                            uint8_t hint) {
  PDAFCommand command{};
  command.kind = PDAFCommand::kFocusNow;
  command.focusNow.commandTag = tag;
  command.focusNow.focusingMode = mode;
  command.focusNow.focusMethods[0] = static_cast<int32_t>(first);
  command.focusNow.focusMethods[1] = static_cast<int32_t>(second);
  command.focusNow.lensMotionSpeedHint = hint;
  return command;
}

/// (x - origin) × 1000 / extent, held to 0 and 1000 as `getOutput` reports rectangles; an extent
/// below 2 counts as 1.
Rect Normalised(const Rect& rect, const Sensor& sensor) {
  // 64-bit products keep the multiplication by 1000 from overflowing, and the floor of 1 avoids a
  // division by zero. Positions are bounded only from below and sizes only from above. With a
  // sensor at x 100 and 4000 wide, a rectangle at x 1100 and 800 wide becomes x 250, width 200.
  const int64_t w = sensor.width < 2 ? 1 : sensor.width;
  const int64_t h = sensor.height < 2 ? 1 : sensor.height;
  return {static_cast<int32_t>(std::max<int64_t>((int64_t{rect.x} - sensor.x) * 1000 / w, 0)),
          static_cast<int32_t>(std::max<int64_t>((int64_t{rect.y} - sensor.y) * 1000 / h, 0)),
          static_cast<int32_t>(std::min<int64_t>(int64_t{rect.w} * 1000 / w, 1000)),
          static_cast<int32_t>(std::min<int64_t>(int64_t{rect.h} * 1000 / h, 1000))};
}

}  // namespace

// Keeps a reference to the manager, which must therefore outlive the channel. The closing reset()
// does not touch the controller, so the default command given just before it stays in force.
Channel::Channel(size_t channelIndex, ROIManager& manager)
    : channel(channelIndex), roiManager(manager) {
  roiManager.channelIndexSet(static_cast<int>(channelIndex));
  focusMapSupported = services::BoardId() == kFocusMapBoard ? 1 : 0;
  controller.reset();
  PDAFCommand initial = FocusNowCommand(kDefaultTag, PDAFCommandFocusNow::CONTINUOUS,
                                        FocusMethod::PDAF, FocusMethod::CBAF_ONESHOT, 9);
  initial.focusNow.continuousMode.minOnTargetDurationToBeStable = kOnTargetMs;
  controller.focusNow(0, initial.focusNow);
  reset();
}

uint64_t Channel::NowMs() { return services::NowMs(); }

// The scene and the controller hold their own copies of the mask, so change it through here. It is
// separate from `debugMask`, which gates getDebug().
void Channel::loggingSet(uint32_t mask) {
  logging = mask;
  scene.debugMask = mask;
  controller.setDebugMask(mask);
}

Output Channel::InitialOutput() const {
  Output initial{};
  initial.status = NA;
  initial.frameInfo.channel = static_cast<uint8_t>(channel);
  initial.focusPos = initial.focusPosGoal = kInitialPosition;
  initial.controlWord = 0xFFFF;
  initial.focusRoi = InitialFocusRoi();
  return initial;
}

// Returns the channel to its unconfigured state. The suspended flag, the masks, the override
// settings, the controller and the last command survive. A task that refuses to abort keeps its
// slot, so its signal can still arrive afterwards.
void Channel::reset() {
  abortTasks();
  configured = 0;
  enabled = 0;
  sensor = {};
  focusRect = {};
  lastShiftMapMs = 0;
  std::fill(std::begin(workload), std::end(workload), 0);
  workloadIndex = workloadSum = 0;
  scene.clear();
  focusRequest = 0;
  debug.version = 0;
  focusMapEnabled = 0;
  focusMap = {};
  flashFocusSticky = 0;
  ignoreUpdates = 0;
  intent = 1;
  focusMapCursor[0] = -1;
  output = InitialOutput();
  focusNowRecord = {};
  focusNowRecord.usePDAF = 0;
  focusNowRecord.lockWhenDone = 0;
  focusNowRecord.timeLimit = 0;
  focusNowRecord.objectMode = 0;
  focusNowRecord.focusMethod = 1;
  focusNowRecord.intentSelect = 0;
  focusNowRecord.lensMotionSpeedHint = 9;
  focusNowRecord.commandTag = kDefaultTag;
}

// Without both a descriptor and a unit the channel is disabled, `command` is left unwritten and
// the result is false, though the given sensor is already stored. On success the default command
// replaces whatever the controller was following.
bool Channel::configure(const Sensor& given, PDAFCommand* command) {
  intent = given.isPhoto != 0 ? 1 : 0;
  sensor = given;
  if (sensor.descr == nullptr || sensor.unit == nullptr) {
    if ((logging & logging::kFrame) != 0) {
      CLogger::Print("PDAF:CH%zu %-10s Not found!\n", channel, "SENSOR");
    }
    enabled = 0;
    return false;
  }
  if ((logging & logging::kFrame) != 0) {
    sensor.descr->log(channel);
    sensor.unit->log(channel);
  }
  // Replaces the low four bits with 0111 and keeps the higher ones, so 0x1F becomes 0x17.
  roiManager.categoryMask = (roiManager.categoryMask & ~0xFu) | 0x7u;
  roiManager.intent = intent;
  configured = 1;
  enabled = 1;
  lastShiftMapMs = 0;
  focusNowRecord.usePDAF = 1;

  PDAFCommand initial =
      FocusNowCommand(kDefaultTag, PDAFCommandFocusNow::CONTINUOUS, FocusMethod::PDAF,
                      intent == 1 ? FocusMethod::CBAF_ONESHOT : FocusMethod::CBAF_PEAKTRACKING, 9);
  initial.focusNow.continuousMode.minOnTargetDurationToBeStable = kOnTargetMs;
  controller.reset();
  controller.focusNow(0, initial.focusNow);
  lastCommand = initial;

  output = Output{};
  output.status = NO_DATA;
  output.frameInfo.channel = static_cast<uint8_t>(channel);
  output.controlWord = 0xFFFF;
  output.focusRoi = InitialFocusRoi();
  if (command != nullptr) *command = initial;
  return true;
}

// The record and the intent are kept even while the channel is disabled, but then no command
// reaches the controller.
void Channel::focusNow(const q6isp::wire::sCIspCmdVelmoChAFFocusNow& record) {
  const int32_t select = record.intentSelect;
  // Selector 0 means photo (intent 1), 1 and 2 mean video (intent 0), and other values keep the
  // present intent.
  if (select >= 0 && select <= 2) intent = select == 0 ? 1 : 0;
  focusNowRecord = record;
  if (enabled == 0) return;
  const uint32_t method = record.focusMethod;
  // Contrast focus is the second method behind PDAF, or the first when PDAF is not wanted. Method
  // 2 gives PDAF then CBAF_PEAKTRACKING with `usePDAF` set, and CBAF_PEAKTRACKING then NONE
  // without it.
  const FocusMethod contrast = method == 1   ? FocusMethod::CBAF_ONESHOT
                               : method == 2 ? FocusMethod::CBAF_PEAKTRACKING
                                             : FocusMethod::NONE;
  const bool usePDAF = record.usePDAF != 0;
  const bool lock = record.lockWhenDone != 0;
  PDAFCommand command =
      FocusNowCommand(record.commandTag,
                      lock ? PDAFCommandFocusNow::LOCK_WHEN_DONE : PDAFCommandFocusNow::CONTINUOUS,
                      usePDAF ? FocusMethod::PDAF : contrast,
                      usePDAF ? contrast : FocusMethod::NONE, record.lensMotionSpeedHint);
  if (lock) {
    command.focusNow.lockWhenDoneMode.timeLimit = record.timeLimit;
    command.focusNow.lockWhenDoneMode.minScanCoverage = 100;
    command.focusNow.lockWhenDoneMode.minOnTargetDurationToBeStable = kOnTargetMs;
  } else {
    command.focusNow.continuousMode.minOnTargetDurationToBeStable = kOnTargetMs;
  }
  controller.focusNow(NowMs(), command.focusNow);
  lastCommand = command;
  focusRequest = 1;
}

// Returns true only if the channel was running. Aborts are requested on each call, so a repeated
// call tries again on tasks that refused before, but the scene is cleared only on the change from
// running to suspended.
bool Channel::suspend(bool clearScene) {
  const bool wasRunning = suspended == 0;
  suspended = 1;
  for (PixelEngine::Task*& task : tasks) {
    if (task == nullptr) continue;
    bool aborted = false;
    task->abort(aborted);
    if (aborted) task = nullptr;
  }
  if (wasRunning && enabled != 0 && clearScene) scene.clear();
  return wasRunning;
}

bool Channel::resume() {
  const bool wasSuspended = suspended != 0;
  suspended = 0;
  return wasSuspended;
}

// True when no slot holds a task any more, including when none did at the start. Tasks that could
// not be aborted stay in their slots for handleSignal().
bool Channel::abortTasks() {
  bool all = true;
  for (PixelEngine::Task*& task : tasks) {
    if (task == nullptr) continue;
    bool aborted = false;
    task->abort(aborted);
    if (aborted) {
      task = nullptr;
    } else {
      all = false;
    }
  }
  return all;
}

// Unlike abortTasks(), this empties each slot whatever state its task is in, and no update is
// processed.
void Channel::stop() {
  for (PixelEngine::Task*& task : tasks) {
    if (task == nullptr) continue;
    task->kill();
    task = nullptr;
  }
}

// Returns true when a task claims the signal; `done` is true only if that task's update was also
// processed. A claimed signal that reports neither ready nor aborted leaves the task in its slot.
bool Channel::handleSignal(long signal, bool& done) {
  done = false;
  for (int slot = 0; slot < kSlots; ++slot) {
    PixelEngine::Task*& task = tasks[slot];
    if (task == nullptr) continue;
    bool ready = false, aborted = false;
    if (!task->handleSignal(signal, ready, aborted)) continue;
    if (ready) {
      FinishTask(static_cast<Slot>(slot), *task->update());
      done = true;
    } else if (aborted) {
      task = nullptr;
    }
    return true;
  }
  return false;
}

// The update is obtained from the task itself, so it must be processed before the task is reset.
// The slot is cleared last, which makes it free for a new task.
void Channel::FinishTask(Slot slot, const Update& update) {
  if (slot == kFocusMapSlot) {
    processDoneFocusMap(update);
  } else {
    processDone(update);
  }
  PixelEngine::Task* task = tasks[slot];
  task->setState(PixelEngine::Task::State::finalized);
  task->reset();
  tasks[slot] = nullptr;
}

// Works on a copy, so the stored output survives a suspension. A suspended channel reports speed
// -1 but keeps its main focus rectangle, with the other two emptied; one that is disabled and not
// suspended reports the initial region.
Output Channel::getOutput() const {
  Output reported = output;
  if (enabled == 0 || suspended != 0) {
    const FocusRoi roi = output.focusRoi;
    reported = InitialOutput();
    reported.speed = -1.0f;
    if (suspended != 0) {
      reported.focusRoi = roi;
      reported.focusRoi.rect[1] = reported.focusRoi.rect[2] = {};
    }
  }
  for (Rect& rect : reported.focusRoi.rect) rect = Normalised(rect, sensor);
  reported.focusRoi.id = -1;
  return reported;
}

// Zero means that no shift map has been noted. The first comparison stops the unsigned difference
// from wrapping if the clock reads earlier than the stored time. With 10000 stored, the answer is
// true up to 10499 and false from 10500.
bool Channel::useShiftMap() const {
  if (lastShiftMapMs == 0) return false;
  const uint64_t now = NowMs();
  return now >= lastShiftMapMs && now - lastShiftMapMs < 500;
}

// Gives a pointer to the channel's own record, not a copy, so its contents change as the channel
// goes on working. Null unless bit 0 of `debugMask` is set and the channel is enabled and running.
const Debug::Metadata* Channel::getDebug() const {
  return (debugMask & 1) != 0 && enabled != 0 && suspended == 0 ? &debug : nullptr;
}

// Passes the stored output rather than getOutput(), so the trace sees unnormalised rectangles and,
// while suspended, the last kept values.
void Channel::getTrace(unsigned slot, Trace::Channel& trace) const {
  Trace::Channel::Set(&sensor, &roiManager, &scene, &controller, &output.frameInfo, &output, slot,
                      trace);
}

}  // namespace PDAF
