// Applying the head row of the active queue set at a frame edge: the sensor writes, the strobe, the
// focus move, and the frame's applied exposure record.
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/IC/exposure_schedule.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic_exposure {

namespace {

namespace flags = ae_update;

/// Which write failed, as the infrared camera's log names it.
enum FailedWrite : unsigned {
  kFailExposureAndLength = 1,
  kFailExposure = 2,
  kFailLength = 3,
  kFailGain = 4,
  kFailInverseBinning = 5,
  kFailDigitalGain = 6,
};
constexpr int kContextsHighFpsStep = 3;
constexpr int kContextsHighFpsOff = 5;
constexpr int kFlashSettingApplied = 8;
constexpr int kWarningLevel = 20;
/// The line of the trigger's failure warning in the source its log readers know.
constexpr int kI2CFailLine = 1261;
constexpr uint32_t kProjectorRowMarker = 0x10000000;

// A slot is filled when its unit carries the slot's own kind as id. There is no null test, so each
// tested slot of a peeked row must point at some unit.
bool Has(sUpdateUnit* const* row, eUpdateUnitID kind) { return row[kind]->id == kind; }

}  // namespace

// Rates are in 1/256 Hz: a 96 MHz pixel rate with 3200 lines of 1000 clocks gives 96,000,000 * 256
// / 3,200,000 = 7680, or 30 Hz. Both products are widened first, since they can pass 32 bits.
uint32_t ExposureSchedule::FrameRateOf(uint32_t frameLength, uint32_t lineLength) const {
  const uint64_t product = uint64_t{frameLength} * lineLength;
  return static_cast<uint32_t>(base::DivideOrZero(uint64_t{host_.PixelRate()} * 256, product));
}

// Peeks at the head row, applies it, and takes it off the queue in RowApplied only afterwards, so
// a row that is turned away or whose write fails stays queued for a later edge. Returns 1 when a
// row was applied, otherwise 0.
int ExposureSchedule::AEUpdateTrigger(bool risingSync) {
  CImageCaptureAEMultiQ& queue =
      Repeat().UpdateQueueSize() > 0 && infraredBracket == 0 ? Repeat() : Main();
  sUpdateUnit* row[kUpdateUnitKinds];
  if (queue.UpdatePeek(row) == 0 || host_.FrameRecord() == nullptr) return 0;
  bool repeat = false;
  if (Has(row, kUnitSetControl)) {
    // The control unit names the edge its row belongs to. A row without one goes out on the
    // falling edge, so the else branch turns away a rising one.
    if ((row[kUnitSetControl]->control.risingSync != 0) != risingSync) return 0;
    repeat = row[kUnitSetControl]->control.repeat != 0;
  } else if (risingSync) {
    return 0;
  }
  const bool infrared = host_.InfraredCamera();
  if (ApplyRow(row, risingSync, infrared) != 0 && !infrared) return 0;
  RowApplied(queue, row, repeat);
  return 1;
}

// Writes the row's sensor units in a fixed order and returns the bits of those written. The first
// write that check refuses sets `failed` and ends the function, leaving later units unsent.
// Inverse binning and digital gain add no bit.
uint32_t ExposureSchedule::WriteSensor(sUpdateUnit* const* row, bool infrared, bool* failed) {
  const bool exposure = Has(row, kUnitExposure);
  const bool length = Has(row, kUnitFrameLength);
  const auto check = [&](uint32_t status, FailedWrite which) {
    if (status == 0) return true;
    // With an infrared camera or core line timing the error is logged and the row goes on as if
    // the write had worked: its bit is set and `failed` stays false.
    if (infrared || host_.CoreLineTiming()) {
      CLogger::Print(infrared ? "AEIRTrigger fail on %u (err %d)!\n"
                              : "AEUpdateTrigger fail on %u (err %d)!\n",
                     static_cast<unsigned>(which), static_cast<int>(status));
      return true;
    }
    if (host_.DebugLevel() >= kWarningLevel) {
      sAEMetaData frame = FrameExposure();
      CLogger::Error("W", "q6isp/filters/IC/CImageCaptureQ3AE", kI2CFailLine,
                     "%s: AETrigger i2c fail! # %u rc %d (%d %d)\n", host_.Name(),
                     static_cast<unsigned>(CaptureBlockOf(frame).requestCounter),
                     static_cast<int>(status), exposure ? 1 : 0, length ? 1 : 0);
    }
    *failed = true;
    return false;
  };
  uint32_t applied = 0;
  if (Has(row, kUnitHdrRatio)) (void)host_.UpdateHdrRatio(row[kUnitHdrRatio]->hdr.ratio);
  if (exposure && length) {
    const auto& e = row[kUnitExposure]->exposure;
    // Split PD is switched in this branch alone and before the write; a row with just an exposure
    // or just a length leaves it as it is.
    UpdateSplitPD(e.splitPD);
    const auto& l = row[kUnitFrameLength]->frameLength;
    if (!check(host_.ExposureWithTotalV(l.frameLength, l.sifrReadoutOffset, e.exposure,
                                        e.sifrExposure),
               kFailExposureAndLength)) {
      return applied;
    }
    applied |= flags::kExposure | flags::kFrameLength;
  } else if (exposure) {
    const auto& e = row[kUnitExposure]->exposure;
    if (!check(host_.Exposure(e.exposure, e.sifrExposure), kFailExposure)) return applied;
    applied |= flags::kExposure;
  } else if (length) {
    const auto& l = row[kUnitFrameLength]->frameLength;
    if (!check(host_.TotalV(l.frameLength, l.sifrReadoutOffset), kFailLength)) return applied;
    applied |= flags::kFrameLength;
  }
  // Must follow the length write, because the rate is computed from the frame length read back
  // from the host.
  if (length) FrameLengthApplied();
  if (Has(row, kUnitAnalogGain)) {
    const auto& g = row[kUnitAnalogGain]->gain;
    if (!host_.RawReplayActive()) {
      const uint32_t before = FrameExposure().sifrSkip;
      // The core line: a skip ratio that drops to 0 without a new exposure and frame length.
      if (host_.CoreLineTiming() && !(exposure && length) && g.sifrSkipRatio == 0 && before != 0 &&
          host_.DebugLevel() >= kWarningLevel) {
        CLogger::Print("FDTO_WARN: ch %zu sifSkipRatio Update: %d -> %d but vfs & exp unchanged",
                       static_cast<size_t>(host_.CameraPosition()), static_cast<int>(before),
                       static_cast<int>(g.sifrSkipRatio));
      }
      host_.SifrSkipRatio(g.sifrSkipRatio);
    }
    if (!check(host_.AnalogGain(g.analogGain, g.sifrAnalogGain), kFailGain)) return applied;
    applied |= flags::kAnalogGain;
  }
  if (Has(row, kUnitFrameSettings)) {
    const sUpdateFrameSettings& s = row[kUnitFrameSettings]->settings;
    // The record still holds the last applied settings, as ApplySettings runs after the writes, so
    // an equal gain is not written again. kGainsForced sends the digital gain even when it is
    // equal.
    const sAEMetaData frame = FrameExposure();
    if ((s.updateFlags & flags::kInverseBinning) != 0 &&
        s.inverseBinningGain != frame.binningGain &&
        !check(host_.InverseBinningGain(s.inverseBinningGain), kFailInverseBinning)) {
      return applied;
    }
    const bool digitalChanged = (s.updateFlags & flags::kDigitalGain) != 0 &&
                                s.digitalGain != CaptureBlockOf(frame).sensorDigitalGain;
    if ((digitalChanged || (s.updateFlags & flags::kGainsForced) != 0) &&
        !check(host_.DigitalGain(s.digitalGain, s.sifrDigitalGain), kFailDigitalGain)) {
      return applied;
    }
  }
  return applied;
}

// Does nothing in raw replay, without split PD, when the host is already in the wanted state, or
// while splitPDLock is 2. splitPDState decides which line length FrameLengthApplied uses.
void ExposureSchedule::UpdateSplitPD(uint8_t wanted) {
  if (host_.RawReplayActive() || !host_.HasSplitPD()) return;
  if (host_.SplitPDOn() == wanted || splitPDLock == 2) return;
  host_.SplitPDLineTimeUpdate(wanted != 0);
  splitPDState = wanted;
  if (wanted != 0) {
    eventFlags |= kSplitPDEventFlag;
    const SyncTimes t = host_.SyncTimesGet();
    CLogger::Print("Enable SplitPD AE: @%llu (%llu, %llu)\n",
                   static_cast<unsigned long long>(t.nowCode / 6),
                   static_cast<unsigned long long>(t.risingUs),
                   static_cast<unsigned long long>(t.fallingCode / 6));
  }
}

void ExposureSchedule::FrameLengthApplied() {
  const uint32_t line = splitPDState != 0 ? host_.SplitPDLineLength() : host_.ConfigLineLength();
  const uint32_t rate = FrameRateOf(host_.TotalVGet(), line);
  // A longer frame needs a longer watchdog at once; a shorter one can wait for its own restart.
  if (rate < host_.FrameRateGet() && !host_.RawReplayActive()) {
    host_.RestartFrameWatchdog(host_.WatchdogFrames() * base::DivideOrZero(256000u, rate));
  }
  host_.FrameRateSet(rate);
}

// Sends the sensor writes, then edits a local copy of the frame's exposure and stores it once, so
// a failed write, answered with 1, leaves that record as it was.
int ExposureSchedule::ApplyRow(sUpdateUnit** row, bool risingSync, bool infrared) {
  bool failed = false;
  const uint32_t applied = WriteSensor(row, infrared, &failed);
  if (failed) return 1;
  sAEMetaData frame = FrameExposure();
  if (Has(row, kUnitFocus) && host_.HasFocus()) {
    host_.FocusPositionUpdate(row[kUnitFocus]->focus.position);
  }
  // Strobe, settings and flash must keep this order. ApplyStrobe sets projectorExposureUs, which
  // ApplySettings copies into the frame; ApplySettings also resets flash fields such as the type
  // code, which would erase what ApplyFlash fills in.
  if (Has(row, kUnitStrobe) && host_.HasStrobe()) ApplyStrobe(row[kUnitStrobe]->strobe, frame);
  if (Has(row, kUnitFrameSettings)) ApplySettings(row[kUnitFrameSettings]->settings, frame);
  if (Has(row, kUnitFlash)) ApplyFlash(row[kUnitFlash]->flash, frame);
  // Tested after ApplyFlash, so a flash that this row starts holds the focus move back and a
  // cancelled one does not.
  focusMovePending = Has(row, kUnitFocus) && ScheduleFieldsOf(frame).flashActive == 0 ? 1 : 0;
  ScheduleFieldsOf(frame).lastRequest =
      static_cast<uint16_t>(applied | (Has(row, kUnitStrobe) ? flags::kStrobe : 0));
  FrameExposureSet(frame);
  if (Has(row, kUnitFrameSettings) && !host_.FlashIdle()) host_.PostFlash(kFlashSettingApplied);
  if (host_.ProjectorFrames()) LogInfrared(frame, risingSync);
  return 0;
}

// Both modes turn pixel clocks into microseconds: 480,000 clocks at 96 MHz give 5000. The timed
// mode takes the exposure from the strobe unit, the other from `frame`, which ApplySettings has
// not yet updated for this row.
void ExposureSchedule::ApplyStrobe(sUpdateStrobe& strobe, sAEMetaData& frame) {
  sAEScheduleFields& s = ScheduleFieldsOf(frame);
  if (strobe.mode == sUpdateStrobe::kExposureTimed) {
    const uint32_t microseconds = static_cast<uint32_t>(
        base::DivideOrZero(uint64_t{strobe.timed.exposure} * 1'000'000, host_.PixelClock()));
    projectorExposureUs = microseconds;
    const uint32_t level = strobe.timed.strobeType == 3 ? projectorLevel : 0xFF;
    host_.StrobeTimed(strobe.timed.strobeType, strobe.timed.parameter, level, microseconds,
                      s.appliedProjector);
  } else {
    const uint32_t microseconds = static_cast<uint32_t>(
        base::DivideOrZero(uint64_t{frame.exposure} * 1'000'000, host_.PixelClock()));
    projectorExposureUs = microseconds;
    // The marker and the time are written into the row's own unit, so `strobe` cannot be const; a
    // repeated row gets both anew on each pass.
    strobe.projector.flags = kProjectorRowMarker;
    strobe.projector.lutEntry = microseconds;
    host_.StrobeRow(strobe.projector);
    std::memcpy(&s.appliedProjector, &strobe.projector, sizeof(ProjectorMode));
  }
  host_.ProjectorDeviceOn();
}

// Fields behind an update flag keep the earlier frame's value when their flag is clear. From the
// exposure mode word down, fields are overwritten regardless of the flags, except the skip ratio
// in streaming modes 5 and 6.
void ExposureSchedule::ApplySettings(const sUpdateFrameSettings& u, sAEMetaData& frame) {
  sAECaptureBlock& b = CaptureBlockOf(frame);
  sAEScheduleFields& s = ScheduleFieldsOf(frame);
  const uint16_t f = u.updateFlags;
  const bool replay = host_.RawReplayActive();
  if ((f & flags::kFrameLength) != 0) {
    frame.vFrameSize = u.frameLength;
    frame.sifrRDOffset = u.sifrReadoutOffset;
    s.frameRate = static_cast<uint16_t>(FrameRateOf(u.frameLength, host_.ConfigLineLength()));
  }
  if ((f & flags::kAnalogGain) != 0) {
    frame.analogGain = u.analogGain;
    // Zero means that no sifr value was given, so the frame keeps its former one; the other sifr
    // gains and the sifr exposure follow the same rule.
    if (u.sifrAnalogGain != 0) frame.sifrAnalogGain = u.sifrAnalogGain;
  }
  if ((f & flags::kGains) != 0) {
    // The names cross here: the unit's digital gain becomes sensorDigitalGain, which WriteSensor
    // compares against, while its ISP gain becomes frame.digitalGain.
    b.sensorDigitalGain = u.digitalGain;
    frame.digitalGain = u.ispGain;
    if (u.sifrDigitalGain != 0) frame.sifrDigitalGain = u.sifrDigitalGain;
    if (u.sifrIspGain != 0) frame.sifrIspGain = u.sifrIspGain;
  }
  if ((f & flags::kInverseBinning) != 0) frame.binningGain = u.inverseBinningGain;
  if ((f & flags::kExposure) != 0) {
    const uint64_t clock = host_.PixelClock();
    frame.exposure = u.exposure;
    b.exposureUs =
        static_cast<uint32_t>(base::DivideOrZero(uint64_t{u.exposure} * 1'000'000, clock));
    frame.exposureTimeUs = static_cast<float>(b.exposureUs.get());
    if (u.sifrExposure != 0) {
      frame.sifrExposure = u.sifrExposure;
      s.sifrExposureUs =
          static_cast<uint32_t>(base::DivideOrZero(uint64_t{u.sifrExposure} * 1'000'000, clock));
    }
    s.projectorExposureUs = projectorExposureUs;
    frame.hdrExposureRatio = static_cast<uint16_t>(host_.HdrRatio());
    frame.splitPDOn = replay ? 0 : u.splitPD;
    if (replay) splitPDState = 0;
  }
  if ((f & flags::kProjectorRow) != 0) {
    host_.ProjectorRowStore(u.projector);
    frame.strobeType = 3;
    s.strobeLevel = u.projector.lutEntry;
  } else if ((f & flags::kStrobe) != 0) {
    const uint32_t type = u.strobe.strobeType;
    frame.strobeType = type;
    s.strobeParameterA = u.strobe.parameterA;
    s.strobeParameterB = u.strobe.parameterB;
    b.strobeParameterC = u.strobe.parameterC;
    b.strobeWordE = u.strobeWordE;
    s.strobeWordF = u.strobeWordF;
    s.strobeLevel = 0xFF;
    // Type 3 is recorded as strobe off yet still gets its projector mode looked up. Type 4 gives
    // on with the table's mode, type 1 on with mode 0.
    s.strobeOn = type != 0 && type != 3 ? 1 : 0;
    s.projectorMode = type >= 3 && type <= 7 ? host_.ProjectorTableMode(type) : 0;
    s.projectorParameter = u.strobe.parameterA;
  }
  s.exposureModeWord = u.exposureMode;
  for (size_t i = 0; i < 3; ++i) s.statistics[i] = u.statistics[i];
  b.targetWord[0] = u.targetA;
  b.targetWord[1] = u.targetB;
  b.hdrSecondary = u.hdrSecondary;
  frame.currentEIT = u.timeStamp;
  b.requestCounter = u.requestCounter;
  s.flashOn = u.flashOn;
  s.flashFire = u.flashFire;
  b.flashFieldC = u.flashFieldC;
  b.lastOfSequence = u.lastOfSequence;
  b.flashFollowsAE = u.flashFollowsAE;
  b.sifrMode = u.sifrMode;
  const uint32_t mode = host_.StreamingMode();
  if (mode != 5 && mode != 6) frame.sifrSkip = base::SaturateCast<uint8_t>(u.sifrSkipRatio);
  s.frameType = u.frameType;
  s.gainCeiling = u.gainCeiling;
  // Cleared so that a row without a flash unit does not inherit the previous type; a flash unit in
  // the same row fills its own values in afterwards.
  b.secondaryFlags = 0;
  b.flashFieldD = 0;
  b.flashTypeCode = sAECaptureBlock::kNoFlashType;
}

// Copies the flash unit, then lets the type code overrule parts of the copy, so the resets must
// come last. A cancel drops the active and fire values and the type; type 13 keeps its type code
// and fire value.
void ExposureSchedule::ApplyFlash(const sUpdateFlash& u, sAEMetaData& frame) {
  sAECaptureBlock& b = CaptureBlockOf(frame);
  sAEScheduleFields& s = ScheduleFieldsOf(frame);
  s.flashActive = u.active;
  s.flashFire = u.fire;
  b.flashTypeCode = u.typeCode;
  s.flashSubMode = u.subMode;
  b.flashFieldD = u.fieldD;
  s.preFlashMarker = u.preFlash;
  b.flashValueA = u.valueA;
  s.flashValueB = u.valueB;
  b.flashDuration = u.duration;
  b.flashFollowsAE = u.followsAE;
  s.stabiliserHold = u.stabiliserHold;
  if (u.stabiliserHold == 1 && host_.HasLensController()) host_.LensHold();
  if (u.typeCode == kFlashCancel) {
    s.flashActive = 0;
    b.flashFieldC = 0;
    s.flashFire = 0;
    b.lastOfSequence = 0;
    b.flashFieldD = 0;
    b.flashTypeCode = sAECaptureBlock::kNoFlashType;
  } else if (u.typeCode == 13) {
    b.flashFieldD = 0;
    s.flashActive = 0;
  }
}

// Until now the row was only peeked at; UpdateGet takes it off the queue. A repeating row is then
// put back to be applied again, while any other goes to UpdateReturn.
void ExposureSchedule::RowApplied(CImageCaptureAEMultiQ& queue, sUpdateUnit** row, bool repeat) {
  (void)queue.UpdateGet(row);
  if (repeat) {
    queue.UpdatePut(row);
  } else {
    queue.UpdateReturn(row);
  }
  if (queue.UpdateQueueSize() != 0) return;
  const int contexts = host_.ContextsState();
  if (contexts == 3) host_.PostContexts(kContextsHighFpsStep);
  if (contexts == 5) host_.PostContexts(kContextsHighFpsOff);
}

// Does more than log: the last frame of a sequence ends the infrared bracket even with exposure
// logging off, after which AEUpdateTrigger can choose the repeat queue again.
void ExposureSchedule::LogInfrared(const sAEMetaData& frame, bool risingSync) {
  const sAECaptureBlock& b = CaptureBlockOf(frame);
  if (host_.ExposureLogging()) {
    const SyncTimes t = host_.SyncTimesGet();
    const uint32_t rate = host_.FrameRateGet();
    const double frameMs = rate != 0 ? 256000.0 / rate : 0.0;
    const char* kind = infraredBracket != 0 ? "IRBKT" : "IR";
    const char* edge = risingSync ? "Rsync" : "Fsync";
    // nowCode and fallingCode count at 6 MHz but risingUs in microseconds, so 12,000,000 and
    // 2,000,000 both print as 2 seconds.
    const double now = static_cast<double>(t.nowCode) / 6e6;
    const double rising = static_cast<double>(t.risingUs) / 1e6;
    const double falling = static_cast<double>(t.fallingCode) / 6e6;
    const auto request = static_cast<unsigned>(ScheduleFieldsOf(frame).lastRequest.get());
    const double exposureMs = static_cast<double>(b.exposureUs.get()) / 1000.0;
    const auto gain = static_cast<unsigned>(frame.analogGain);
    const auto strobe = static_cast<unsigned>(ScheduleFieldsOf(frame).strobeParameterA.get());
    if (host_.CoreLineTiming()) {
      // The core line's cameras share one log: each line names its channel.
      CLogger::Print("%s:%s @%f {R %f F %f}:ch %zu: req 0x%x, e/v %.3f/%.3f, ag 0x%x, strobe %u\n",
                     kind, edge, now, rising, falling, static_cast<size_t>(host_.CameraPosition()),
                     request, exposureMs, frameMs, gain, strobe);
    } else {
      CLogger::Print("%s:%s @%f {R %f F %f}: req 0x%x, e/v %.3f/%.3f, ag 0x%x, strobe %u\n", kind,
                     edge, now, rising, falling, request, exposureMs, frameMs, gain, strobe);
    }
  }
  if (b.lastOfSequence != 0) infraredBracket = 0;
}

}  // namespace q6isp::ic_exposure
