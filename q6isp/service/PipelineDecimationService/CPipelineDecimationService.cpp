// The pipeline-decimation service: configurations by stage in rows of slots, and the frame-by-
// frame decision whether a stage runs. A record's schedule counts credits as its phase moves
// through the cycle by each frame's step; a stage runs while it is owed one.
#include "q6isp/service/PipelineDecimationService/CPipelineDecimationService.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "vrn/core/heap_array.h"

namespace {

/// Stage 10 is decided afresh each time it asks, even for the same frame.
constexpr uint16_t kAlwaysDecidedStage = 10;
/// Decisions kept behind the last frame.
constexpr uint32_t kHistoryFrames = 32;

/// Step 2: a record that was told to restart begins again at this frame.
void RestartIfAsked(sDecimationRecord& record, uint32_t frame) {
  if (record.restart == 0) return;
  record.elapsed = 0.0;
  record.phase = 0.0;
  record.nextPosition = 0;
  record.credits = 0;
  record.restart = 0;
  record.lastFrame = frame - 1;
  record.runHistory = 0;
}

/// Step 4: the phase moves by `step`; every run position passed owes a run. Positions are
/// signed: a step below 1 can leave the last position of the cycle still ahead after the wrap,
/// where an unsigned count would run through 2^64 positions.
void Advance(sDecimationRecord& record, uint32_t frame, float step) {
  const double p = record.phase + static_cast<double>(step);
  int64_t n = static_cast<int64_t>(std::floor(p));
  if (record.nextPosition == record.period) {
    n -= record.period;
    record.nextPosition = 0;
  }
  for (int64_t j = record.nextPosition; j <= n; ++j) {
    const uint32_t position = record.period != 0 ? static_cast<uint32_t>(j % record.period) : 0;
    if (position < 32 && ((record.runMask >> position) & 1u) != 0) ++record.credits;
  }
  const double period = record.period;
  record.phase = period != 0.0 ? p - std::floor(p / period) * period : p;
  record.nextPosition = static_cast<uint32_t>(std::floor(record.phase)) + 1;
  record.elapsed += static_cast<double>(step);
  record.runHistory <<= 1;
  record.lastFrame = frame;
}

}  // namespace

CPipelineDecimationService::CPipelineDecimationService(const char* name, CObject* parent,
                                                       uint32_t rows, uint32_t slots)
    : CObject(name, parent),
      numRows(rows),
      numSlots(slots),
      records(static_cast<sDecimationRecord*>(
          vrn::AllocateOrStop(static_cast<size_t>(rows) * slots, sizeof(sDecimationRecord)))),
      rowRate(static_cast<float*>(vrn::AllocateOrStop(rows, sizeof(float)))) {
  instance = this;
}

CPipelineDecimationService::~CPipelineDecimationService() {
  vrn::Deallocate(records);
  vrn::Deallocate(rowRate);
  instance = nullptr;
}

sDecimationRecord* CPipelineDecimationService::Find(uint16_t stageId, uint8_t subId, int32_t& slot,
                                                    int32_t& row) {
  if (row < 0) row = activeRow;
  const auto holds = [&](const sDecimationRecord& record) {
    return record.inUse != 0 && record.stageId == stageId && record.subId == subId;
  };
  if (slot >= 0 && static_cast<uint32_t>(slot) < numSlots && holds(Record(row, slot))) {
    return &Record(row, slot);
  }
  slot = -1;
  for (uint32_t s = 0; s < numSlots; ++s) {
    if (holds(Record(row, s))) {
      slot = static_cast<int32_t>(s);
      return &Record(row, s);
    }
  }
  return nullptr;
}

int CPipelineDecimationService::AddOrModifyOneConfig(uint16_t stageId, uint32_t /*channel*/,
                                                     uint32_t runMask, uint32_t period,
                                                     int32_t& slot, int32_t& row) {
  sDecimationRecord* record = Find(stageId, 0, slot, row);
  for (uint32_t s = 0; record == nullptr && s < numSlots; ++s) {
    if (Record(row, s).inUse == 0) {
      slot = static_cast<int32_t>(s);
      record = &Record(row, s);
    }
  }
  if (record == nullptr) return -1;
  record->period = period;
  record->runMask = runMask;
  record->stageId = stageId;
  record->subId = 0;
  record->inUse = 1;
  // A mask of 0 gives infinity: the stage then never runs for want of credits.
  record->meanInterval =
      static_cast<float>(static_cast<double>(period) / static_cast<double>(std::popcount(runMask)));
  return 0;
}

int CPipelineDecimationService::GetConfigSetting(uint16_t stageId, int32_t& slot, int32_t& row,
                                                 uint32_t& runMask, uint32_t& period) {
  const sDecimationRecord* record = Find(stageId, 0, slot, row);
  if (record == nullptr) return -1;
  runMask = record->runMask;
  period = record->period;
  return 0;
}

bool CPipelineDecimationService::IsSlotReadyToRun(uint16_t stageId, uint8_t subId, uint32_t frame,
                                                  float& meanInterval, int32_t& slot, float step,
                                                  int32_t& row) {
  sDecimationRecord* record = numSlots != 0 ? Find(stageId, subId, slot, row) : nullptr;
  if (record == nullptr) {
    meanInterval = -1.0f;
    return true;
  }
  RestartIfAsked(*record, frame);
  // A frame decided already, up to 31 behind the last, answers as it was decided.
  if (record->lastFrame < frame + kHistoryFrames && stageId != kAlwaysDecidedStage &&
      frame <= record->lastFrame) {
    return ((record->runHistory >> (record->lastFrame - frame)) & 1u) != 0;
  }
  Advance(*record, frame, step);
  if (record->meanInterval <= step) record->credits = 1;
  if (record->credits == 0) return false;
  meanInterval = record->meanInterval;
  --record->credits;
  record->runHistory |= 1u;
  return true;
}
