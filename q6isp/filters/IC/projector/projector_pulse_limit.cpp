// The pulse limit: while the depth engine sees an object too close or the presence scanner
// reports the phone in a pocket, firing frames are counted, and at the driver's limit the driver
// holds the projector in its protection mode until a frame comes without either detection.
#include <algorithm>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/filters/IC/projector/projector_log.h"
#include "q6isp/service/MotionService/CMotionService.h"

namespace q6isp::projector {

namespace {

/// Of a presence-scanner state word: the phone is in a pocket.
constexpr base::Bit kInPocket{4};
/// Of a depth-engine safety word.
constexpr base::Field kObjectTooClose{.shift = 16, .width = 8};
// Covers the object-too-close byte and the eight bits above it. In the word 0x01001000 this half
// is 0x0100 while kObjectTooClose is 0; in 0x00031000 both are 3.
constexpr base::Field kDepthUpper{.shift = 16, .width = 16};
constexpr base::Field kDepthValue{.shift = 0, .width = 16};
/// Time-code ticks a microsecond.
constexpr uint64_t kTicksPerMicro = 6;

}  // namespace

// Returns 0 on the check that switches the projector off, else 1, also without a driver or with
// protection already on. The scanner is read first, so that its flag is current in the tests
// below; the depth engine's flag is as PDESafetyUpdate last left it.
int CaptureProjector::ProjectorSafetyCheck() {
  CStrobeDriver* driver = Driver();
  if (driver == nullptr) return 1;
  BrevantSafetyUpdate();
  SafetyBlock& s = safety_;
  if (s.depthEngineFlag == 0 && s.scannerFlag == 0) {
    if (s.countedFrames != 0) {
      if (s.state == SafetyBlock::kHeldOff) {
        CLogger::Log("Pulses resumed. Projector Back On. %llu\n",
                     static_cast<unsigned long long>(SystemCounterMicroSecondGet()));
      }
      s.dotLimit = SafetyBlock::kNoLimit;
      s.floodLimit = SafetyBlock::kNoLimit;
      s.state = SafetyBlock::kClear;
      s.countedFrames = 0;
      s.earliestDetection = SafetyBlock::kNoDetection;
      driver->EnterProtectionMode(false, 0);
    }
    return 1;
  }
  // Counts checks, not events: a detection that lasts adds one each time, held off or not. With
  // both flags set, the depth engine alone gets the count.
  if (s.depthEngineFlag != 0) {
    ++s.depthDetections;
  } else {
    ++s.scannerDetections;
  }
  const uint32_t rate = host_.FrameRate();
  bool flood = false;
  uint32_t limit = 0;
  // A frame in protection or without a pulse leaves countedFrames as it is, so dark frames do not
  // use up the limit.
  if (driver->ProjectorProtectionModeGet() != 0 ||
      (driver->ProjectorIsFiring(rate, &flood, &limit) & 1U) == 0) {
    host_.RaiseFrameErrors(frame_error::kHeldOff);
    return 1;
  }
  // Must precede the increment below: zero counted frames marks the start of a run, and the
  // detection time kept here later gives the delay to switch-off.
  if (s.countedFrames == 0) s.detectionAtCountStart = s.earliestDetection;
  const uint16_t driverLimit =
      static_cast<uint16_t>(std::min<uint32_t>(limit, SafetyBlock::kNoLimit));
  (flood ? s.floodLimit : s.dotLimit) = driverLimit;
  // Saturates, because a wrap to 0 would read as no run in progress.
  if (s.countedFrames < UINT16_MAX) ++s.countedFrames;
  if (Debug(stream_debug::kSafetyTrace)) {
    CLogger::Print("ProjSafetyChk: %d max(f %d r %d) @%llu\n", int{s.countedFrames},
                   int{s.floodLimit}, int{s.dotLimit}, static_cast<unsigned long long>(NowUs()));
  }
  s.state = SafetyBlock::kCounting;
  // Dot and flood frames share one count, held against the limit of this frame's kind. With a dot
  // limit of 5 and a flood limit of 2, two dot frames pass (5 > 2), then a flood frame makes the
  // count 3 and, as 2 > 3 fails, switches off.
  if ((flood ? s.floodLimit : s.dotLimit) > s.countedFrames) {
    host_.RaiseFrameErrors(frame_error::kPulsesCounted);
    return 1;
  }
  driver->EnterProtectionMode(true, rate);
  s.state = SafetyBlock::kHeldOff;
  s.detectionAtSwitchOff = s.detectionAtCountStart;
  ++s.switchOffs;
  s.switchOffTime = SystemCounterMicroSecondGet();
  host_.RaiseFrameErrors(frame_error::kHeldOff);
  CLogger::Log("Pulses exceed limit. Projector Off. {%d %d, %d %d}\n", int{s.countedFrames},
               int{flood ? s.floodLimit : s.dotLimit}, static_cast<int>(s.depthDetections),
               static_cast<int>(s.scannerDetections));
  return 0;
}

// Leaves scannerFlag at its last value when no state can be had, so a pocket detection outlasts a
// gap in the reports.
void CaptureProjector::BrevantSafetyUpdate() {
  SafetyBlock& s = safety_;
  CMotionService* motion = CMotionService::instance;
  if (Debug(stream_debug::kNoScannerCoexistence) || motion == nullptr) {
    s.scannerFlag = 0;
    return;
  }
  sBrevantState state{};
  if (motion->GetLatestBrevantState(state, kBrevantMessageReport) != 0) {
    if (s.framesWithoutScannerState < UINT8_MAX) ++s.framesWithoutScannerState;
    return;
  }
  if (Debug(stream_debug::kSafetyTrace)) {
    CLogger::Print("BrevantSafe: %x @ %llu\n", unsigned{state.state},
                   static_cast<unsigned long long>(state.timestamp));
  }
  if (kInPocket.in(state.state)) {
    s.scannerFlag = 1;
    // PDESafetyUpdate lowers the same field, so it holds the earliest time from either source.
    s.earliestDetection = std::min(s.earliestDetection, state.timestamp);
    CLogger::Log("%s: Brevant in pocket state detected\n", host_.Name());
  } else {
    if (s.scannerFlag != 0) CLogger::Log("%s: Brevant in pocket state cleared\n", host_.Name());
    s.scannerFlag = 0;
  }
  s.framesWithoutScannerState = 0;
}

void CaptureProjector::PDESafetyUpdate(uint32_t word, uint32_t argument, uint64_t timeCode) {
  SafetyBlock& s = safety_;
  if (Debug(stream_debug::kIgnoreDepthEngine)) {
    s.depthEngineFlag = 0;
    return;
  }
  // Reads the old flag, so it has to come before the assignment below.
  if (kDepthUpper.in(word) == 0 && s.depthEngineFlag != 0) {
    CLogger::Log("%s: Object too close (no depth) cleared. md %x\n", host_.Name(), word);
  }
  s.depthEngineFlag = kObjectTooClose.as<uint8_t>(word);
  if (s.depthEngineFlag == 0) return;
  s.lastDepthArgument = argument;
  s.lastDepthValue = kDepthValue.as<uint32_t>(word);
  const uint64_t now = IspTimeCodeGet();
  // A time code ahead of the clock counts as age 0 instead of wrapping to a huge value. One that
  // is 6000 ticks old gives 1000 µs, so the detection is dated by its time code and not by its
  // handling here.
  const uint64_t age = now > timeCode ? (now - timeCode) / kTicksPerMicro : 0;
  const uint64_t detected = SystemCounterMicroSecondGet() - age;
  s.earliestDetection = std::min(s.earliestDetection, detected);
  if (Debug(stream_debug::kSafetyTrace)) {
    CLogger::Print("PDESafe: %u, %llu %llu\n", argument, static_cast<unsigned long long>(detected),
                   static_cast<unsigned long long>(s.earliestDetection));
  }
  CLogger::Log("%s: Object too close (no depth) detected #%d\n", host_.Name(),
               static_cast<int>(s.depthDetections));
}

// Each output may be null and is then skipped; words needs room for seven entries, with the 64-bit
// times split low word first.
void CaptureProjector::ProjectorSafetyQuery(uint32_t* state, uint32_t* switchOffs, uint32_t* words,
                                            unsigned long) {
  const SafetyBlock& s = safety_;
  if (state != nullptr) *state = s.state;
  if (switchOffs != nullptr) *switchOffs = s.switchOffs;
  if (words != nullptr) {
    words[0] = s.depthDetections;
    words[1] = s.scannerDetections;
    words[2] = static_cast<uint32_t>(s.switchOffTime);
    words[3] = static_cast<uint32_t>(s.switchOffTime >> 32);
    words[4] = static_cast<uint32_t>(s.detectionAtSwitchOff);
    words[5] = static_cast<uint32_t>(s.detectionAtSwitchOff >> 32);
    // Subtracts the low halves modulo 2^32, which is exact for spans under about 71 minutes:
    // 0x100000010 less 0xFFFFFFF0 gives 0x20, so 32 µs.
    words[6] =
        static_cast<uint32_t>(s.switchOffTime) - static_cast<uint32_t>(s.detectionAtSwitchOff);
  }
  if (Debug(stream_debug::kSafetyQueryTrace)) {
    CLogger::Print(
        "ProjectorSafety(%d): Off times %d (halvex %d, brevant %d), last detected %llu, last off "
        "%llu, delta %d\n",
        int{s.state}, static_cast<int>(s.switchOffs), static_cast<int>(s.depthDetections),
        static_cast<int>(s.scannerDetections),
        static_cast<unsigned long long>(s.detectionAtSwitchOff),
        static_cast<unsigned long long>(s.switchOffTime),
        static_cast<int>(static_cast<uint32_t>(s.switchOffTime) -
                         static_cast<uint32_t>(s.detectionAtSwitchOff)));
  }
}

}  // namespace q6isp::projector
