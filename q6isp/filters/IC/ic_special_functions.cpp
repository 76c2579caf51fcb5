// The filter's numbered debug entry. It runs on the debug agent's task: the error flags and the
// split-PD request are changed with atomic read-modify-writes, the projector control's words are
// each read and written once, and the work that belongs to the capture task (the stream-pause
// message, command 56) reaches it through its queues.
#include <atomic>

#include "base/bits.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/capture_special_functions.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"

namespace {

namespace special {
inline constexpr uint64_t kStreamPauseCounters = q6isp::debug_fn::kSelectorCounts;
inline constexpr uint64_t kSimulatedMipiError = q6isp::debug_fn::kSelectorMipiError;
inline constexpr uint64_t kBrevantWindowValue = q6isp::debug_fn::kSelectorWindowValue;
inline constexpr uint64_t kBrevantSignal = q6isp::debug_fn::kSelectorWindowSignal;
}  // namespace special

/// The debug and split-PD selectors of functions 1 and 2.
enum Function : uint64_t {
  kFlags = 0,
  kProjectorDebug = 1,
  kSplitPD = 2,
  kAgileFrequencies = 5,
  kMachineDebugLevel = 0xDB9,
};

constexpr uint32_t kMipiErrorFlag = 1u << 8;
/// Of the projector's stream-debug word: the window value is set (with the window word's bits
/// 28-30, the capacitance test); the depth engine and the presence scanner are ignored.
constexpr uint32_t kDebugBrevantValue = 1u << 28;
constexpr uint32_t kDebugBrevantOff = (1u << 16) | (1u << 17);
/// Of the projector's window word.
constexpr uint32_t kProjectorBrevantOff = (1u << 28) | (1u << 29) | (1u << 30);

/// The exposure filter's stream pause and resume, as a data message on pin 0.
constexpr uint32_t kStreamPause = 0x30000001;
constexpr uint32_t kStreamResume = 0x30000000;

/// Command 56's array: the first value and then b, c four times.
constexpr uint32_t kAgileFrequencyCount = 9;

}  // namespace

uint64_t CImageCaptureQ3::SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) {
  switch (function) {
    case kFlags:
      return SpecialFlags(a, b, c);
    case kProjectorDebug:
      SpecialProjectorDebug(a, b);
      return 0;
    case kSplitPD: {
      // Split phase detection switches at the next frame (the frame path carries it out).
      std::atomic_ref<uint32_t> state(frame_.splitPDState);
      if (a == 0) {
        uint32_t current = state.load();
        while (current != 0 && !state.compare_exchange_weak(current, 1)) {
        }
      } else {
        uint32_t current = state.load();
        while (!state.compare_exchange_weak(current, current == 2 ? 1 : 3)) {
        }
      }
      return 0;
    }
    case kAgileFrequencies: {
      const uint32_t first = static_cast<uint32_t>(a & 0xFFFF);
      const uint32_t second = static_cast<uint32_t>(b);
      const uint32_t third = static_cast<uint32_t>(c);
      const uint32_t frequencies[kAgileFrequencyCount] = {first,  second, third,  second, third,
                                                          second, third,  second, third};
      uint32_t result = 0;
      // Waits for the capture task to apply it.
      (void)SensorCurrentAgileFreqArraySet(position_, 0, kAgileFrequencyCount, frequencies,
                                           &result);
      return 0;
    }
    case kMachineDebugLevel:
      (void)CFSM::DebugLevelSet(fsm_, static_cast<int>(a));
      return 0;
    default:
      return 0;
  }
}

void CImageCaptureQ3::StreamPauseMessagePost(uint32_t word) {
  // The exposure filter's pin: the message is served on the capture task like the filter's own.
  CPipe* pin = InputGet(0);
  if (pin != nullptr) (void)pin->Post(vrnMsg::Data(0, vrn::BytesOf(word)), os::kNoWait);
}

uint64_t CImageCaptureQ3::SpecialFlags(uint64_t a, uint64_t b, uint64_t c) {
  switch (a) {
    case special::kStreamPauseCounters: {
      const auto& pauses = pause_.durations;
      return uint64_t{pauses[0]} << 32 | uint64_t{pauses[1]} << 16 | pauses[2];
    }
    case special::kSimulatedMipiError:
      std::atomic_ref<uint16_t>(frame_.errorFlags)
          .fetch_or(static_cast<uint16_t>(kMipiErrorFlag), std::memory_order_relaxed);
      os::Signal(SemaphoreGet(eICSemaphore::kMipiError));
      return 0;
    case special::kBrevantWindowValue:
    case special::kBrevantSignal:
      SpecialBrevantWindow(a, b, c);
      return 0;
    default:
      return 0;
  }
}

void CImageCaptureQ3::SpecialBrevantWindow(uint64_t a, uint64_t b, uint64_t c) {
  // The flags live in the projector control's stream-debug and window words, which the filter's
  // task also writes (properties 0x5A2 and 0x5A3): each word is read and written once here.
  const uint32_t debug = projector.StreamDebug();
  const uint32_t window = projector.WindowThreshold();
  if (b != q6isp::kSpecialFnConfirmation) {
    projector.SetStreamDebug(debug & ~kDebugBrevantOff);
    projector.SetWindowThreshold(window & ~kProjectorBrevantOff);
    CLogger::Print("%s: enable brevant window %x %x\n", NameGet(), projector.StreamDebug(),
                   projector.WindowThreshold());
    return;
  }
  uint32_t set = kDebugBrevantOff;
  if (a == special::kBrevantWindowValue) {
    set |= kDebugBrevantValue;
    std::atomic_ref<uint32_t>(brevantWindowValue_)
        .store(static_cast<uint32_t>(c), std::memory_order_relaxed);
  } else if (c != 0 && CMotionCaptureAOP::instance != nullptr) {
    (void)CMotionCaptureAOP::instance->SendHalvexSignalToBrevant(1, 1, static_cast<uint32_t>(c));
  }
  projector.SetStreamDebug(debug | set);
  projector.SetWindowThreshold(window | kProjectorBrevantOff);
  CLogger::Print("%s: disable brevant window %x %x\n", NameGet(), projector.StreamDebug(),
                 projector.WindowThreshold());
}

void CImageCaptureQ3::SpecialProjectorDebug(uint64_t a, uint64_t b) {
  switch (a) {
    case 2:
      projector.ProjectorBrevantDump();
      return;
    case 1: {
      using q6isp::projector::HistoryBlock;
      const HistoryBlock& log = projector.History();
      // The most recent record is the one before the write index, wrapping from 0 to the last.
      const size_t latest = (log.next + HistoryBlock::kRecords - 1) % HistoryBlock::kRecords;
      CLogger::Print("pulse index: %d, ls %llu es %llu pw %d rv %llu\n", static_cast<int>(log.next),
                     static_cast<unsigned long long>(log.strobeLatch),
                     static_cast<unsigned long long>(log.pulseStart),
                     static_cast<int>(log.lastPulseWidth),
                     static_cast<unsigned long long>(log.records[latest].pulseStart));
      (void)projector.ProjectorConfigCheck(2);
      return;
    }
    case 0:
      if (b == 0 || b == 1) StreamPauseMessagePost(b == 1 ? kStreamPause : kStreamResume);
      return;
    default:
      return;
  }
}
