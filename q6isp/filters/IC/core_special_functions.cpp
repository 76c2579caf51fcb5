// The core capture filter's debug functions (SpecialFn), called from the debug agent's task. Only
// reads happen there: a function that changes the filter's state reaches the filter's own task as
// a command to itself (function 0's changes, function 1's stream pause, which the filter then
// serves as the exposure filter's message on input 0) or as capture command 56 (function 5); so
// no field is written beside the task that serves the filter, wrapped in a group or not.
#include <array>
#include <cstring>
#include <span>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/capture_special_functions.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "vrn/core/CLogger.h"

namespace {

namespace fn = q6isp::debug_fn;

enum Function : uint64_t {
  kFlags = 0,
  kProjectorDebug = 1,
  kAgileFrequencies = 5,
};

constexpr uint16_t kMipiErrorFlag = 1u << 8;
/// Of the stream-debug word: the window value is set; the depth engine and the presence scanner
/// are ignored.
constexpr uint32_t kDebugWindowValue = 1u << 28;
constexpr uint32_t kDebugWindowOff = (1u << 16) | (1u << 17);
/// Of the presence-scanner window word.
constexpr uint32_t kWindowOff = (1u << 28) | (1u << 29) | (1u << 30);
/// The exposure-control message of a stream pause (b = 0) or resume (b = 1).
constexpr uint32_t kStreamPauseWord = 0x30000000;
/// Command 56's array: the first value and then b, c four times.
constexpr uint32_t kAgileFrequencyCount = 9;

/// A change of function 0 or 1, as the command that carries it to the filter's task. The camera
/// channel comes first, as in every command of a camera: a group wrapper routes by it.
struct sDebugRequest {
  uint64_t channel;
  uint64_t function;
  uint64_t a;
  uint64_t b;
  uint64_t c;
};

}  // namespace

uint64_t CImageCaptureCore::SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) {
  switch (function) {
    case kFlags:
      if (a == fn::kSelectorCounts) return ProjectorUsageCountsPacked();
      if (a == fn::kSelectorMipiError || a == fn::kSelectorWindowValue ||
          a == fn::kSelectorWindowSignal) {
        DebugRequestPost(function, a, b, c);
      }
      return 0;
    case kProjectorDebug:
      // The stream pause (sub-function 0, b = 0 or 1) changes the filter: on its task.
      if (a == 0) {
        if (b == 0 || b == 1) DebugRequestPost(function, a, b, c);
        return 0;
      }
      ProjectorDebug(a);
      return 0;
    case kAgileFrequencies: {
      const auto first = static_cast<uint32_t>(a & 0xFFFF);
      const auto second = static_cast<uint32_t>(b);
      const auto third = static_cast<uint32_t>(c);
      uint32_t frequencies[kAgileFrequencyCount] = {first,  second, third,  second, third,
                                                    second, third,  second, third};
      uint32_t result = 0;
      (void)SensorCurrentAgileFreqArraySet(channel_, 0, kAgileFrequencyCount, frequencies, &result);
      return 0;
    }
    default:
      return 0;
  }
}

uint64_t CImageCaptureCore::ProjectorUsageCountsPacked() const {
  const auto& counts = projectorUsageCounts_;
  return uint64_t{counts[0]} << 32 | uint64_t{counts[1]} << 16 | counts[2];
}

void CImageCaptureCore::DebugRequestPost(uint64_t function, uint64_t a, uint64_t b, uint64_t c) {
  sDebugRequest request{.channel = channel_, .function = function, .a = a, .b = b, .c = c};
  (void)Call(q6isp::core_cmd::kDebugFlagsCommand, request);
}

void CImageCaptureCore::DebugFlagsRun(const void* payloadCopy) {
  sDebugRequest request;
  std::memcpy(&request, payloadCopy, sizeof(request));
  if (request.function == kProjectorDebug) {
    StreamPauseMessageServe(request.b);
    return;
  }
  DebugFlagsApply(request.a, request.b, request.c);
}

void CImageCaptureCore::StreamPauseMessageServe(uint64_t b) {
  // The exposure filter's message of a stream pause (b = 0) or resume (b = 1): its two words, the
  // second saying nothing here, as input 0 delivers them.
  std::array<uint32_t, 2> words = {kStreamPauseWord + static_cast<uint32_t>(b), 0};
  DataProcessor(q6isp::core::core_input::kExposure, std::as_writable_bytes(std::span(words)));
}

void CImageCaptureCore::DebugFlagsApply(uint64_t selector, uint64_t b, uint64_t c) {
  if (selector == fn::kSelectorMipiError) {
    frameErrorFlags_ = static_cast<uint16_t>(frameErrorFlags_ | kMipiErrorFlag);
    KS_signal(EventGet(q6isp::core::eCoreEvent::kMipiError));
    return;
  }
  if (b != fn::kWindowMarker) {
    streamDebug_ &= ~kDebugWindowOff;
    presenceWindow_ &= ~kWindowOff;
    CLogger::Print("%s: enable brevant window %x %x\n", NameGet(), streamDebug_, presenceWindow_);
    return;
  }
  if (selector == fn::kSelectorWindowValue) {
    streamDebug_ |= kDebugWindowValue;
    windowParameter_ = static_cast<uint32_t>(c);
  } else if (c != 0 && CMotionCaptureAOP::instance != nullptr) {
    (void)CMotionCaptureAOP::instance->SendHalvexSignalToBrevant(1, 1, static_cast<uint32_t>(c));
  }
  streamDebug_ |= kDebugWindowOff;
  presenceWindow_ |= kWindowOff;
  CLogger::Print("%s: disable brevant window %x %x\n", NameGet(), streamDebug_, presenceWindow_);
}

void CImageCaptureCore::ProjectorDebug(uint64_t a) {
  switch (a) {
    case 1: {
      // The pulse of entry (counter − 1) mod 16 of the control's history, once one was recorded.
      using q6isp::projector::HistoryBlock;
      const HistoryBlock& log = projector.History();
      if (log.pulses == 0) return;
      const size_t latest = (log.pulses - 1) % HistoryBlock::kRecords;
      CLogger::Print("pulse index: %d, ls %llu es %llu pw %d rv %llu\n",
                     static_cast<int>(log.pulses), static_cast<unsigned long long>(log.strobeLatch),
                     static_cast<unsigned long long>(log.pulseStart),
                     static_cast<int>(log.lastPulseWidth),
                     static_cast<unsigned long long>(log.records[latest].pulseStart));
      (void)projector.ProjectorConfigCheck(2);
      return;
    }
    case 2:
      projector.ProjectorBrevantDump();
      return;
    default:
      return;
  }
}
