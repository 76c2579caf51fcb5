// The configuration check at each frame start: a 16-frame history of what was programmed, the
// pulse against the sensor's exposure, the strobe's timing, the usage counters, and the flood
// checks that switch the projector off; and the dump of the history.
#include "base/arithmetic.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/filters/IC/projector/projector_log.h"

namespace q6isp::projector {

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/projector/projector_config_check";

/// Pulse width and exposure "differ" from this many µs apart.
constexpr uint32_t kDiffer = 50;
constexpr uint16_t kFloodCode = 0x1000;
/// Flood frames count as consecutive below this frame period, µs.
constexpr uint32_t kConsecutivePeriod = 17650;
/// A frame start later than this after the sensor's, µs, is a jitter.
constexpr uint64_t kJitter = 3000;
/// The next pulse must start this long after the last firing, µs.
constexpr uint64_t kLatchMargin = 100;
/// Pulses further apart than the frame period and this, µs, lost a strobe.
constexpr uint64_t kStrobeGap = 8000;
constexpr uint32_t kLEDCheck = 3;
constexpr uint32_t kSwitchOffTrigger = 6;
/// The dump of phase 2 pauses the log after this many records.
constexpr int kRecordsPerPause = 4;
constexpr TICKS kDumpPause = 8;

// Subtracts the smaller from the larger, since an unsigned difference would wrap: 500 against 540
// is 40 and passes, 500 against 550 is 50 and differs.
bool Differ(uint32_t a, uint32_t b) { return (a > b ? a - b : b - a) >= kDiffer; }

}  // namespace

// Without a sensor the exposure is 0, which CheckBeforeTrigger takes as nothing to compare with.
uint32_t CaptureProjector::SensorExposure() const {
  return host_.HasSensor() ? host_.SensorExposureReport() : 0;
}

// Gives 1 on each path, so the result tells a caller nothing about what was found. The helpers use
// Driver() unchecked and rely on the Present() test here. Any phase other than 0 and 1 dumps the
// history.
int CaptureProjector::ProjectorConfigCheck(int phase) {
  if (!Present()) return 1;
  if (phase == kPhaseBeforeTrigger) {
    CheckBeforeTrigger();
  } else if (phase == kPhaseAfterControl) {
    CheckAfterControl();
  } else {
    DumpHistory(phase);
  }
  return 1;
}

void CaptureProjector::CheckBeforeTrigger() {
  HistoryBlock& h = history_;
  const ProjectorMode& mode = DriverMode();
  const uint32_t pw = mode.lutEntry;
  const uint64_t frameStart = host_.FrameStartUs();
  h.lastPulseWidth = pw;
  const HistoryRecord& last = h.records[h.last];
  // Compares the new width with the exposure stored one frame earlier, so it has to run before
  // h.last moves on. Widths up to 50 µs are not compared.
  if (pw > kDiffer && last.sensorExposure != 0 && Differ(pw, last.sensorExposure)) {
    CLogger::Print("PW & Exp not the same! frm #%d - %d vs %d\n",
                   static_cast<int>(host_.FrameCount()), static_cast<int>(pw),
                   static_cast<int>(last.sensorExposure));
  }
  // The pulse is taken to end at the frame start: a start at 1,000,000 µs with a width of 500 puts
  // the pulse start at 999,500.
  h.pulseStart = frameStart - pw;
  if (h.firstPulseStart == 0) h.firstPulseStart = h.pulseStart;
  HistoryRecord& r = h.records[h.next];
  // Must be read before h.lastFrameStart takes this frame's start further down, or the record
  // would hold its own frame instead of the previous one.
  r.previousFrameStart = h.lastFrameStart;
  r.pulseStart = h.pulseStart;
  r.pulseWidth = pw;
  r.framePeriod = host_.FramePeriodUs();
  r.sensorExposure = SensorExposure();
  for (size_t c = 0; c < ProjectorSpec::kChannels; ++c) {
    r.current[c] = static_cast<uint16_t>(uint32_t{mode.pulses[c].current});
  }
  r.frameNumber = static_cast<uint16_t>(host_.FrameCount());
  // From here h.last names the record just filled, which CheckAfterControl and the next frame's
  // width comparison read. The next index wraps from 15 to 0, overwriting the oldest record.
  h.last = h.next;
  h.next = static_cast<uint16_t>((h.next + 1) % HistoryBlock::kRecords);
  ++h.pulses;
  h.lastFrameStart = frameStart;
  CountFloods(r, frameStart);
  CountUsage(r);
  // DumpHistory leaves this flag set, so the first frame after a dump adds one summary line, and
  // the flag is then cleared.
  if (HistoryBlock::kSummaryPending.in(h.dumpFlags)) {
    CLogger::Print("pr %d, fr %d - %d %llu %d %llu\n", static_cast<int>(r.pulseWidth),
                   static_cast<int>(r.framePeriod), static_cast<int>(r.frameNumber),
                   static_cast<unsigned long long>(r.pulseStart),
                   static_cast<int>(h.usage.withoutFiring),
                   static_cast<unsigned long long>(frameStart));
    h.dumpFlags =
        static_cast<uint16_t>(HistoryBlock::kSummaryPending.with(uint32_t{h.dumpFlags}, false));
  }
  Driver()->StrobePulseCountGet(true);
  // Requests to power off or stop are carried out here, once the frame has been recorded and
  // counted. A power-off disarms the play before it switches the device, then goes back to
  // running; a stop request ends in a full stop.
  if (runState_ == RunState::kPowerOffRequested) {
    armed_ = 0;
    static_cast<void>(ProjectorDeviceControl(false, 1));
    runState_ = RunState::kRunning;
  } else if (runState_ == RunState::kStopRequested) {
    ProjectorStop(true);
  }
}

