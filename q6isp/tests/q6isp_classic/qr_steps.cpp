// Steps of the rig: what the frame-history and AFE processing doubles took, and the trace unit's
// trigger as the firmware writes it.
//
//   qrfhcnt (ch)              frame messages that the frame history took from the channel.
//   qrfhrec (ch, n, field)    a field (FrameMessageField) of frame message n; kNothingYet for a
//                             message that is not (or no longer) kept.
//   qrafe   (ch, which)       the AFE processing double's counts (AFECount); kNothingYet without
//                             one on the channel.
//   qrtrace ()                the trace trigger's writes: the unlock key, both trigger words and
//                             the trace-control register.
#include <cstdint>

#include "hal/cpu.h"
#include "hal/registers.h"
#include "hal/system_registers.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_classic/afe_processing_double.h"
#include "q6isp/tests/q6isp_classic/classic_steps.h"
#include "q6isp/tests/q6isp_classic/frame_history_double.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "q6isp/wire/trace_unit.h"

namespace {

using classic_test::kBadArgument;
using classic_test::kNothingYet;

uint64_t FrameMessageCount(uint64_t ch, uint64_t, uint64_t) {
  const classic_test::FrameHistoryDouble* history = classic_test::FrameHistory();
  if (history == nullptr) return kNothingYet;
  return ch < classic_test::kChannels ? history->FrameMessages(ch) : kBadArgument;
}

uint64_t FieldOf(const classic_test::FrameHistoryDouble::FrameMessage& m,
                 classic_test::FrameMessageField field) {
  using enum classic_test::FrameMessageField;
  switch (field) {
    case kFrameNumber:
      return m.record.frameNumber;
    case kWidth:
      return m.record.width;
    case kHeight:
      return m.record.height;
    case kBank:
      return m.record.bank;
    case kSemaphoreA:
      return m.record.semaphoreA;
    case kSemaphoreB:
      return m.record.semaphoreB;
    case kSlots:
      return m.slots;
    case kFilled:
      return m.filled;
    case kRecordBytes:
      return m.recordBytes;
    case kHandedToHost:
      return static_cast<uint32_t>(m.handedToHost);
    case kCounter:
      return m.counter;
  }
  return kBadArgument;
}

uint64_t FrameMessageRecord(uint64_t ch, uint64_t n, uint64_t field) {
  const classic_test::FrameHistoryDouble* history = classic_test::FrameHistory();
  if (history == nullptr || ch >= classic_test::kChannels || n > UINT32_MAX) return kBadArgument;
  const auto* message = history->FrameMessageGet(ch, static_cast<uint32_t>(n));
  if (message == nullptr) return kNothingYet;
  return FieldOf(*message, static_cast<classic_test::FrameMessageField>(field));
}

uint64_t AFEProcessingCount(uint64_t ch, uint64_t which, uint64_t) {
  const classic_test::AFEProcessingDouble* afe = classic_test::AFEProcessing(ch);
  if (afe == nullptr) return kNothingYet;
  switch (static_cast<classic_test::AFECount>(which)) {
    case classic_test::AFECount::kMessages:
      return afe->Messages();
    case classic_test::AFECount::kSignalled:
      return afe->Signalled();
  }
  return kBadArgument;
}

uint64_t TraceTrigger(uint64_t, uint64_t, uint64_t) {
  namespace trace = q6isp::wire::trace_unit;
  const hal::Window unit{hal::Address(trace::kBase)};
  unit.write32(trace::kLockAccess, trace::kUnlockKey);
  unit.write32(trace::kTriggerA, trace::kTriggerValue);
  unit.write32(trace::kTriggerB, trace::kTriggerValue);
  hal::Write<trace::kTraceControl>(trace::kTraceStart);
  return hal::Read<trace::kTraceControl>();
}

constexpr DrvStep kRows[] = {
    {"qrfhcnt", FrameMessageCount},
    {"qrfhrec", FrameMessageRecord},
    {"qrafe", AFEProcessingCount},
    {"qrtrace", TraceTrigger},
};

}  // namespace

DRV_STEPS(qr, kRows);
