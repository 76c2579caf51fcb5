// Steps of the rig: what the frame-history and AFE processing doubles took, and the trace unit's
// trigger as the firmware writes it.
//
//   qrfhcnt (ch)              frame messages that the frame history took from the channel.
//   qrfhrec (ch, n, field)    a field (FrameMessageField) of frame message n; kNothingYet for a
//                             message that is not (or no longer) kept.
//   qrfhsig (mode)            when the frame history signals semaphore A of a frame's record
//                             (FrameHistoryDouble::HandShake); 0, kNothingYet before the graph.
//   qrafe   (ch, which)       the AFE processing double's counts (AFECount); kNothingYet without
//                             one on the channel.
//   qrtrace ()                the trace trigger's writes: the unlock key, both trigger words and
//                             the trace-control register.
//   qrsbmake ()               makes the projector driver's double (once); 0.
//   qrsbcnt (which)           a count of the double's (StrobeDouble::Count).
//   qrsbcall (n, field)       a field (StrobeCallField) of its ProjectorModeControl call n;
//                             kNothingYet for a call that is not (or no longer) kept.
//   qrsblim (limit)           the pulse limit that it reports from now on; 0.
//   qrsbfire ()               whether it fires now (1) or not (0).
//   qrsbatt (ch)              attaches the double to front channel ch's classic capture filter as
//                             its strobe, in place of what discovery found; 0, or kBadArgument
//                             without a double, without classic filters or for another channel.
#include <cstdint>
#include <cstring>

#include "hal/cpu.h"
#include "hal/registers.h"
#include "hal/system_registers.h"
#include "q6isp/common/imageflow/Q8/creation_table.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_classic/afe_processing_double.h"
#include "q6isp/tests/q6isp_classic/classic_steps.h"
#include "q6isp/tests/q6isp_classic/frame_history_double.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "q6isp/tests/q6isp_classic/strobe_double.h"
#include "q6isp/wire/trace_unit.h"
#include "vrn/core/CObject.h"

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

uint64_t FrameHandShake(uint64_t mode, uint64_t, uint64_t) {
  using HandShake = classic_test::FrameHistoryDouble::HandShake;
  classic_test::FrameHistoryDouble* history = classic_test::FrameHistory();
  if (history == nullptr) return kNothingYet;
  if (mode > static_cast<uint64_t>(HandShake::kAtNextFrame)) return kBadArgument;
  history->SetHandShake(static_cast<HandShake>(mode));
  return 0;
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

using classic_test::StrobeDouble;

uint64_t StrobeMake(uint64_t, uint64_t, uint64_t) {
  // The object tree owns it.
  if (classic_test::Strobe() == nullptr) new StrobeDouble("ProjectorDouble", CRoot::Instance());
  return 0;
}

uint64_t StrobeCount(uint64_t which, uint64_t, uint64_t) {
  const StrobeDouble* strobe = classic_test::Strobe();
  if (strobe == nullptr) return kNothingYet;
  if (which >= static_cast<uint64_t>(StrobeDouble::Count::kCount)) return kBadArgument;
  return strobe->CountOf(static_cast<StrobeDouble::Count>(which));
}

uint64_t StrobeCallFieldOf(const StrobeDouble::ModeCall& call, uint64_t field) {
  using enum classic_test::StrobeCallField;
  constexpr uint64_t kModeWordCount = sizeof(call.mode) / sizeof(uint32_t);
  if (field < kModeWordCount) {
    uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<const std::byte*>(&call.mode) + field * sizeof(word),
                sizeof(word));
    return word;
  }
  switch (static_cast<classic_test::StrobeCallField>(field)) {
    case kForm:
      return call.form;
    case kType:
      return call.type;
    case kExposure:
      return call.exposure;
    case kIntensity:
      return call.intensity;
    case kCounter:
      return call.counter;
    default:
      return kBadArgument;
  }
}

uint64_t StrobeCall(uint64_t n, uint64_t field, uint64_t) {
  const StrobeDouble* strobe = classic_test::Strobe();
  if (strobe == nullptr || n > UINT32_MAX) return kBadArgument;
  const StrobeDouble::ModeCall* call = strobe->ModeCallGet(static_cast<uint32_t>(n));
  return call != nullptr ? StrobeCallFieldOf(*call, field) : kNothingYet;
}

uint64_t StrobeLimit(uint64_t limit, uint64_t, uint64_t) {
  StrobeDouble* strobe = classic_test::Strobe();
  if (strobe == nullptr || limit > UINT32_MAX) return kBadArgument;
  strobe->SetPulseLimit(static_cast<uint32_t>(limit));
  return 0;
}

uint64_t StrobeFiring(uint64_t, uint64_t, uint64_t) {
  const StrobeDouble* strobe = classic_test::Strobe();
  if (strobe == nullptr) return kNothingYet;
  return strobe->firing() ? 1 : 0;
}

/// The classic capture filter of a front channel; null while the wrappers are doubles.
CCaptureFilterFace* FrontFilter(uint64_t ch) {
  if (ImageFlowProductCreators().dualFront == nullptr) return nullptr;
  const char* name = ch == classic_test::kFrontRgbChannel  ? classic_test::kFrontRgbName
                     : ch == classic_test::kFrontIrChannel ? classic_test::kFrontIrName
                                                           : nullptr;
  CObject* object = name != nullptr ? CObject::GetByName(name) : nullptr;
  return object != nullptr ? static_cast<CImageCaptureQ3*>(object) : nullptr;
}

uint64_t StrobeAttach(uint64_t ch, uint64_t, uint64_t) {
  StrobeDouble* strobe = classic_test::Strobe();
  CCaptureFilterFace* filter = FrontFilter(ch);
  if (strobe == nullptr || filter == nullptr) return kBadArgument;
  return static_cast<uint32_t>(filter->AttachDevice(kDeviceStrobe, strobe));
}

constexpr DrvStep kRows[] = {
    {"qrfhcnt", FrameMessageCount}, {"qrfhrec", FrameMessageRecord}, {"qrfhsig", FrameHandShake},
    {"qrafe", AFEProcessingCount},  {"qrtrace", TraceTrigger},       {"qrsbmake", StrobeMake},
    {"qrsbcnt", StrobeCount},       {"qrsbcall", StrobeCall},        {"qrsblim", StrobeLimit},
    {"qrsbfire", StrobeFiring},     {"qrsbatt", StrobeAttach},
};

}  // namespace

DRV_STEPS(qr, kRows);
