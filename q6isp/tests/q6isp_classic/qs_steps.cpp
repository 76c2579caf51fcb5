// Steps of the exposure schedule's arithmetic inside the image, on both cores:
//
//   qsmargin (rising, falling, flags)  the vertical-blank margin (µs) of an update latched at
//                                      line 1 of the IMX354's mode 4 (13.19935 µs a line, 1170
//                                      lines out of 1264), `rising` and `falling` µs after the
//                                      frame's syncs; flags bit 0 the falling sync seen, 1 the
//                                      timing counts from the rising sync, 2 the latch-window
//                                      override, 3 a second readout skipping below 1.
//   qsinsert (rows)                    queues `rows` rows (at most 64) of a fresh queue set and
//                                      inserts an exposure into the last one: 1 when done.
//   qsfsm (state, event)               the classic filter's main machine as its table holds it:
//                                      0x1_0000 | action << 8 | next state for an event the
//                                      state lists, 0 for one it does not; event 0xFFFF: 1 when
//                                      the state has a procedure; state 0xFFFF: states << 16 |
//                                      transitions.
#include <cstdint>

#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/exposure_limits.h"
#include "q6isp/filters/IC/update_queue.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"

namespace {

constexpr float kLineTimeUs = 13.19935F;
constexpr uint32_t kOutputHeight = 1170;
constexpr uint32_t kFrameLength = 1264;

uint64_t Margin(uint64_t rising, uint64_t falling, uint64_t flags) {
  const q6isp::ic_exposure::MarginInputs in{.frameStartTiming = (flags & 2) != 0,
                                            .fallingSeen = (flags & 1) != 0,
                                            .sinceRisingUs = static_cast<int64_t>(rising),
                                            .sinceFallingUs = static_cast<int64_t>(falling),
                                            .lineTimeUs = kLineTimeUs,
                                            .outputHeight = kOutputHeight,
                                            .frameLength = kFrameLength,
                                            .latchLine = 1,
                                            .latchWindowOverride = (flags & 4) != 0,
                                            .sifrSkipBelowOne = (flags & 8) != 0};
  return q6isp::ic_exposure::VBlankMarginUs(in);
}

uint64_t Insert(uint64_t rows, uint64_t, uint64_t) {
  if (rows == 0 || rows > kUpdateQueueDepth) return classic_test::kBadArgument;
  CImageCaptureAEMultiQ queue;
  sUpdateUnit* row[kUpdateUnitKinds];
  for (uint64_t k = 0; k < rows; ++k) {
    if (!queue.UpdateFetchFromPool(row, false)) return 0;
    queue.UpdatePut(row);
  }
  const uint32_t exposure[2] = {492 * 4616, 0};
  const uint8_t splitPD = 0;
  const uint8_t edge = 0;
  return static_cast<uint64_t>(
      queue.UpdateUnitInsert(exposure, &splitPD, &edge, static_cast<int>(rows - 1), kUnitExposure));
}

constexpr uint64_t kWholeTable = 0xFFFF;
constexpr uint64_t kProcedure = 0xFFFF;

uint64_t MainMachine(uint64_t state, uint64_t event, uint64_t) {
  using Kind = sCFSMElem::Kind;
  uint64_t states = 0;
  uint64_t transitions = 0;
  const sCFSMElem* in = nullptr;  // The rows of the state asked for.
  for (const sCFSMElem* row = CImageCaptureQ3::icFSMDefinition; row->kind != Kind::kEnd; ++row) {
    if (row->kind == Kind::kState) {
      ++states;
      in = static_cast<uint64_t>(row->id) == state ? row : nullptr;
      if (in != nullptr && event == kProcedure) return row->entry != nullptr ? 1 : 0;
    } else if (row->kind == Kind::kTransition) {
      ++transitions;
      if (in != nullptr && static_cast<uint64_t>(row->id) == event) {
        return 0x1'0000 | (row->action != nullptr ? 0x100 : 0) |
               static_cast<uint64_t>(row->destination);
      }
    }
  }
  if (state == kWholeTable) return states << 16 | transitions;
  return 0;
}

constexpr DrvStep kRows[] = {{"qsmargin", Margin}, {"qsinsert", Insert}, {"qsfsm", MainMachine}};

}  // namespace

DRV_STEPS(qs, kRows);
