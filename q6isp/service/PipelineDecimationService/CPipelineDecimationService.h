// The pipeline-decimation service: decides, frame by frame, whether a decimated pipeline stage (a
// statistics pass, a vision pass, a face-detection pass, ...) runs in this frame, following a
// per-stage pattern of run positions within a cycle of frames. Configurations lie in rows of
// slots; the channel controller chooses the active row and its rate, and restarts that row's
// schedules, by writing the public fields directly.
//
// No lock: each record's schedule is advanced only by the stage that owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vrn/core/CObject.h"

/// One stage's configuration and schedule.
struct sDecimationRecord {
  uint16_t stageId;
  uint8_t subId;  ///< 0 when written by AddOrModifyOneConfig.
  uint8_t inUse;
  uint32_t period;        ///< P, frames a cycle.
  uint32_t runMask;       ///< Bit k: the stage runs at cycle position k.
  float meanInterval;     ///< P / popcount(runMask).
  uint8_t restart;        ///< Set from outside: restart the schedule at its next use.
  double elapsed;         ///< Sum of the steps since the last restart.
  double phase;           ///< Position in the cycle, 0 <= phase < P.
  uint32_t nextPosition;  ///< First cycle position not yet counted.
  uint32_t credits;       ///< Runs owed.
  uint32_t lastFrame;     ///< The frame of the last decision.
  uint32_t runHistory;    ///< Bit i: the stage ran i frames before lastFrame.
};
static_assert(sizeof(sDecimationRecord) == 56 && offsetof(sDecimationRecord, period) == 4 &&
              offsetof(sDecimationRecord, meanInterval) == 12 &&
              offsetof(sDecimationRecord, restart) == 16 &&
              offsetof(sDecimationRecord, elapsed) == 24 &&
              offsetof(sDecimationRecord, phase) == 32 &&
              offsetof(sDecimationRecord, nextPosition) == 40 &&
              offsetof(sDecimationRecord, runHistory) == 52);

class CPipelineDecimationService : public CObject {
 public:
  /// Records and row rates are allocated and zeroed here.
  CPipelineDecimationService(const char* name, CObject* parent, uint32_t rows, uint32_t slots);
  ~CPipelineDecimationService() override;

  // A slot or row below 0 means "not known": the row becomes `activeRow` and the slot is found by
  // search; both are written back, so a caller that keeps them skips the search next time.

  /// Stores the stage's run mask and period in its record, or in the row's first free one; -1
  /// (0xFFFFFFFF) when the row has none. The channel is not used.
  int AddOrModifyOneConfig(uint16_t stageId, uint32_t channel, uint32_t runMask, uint32_t period,
                           int32_t& slot, int32_t& row);
  /// The stage's run mask and period; -1 when the row has no record of it.
  int GetConfigSetting(uint16_t stageId, int32_t& slot, int32_t& row, uint32_t& runMask,
                       uint32_t& period);
  /// Whether the stage runs in frame `frame`, advancing its schedule by `step`; a stage without
  /// a configuration always runs, with a mean interval of -1.
  bool IsSlotReadyToRun(uint16_t stageId, uint8_t subId, uint32_t frame, float& meanInterval,
                        int32_t& slot, float step, int32_t& row);

  /// The rate of the active row; none while no row is active or the rates are not allocated.
  std::optional<float> ActiveRate() const {
    if (rowRate == nullptr || activeRow < 0 || static_cast<uint32_t>(activeRow) >= numRows) {
      return std::nullopt;
    }
    return rowRate[activeRow];
  }

  /// The record at (row, slot); both in range.
  sDecimationRecord& Record(uint32_t row, uint32_t slot) { return records[row * numSlots + slot]; }

  uint32_t numRows;
  uint32_t numSlots;
  int32_t activeRow = 0;  ///< The row of calls without an explicit one.
  sDecimationRecord* records;
  float* rowRate;
  int32_t unusedWord = -1;  ///< Set at construction and read by nobody here.

  static inline CPipelineDecimationService* instance = nullptr;

 private:
  sDecimationRecord* Find(uint16_t stageId, uint8_t subId, int32_t& slot, int32_t& row);
};