void CaptureProjector::CountFloods(const HistoryRecord& r, uint64_t frameStart) {
  if (!Debug(stream_debug::kFloodChecks)) return;
  HistoryBlock& h = history_;
  if (r.depthCode == kFloodCode) {
    if (h.consecutiveFloods == 0) h.firstFloodStart = frameStart;
    // A flood frame with a longer period neither adds to the run nor ends it: periods of 16,667,
    // 33,333 and 16,667 µs count 1, 1, 2. The count stays at 255 rather than wrapping to 0, which
    // would look like a new run.
    if (r.framePeriod < kConsecutivePeriod && h.consecutiveFloods < UINT8_MAX)
      ++h.consecutiveFloods;
  } else {
    // Any other code ends the flood run, 0 included, but only a nonzero code counts as a dot
    // frame.
    h.consecutiveFloods = 0;
    if (r.depthCode != 0) {
      if (h.dotFrames == 0) h.firstDotStart = frameStart;
      if (h.dotFrames < UINT8_MAX) ++h.dotFrames;
    }
  }
}

// Adds up pulse time in µs, not frames. The first two channels are split by current: a 500 µs
// pulse adds 500 to the high sum at kHighCurrent or above, to the low sum below it, and to neither
// at zero current.
void CaptureProjector::CountUsage(const HistoryRecord& r) {
  UsageCounters& u = history_.usage;
  const uint32_t pw = r.pulseWidth;
  const auto split = [pw](uint16_t current, uint32_t& high, uint32_t& low) {
    if (current >= UsageCounters::kHighCurrent) {
      high += pw;
    } else if (current != 0) {
      low += pw;
    }
  };
  split(r.current[0], u.channel1High, u.channel1Low);
  split(r.current[1], u.channel2High, u.channel2Low);
  if (r.current[2] != 0) u.channel3 += pw;
  if (r.current[3] != 0) u.channel4 += pw;
  if (r.current[4] != 0) u.channel5 += pw;
}

// Runs after CheckBeforeTrigger has stored the frame's record. It predicts the next pulse, and
// goes on to the exposure and flood checks only while the driver reports that the projector is
// firing.
void CaptureProjector::CheckAfterControl() {
  HistoryBlock& h = history_;
  CStrobeDriver* driver = Driver();
  const ProjectorMode& mode = DriverMode();
  const uint32_t pw = mode.lutEntry;
  const uint64_t now = NowUs();
  const uint64_t frameStart = host_.FrameStartUs();
  if (now - frameStart > kJitter && runState_ != RunState::kStopped) {
    PROJECTOR_WARNING(
        "A big jitter detected frm %d @%llu, %llu\n", static_cast<int>(host_.FrameCount()),
        static_cast<unsigned long long>(frameStart), static_cast<unsigned long long>(now));
  }
  if (Debug(stream_debug::kStartTrace)) {
    const ProjectorMode::Pulse* p = mode.pulses;
    CLogger::Print(
        "ProjectorConfig: expo %d {%d, %d, %d, %d, %d} - @ %llu uS\n", static_cast<int>(pw),
        static_cast<int>(uint32_t{p[0].current}), static_cast<int>(uint32_t{p[1].current}),
        static_cast<int>(uint32_t{p[2].current}), static_cast<int>(uint32_t{p[3].current}),
        static_cast<int>(uint32_t{p[4].current}), static_cast<unsigned long long>(now));
  }
  // Predicts the next pulse start, one frame period after this one: 1,000,000 − 500 + 16,667 =
  // 1,016,167 µs. FloodTrips and DumpHistory both use the value, so it is set before either can
  // run.
  h.strobeLatch = frameStart - pw + host_.FramePeriodUs();
  if (h.strobeLatch < h.lastFiring + kLatchMargin) {
    CLogger::Print("Strobe Latch Time too close to next pulse start! %llu vs %llu}\n",
                   static_cast<unsigned long long>(h.strobeLatch),
                   static_cast<unsigned long long>(h.lastFiring));
  }
  if (h.strobeLatch != 0 && Debug(stream_debug::kStartTrace)) {
    CLogger::Print("frm %d: ld %d, fr %x exp %d @%llu\n", static_cast<int>(host_.FrameCount()),
                   static_cast<int>(pulseDurationUnits_), host_.FrameRate(), static_cast<int>(pw),
                   static_cast<unsigned long long>(h.strobeLatch));
  }
  if (!Debug(stream_debug::kDriverTriggers)) driver->LEDTorchControl(kLEDCheck);
  bool flood = false;
  if ((driver->ProjectorIsFiring(host_.FrameRate(), &flood, nullptr) & 1U) == 0) {
    // Keeps the first time the projector was found idle; later idle frames leave it, so the whole
    // gap is measured.
    if (h.notFiringSince == 0) h.notFiringSince = now;
    return;
  }
  if (h.notFiringSince != 0) {
    // Closes the gap: idle since 2,000,000 µs and firing at 2,050,000 adds 50,000.
    h.usage.withoutFiring += static_cast<uint32_t>(now - h.notFiringSince);
    h.notFiringSince = 0;
  }
  const HistoryRecord& r = h.records[h.last];
  // Unlike the check before the trigger, this compares the width with the exposure stored for the
  // same frame.
  if (pw != 0 && Differ(pw, r.sensorExposure)) {
    CLogger::Print("frm %d: Proj config may missed! PW & exp not match! {%u vs %u} @ %llu %llu\n",
                   static_cast<int>(host_.FrameCount()), pw, r.sensorExposure,
                   static_cast<unsigned long long>(frameStart),
                   static_cast<unsigned long long>(now));
  }
  // FloodTrips comes last in the condition because it prints and raises frame errors, which must
  // not happen without a reported flood or with the flood checks turned off.
  if (flood && Debug(stream_debug::kFloodChecks) && FloodTrips(r)) {
    driver->ProjectorModeControl(static_cast<eStrobeType>(StartOverride::kNone), 0, kFullIntensity,
                                 pw, &RecordMode());
    // The switch-off comes before the dump, since the dump sleeps after every fourth record it
    // prints and would delay it.
    static_cast<void>(ProjectorDeviceControl(false, kSwitchOffTrigger));
    static_cast<void>(ProjectorConfigCheck(kPhaseDump));
  }
}

// Both tests run even if the first trips, so one frame can raise both errors.
bool CaptureProjector::FloodTrips(const HistoryRecord& r) {
  HistoryBlock& h = history_;
  bool trip = false;
  // The two times lie one frame period apart while width and frame start are unchanged, so this in
  // effect tests the period: 16,667 µs trips a limit of 20,000 and passes one of 10,000.
  if (r.depthCode == kFloodCode && h.strobeLatch - h.pulseStart <= spec_.floodGapLimit) {
    CLogger::Print("Potential DC error on flood: %llu - %llu vs %d\n",
                   static_cast<unsigned long long>(h.strobeLatch),
                   static_cast<unsigned long long>(h.pulseStart),
                   static_cast<int>(spec_.floodGapLimit));
    host_.RaiseFrameErrors(frame_error::kFloodGap);
    trip = true;
  }
  // The count trips on reaching the limit, not on passing it, so a limit of 0 trips even with no
  // flood counted.
  if (spec_.consecutiveFloodLimit <= h.consecutiveFloods) {
    CLogger::Print("Potential flood PC error: {%llu %llu} {%d, %d}\n",
                   static_cast<unsigned long long>(h.firstFloodStart),
                   static_cast<unsigned long long>(h.lastFrameStart),
                   static_cast<int>(h.consecutiveFloods),
                   static_cast<int>(spec_.consecutiveFloodLimit));
    host_.RaiseFrameErrors(frame_error::kConsecutiveFlood);
    trip = true;
  }
  return trip;
}

void CaptureProjector::DumpHistory(int phase) {
  HistoryBlock& h = history_;
  const ProjectorMode& mode = DriverMode();
  const uint32_t pw = mode.lutEntry;
  CLogger::Log(
      "Frm(%d): st %llu, pw %d, fl %d, nexp %d, {%d, %d, %d}, prj @ %llu rv @ %llu err @ %llu\n",
      static_cast<int>(host_.FrameCount()), static_cast<unsigned long long>(h.strobeLatch),
      static_cast<int>(pw), static_cast<int>(host_.FramePeriodUs()),
      static_cast<int>(SensorExposure()), static_cast<int>(uint32_t{mode.pulses[0].current}),
      static_cast<int>(uint32_t{mode.pulses[1].current}),
      static_cast<int>(uint32_t{mode.pulses[2].current}),
      static_cast<unsigned long long>(h.lastFiring),
      static_cast<unsigned long long>(host_.FrameStartUs()),
      static_cast<unsigned long long>(NowUs()));
  // The walk goes from newest to oldest, checking each record against the pulse after it. The
  // newest record has no later one, so the predicted next pulse stands in.
  uint64_t newerStart = h.strobeLatch;
  uint32_t newerPeriod = host_.FramePeriodUs();
  uint32_t newerWidth = pw;
  int printed = 0;
  for (size_t k = 0; k < HistoryBlock::kRecords; ++k) {
    // Adding 16 before subtracting keeps the index from going below zero: with h.last at 2 and k
    // at 3, 15 is read.
    const size_t index = (h.last + HistoryBlock::kRecords - k) % HistoryBlock::kRecords;
    const HistoryRecord& r = h.records[index];
    // A record with all three fields zero has not been filled yet.
    if (r.pulseStart == 0 && r.pulseWidth == 0 && r.frameNumber == 0) continue;
    const uint64_t gap =
        newerStart > r.pulseStart ? newerStart - r.pulseStart : r.pulseStart - newerStart;
    // With a period of 16,667 µs, gaps above 24,667 are reported, so a single skipped pulse,
    // 33,334 apart, shows up.
    if (gap > uint64_t{newerPeriod} + kStrobeGap) {
      PROJECTOR_ERROR("missing track of strobes! %llu - %llu\n",
                      static_cast<unsigned long long>(newerStart),
                      static_cast<unsigned long long>(r.pulseStart));
    }
    // The later pulse's width is held against the older record's exposure, the same pairing as in
    // CheckBeforeTrigger. Widths of 0 and 0xFFFFFFFF are left out.
    if (newerWidth != 0 && newerWidth != 0xFFFFFFFF && Differ(newerWidth, r.sensorExposure)) {
      PROJECTOR_ERROR("pulse width unexpected! %d vs %d\n", static_cast<int>(newerWidth),
                      static_cast<int>(r.sensorExposure));
    }
    CLogger::Log("    -%02d: st %llu, pw %d, fl %d, nexp %d, {%d, %d, %d}, fc %d, rv %llu\n",
                 static_cast<int>(k), static_cast<unsigned long long>(r.pulseStart),
                 static_cast<int>(r.pulseWidth), static_cast<int>(r.framePeriod),
                 static_cast<int>(r.sensorExposure), int{r.current[0]}, int{r.current[1]},
                 int{r.current[2]}, int{r.frameNumber},
                 static_cast<unsigned long long>(r.previousFrameStart));
    newerStart = r.pulseStart;
    newerPeriod = r.framePeriod;
    newerWidth = r.pulseWidth;
    // Only phase 2 sleeps, and only printed records count towards the pause, as skipped ones never
    // get here.
    if (phase == kPhaseDump && ++printed % kRecordsPerPause == 0) KS_delay(SELFTASK, kDumpPause);
  }
  h.dumpFlags = static_cast<uint16_t>(h.dumpFlags | HistoryBlock::kSummaryPending.mask());
}

}  // namespace q6isp::projector
