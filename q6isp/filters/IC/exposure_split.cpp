// Splitting one clamped exposure result into rows of the main queue set: each unit lands in the
// row that lies its sensor latency ahead of the row where the result takes effect, or, when that
// row is already queued, is inserted into it.
#include <algorithm>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/IC/exposure_schedule.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic_exposure {

namespace {

namespace flags = ae_update;

// These type codes set preFlash in the early flash unit that AEUpdateSplitAndEnque queues for a
// firing result. Code 101 is kFlashCancel. Code 6 is the only one that PreFlashTimedType accepts
// too.
bool IsPreFlashMarked(uint8_t typeCode) {
  return typeCode == 1 || typeCode == 13 || typeCode == 101 || typeCode == 6;
}

// For these type codes LastRow may add one more row, so that the set starts at a rising
// synchronisation. Code 17 is kFlashPerCamera.
bool PreFlashTimedType(uint8_t typeCode) {
  return typeCode == 5 || typeCode == 6 || typeCode == 7 || typeCode == 16 || typeCode == 17;
}

}  // namespace

// Counts, in rows, how far each unit must lie ahead of the row where the result takes effect. The
// HDR delay depends on the step from lastHdrRatio to the new ratio, so it must be read before the
// split stores the new ratio there.
ExposureSchedule::Delays ExposureSchedule::DelaysFor(const sAEMetaData& r) const {
  Delays d{.exposure = host_.ExposureDelay(), .gain = host_.GainDelay(), .hdr = 0, .projector = 0};
  // A projector or strobe unit takes a row of its own ahead of the effect, and exposure and gain
  // move further ahead with it. Sensor delays of 2 and 1 become 4 and 2, with P at 1. Without a
  // strobe device the flags alone change nothing.
  if ((r.status & (flags::kProjectorRow | flags::kStrobe)) != 0 && host_.HasStrobe()) {
    d.exposure += 2;
    d.gain += 1;
    d.projector = 1;
  }
  if (host_.HdrConfiguration()) d.hdr = host_.HdrDelay(r.hdrExposureRatio, lastHdrRatio);
  return d;
}

// Returns the index of the row where the result takes effect, counted from the first new row. Rows
// already queued absorb part of the latency: with a depth of 2, an empty queue gives 2, one queued
// row gives 1, and two or more give 0. The result is never negative, so at least one new row is
// needed.
int ExposureSchedule::LastRow(const sAEMetaData& r, const sAEMetaDataExt* extension,
                              const Delays& d, int queued, bool* risingFirst) const {
  const uint16_t f = r.status;
  // Only units whose flag is set count towards the depth. An HDR ratio change comes on top of the
  // exposure delay, because the ratio is written that many rows before the exposure.
  const int depth = static_cast<int>(std::max(
      {(f & flags::kExposure) != 0 ? d.exposure : 0, (f & flags::kAnalogGain) != 0 ? d.gain : 0,
       (f & flags::kExposure) != 0 ? d.exposure + d.hdr : 0, d.projector}));
  // In the projector case only even steps are taken off: a depth of 4 with 3 rows queued gives 4 -
  // 2 * min(2, 1) = 2, not 1.
  int last = depth;
  if (queued > 0) {
    // With a projector the shift keeps the two-frame parity of the projector pattern.
    last = d.projector == 1 ? depth - 2 * std::min(depth / 2, queued / 2)
                            : depth - std::min(queued, depth);
  }
  *risingFirst = false;
  // One extra row delays the whole set by a frame, and its first new row is marked for the rising
  // synchronisation. With an empty queue and only an exposure delay of 2, last becomes 3 and the
  // exposure lands in row 1, which leaves row 0 with just the marker.
  if (d.projector == 0 && !host_.CoreLineTiming()) {
    const sAECaptureBlock& b = CaptureBlockOf(r);
    const sAEScheduleFields& s = ScheduleFieldsOf(r);
    const bool fallingSeen = host_.FallingSyncSeen();
    const bool preFlashTimed = host_.CameraPosition() == 2 && s.flashFire != 0 &&
                               PreFlashTimedType(b.flashTypeCode) && extension != nullptr &&
                               extension->bracketFlag != 0;
    const bool delayed = r.manualValue == ae_mode::kDelayedStart;
    // Applies when nothing is queued, or when the falling sync of the frame in work has not been
    // seen yet.
    const bool regularEarly =
        r.manualValue == ae_mode::kRegularMoved && (queued == 0 || !fallingSeen);
    if (preFlashTimed || delayed || regularEarly) {
      ++last;
      *risingFirst = true;
    }
  }
  return last;
}

// Tells the queue which synchronisation a new row waits for: 1 stands for the rising one. A later
// call for the same row replaces the earlier edge.
void ExposureSchedule::PlaceMarker(Row* rows, int r, uint8_t edge) {
  // In a queued row the insertion of the exposure, gain or strobe unit has marked it already.
  if (r < 0) return;
  sUpdateUnit& marker = *rows[r].units[kUnitSetControl];
  marker.id = kUnitSetControl;
  marker.control.risingSync = edge;
}

// Row numbers count from the first new row, so a negative one reaches back into the queue: with 3
// rows queued, r = -1 is queue index 2. LastRow takes off no more rows than are queued, so a unit
// that lies its counted delay ahead of last gets no index below 0.
void ExposureSchedule::Place(Row* rows, int queued, int r, eUpdateUnitID kind,
                             const sUpdateUnit& unit, uint8_t edge) {
  if (r >= 0) {
    sUpdateUnit& target = *rows[r].units[kind];
    std::memcpy(&target, &unit, sizeof(sUpdateUnit));
    // The copy above also overwrote the id with the one in the caller's unit, which the callers
    // leave cleared or take from another unit, so it has to be set afterwards.
    target.id = kind;
    return;
  }
  // A queued row: the queue writes the unit's parts as its insertion takes them.
  const int index = r + queued;
  switch (kind) {
    case kUnitHdrRatio:
      (void)Main().UpdateUnitInsert(&unit.hdr.ratio, nullptr, nullptr, index, kind);
      break;
    case kUnitExposure:
      (void)Main().UpdateUnitInsert(&unit.exposure.exposure, &unit.exposure.splitPD, &edge, index,
                                    kind);
      break;
    case kUnitFrameLength:
      (void)Main().UpdateUnitInsert(&unit.frameLength.frameLength,
                                    &unit.frameLength.sifrReadoutOffset, nullptr, index, kind);
      break;
    case kUnitAnalogGain:
      (void)Main().UpdateUnitInsert(&unit.gain, nullptr, &edge, index, kind);
      break;
    // The split does not come here with a queued row: it places early settings units only after
    // checking that their row number is not negative, and the main one goes straight into row
    // last.
    case kUnitFrameSettings:
      (void)Main().UpdateUnitInsert(&unit.settings.requestCounter, nullptr, nullptr, index, kind);
      break;
    case kUnitFlash: {
      // The bytes are gathered in an order that differs from the struct's, and subMode is not
      // among them. Keep this order in step with what UpdateUnitInsert reads for a flash unit.
      const uint8_t bytes[5] = {unit.flash.fieldD, unit.flash.typeCode, unit.flash.active,
                                unit.flash.fire, unit.flash.preFlash};
      (void)Main().UpdateUnitInsert(bytes, &unit.flash.valueA, &unit.flash.stabiliserHold, index,
                                    kind);
      break;
    }
    case kUnitStrobe:
      (void)Main().UpdateUnitInsert(unit.strobe.mode == sUpdateStrobe::kExposureTimed
                                        ? static_cast<const void*>(&unit.strobe.timed)
                                        : static_cast<const void*>(&unit.strobe.projector),
                                    &unit.strobe.mode, &edge, index, kind);
      break;
    // The split places focus in row last, which is a new row, and PlaceMarker returns early for
    // queued rows, so neither brings a payload here.
    case kUnitFocus:
    case kUnitSetControl:
    case kUnitEmpty:
      (void)Main().UpdateUnitInsert(nullptr, nullptr, nullptr, index, kind);
      break;
  }
}

// Flattens the result and its two side blocks into the record that travels with the row. Flash-on
// and the projector mode stay zero here and are filled in by the split.
sUpdateFrameSettings ExposureSchedule::SettingsOf(const sAEMetaData& r) {
  const sAECaptureBlock& b = CaptureBlockOf(r);
  const sAEScheduleFields& s = ScheduleFieldsOf(r);
  sUpdateFrameSettings u{};
  u.analogGain = r.analogGain;
  // The gain names cross over: the unit's digitalGain is the sensor's digital gain, while the
  // result's digitalGain becomes ispGain.
  u.digitalGain = b.sensorDigitalGain;
  u.ispGain = r.digitalGain;
  u.sifrAnalogGain = r.sifrAnalogGain;
  u.sifrDigitalGain = r.sifrDigitalGain;
  u.sifrIspGain = r.sifrIspGain;
  u.exposureMode = s.exposureModeWord;
  for (size_t i = 0; i < 3; ++i) u.statistics[i] = s.statistics[i];
  u.inverseBinningGain = r.binningGain;
  u.hdrRatio = r.hdrExposureRatio;
  u.frameLength = r.vFrameSize;
  u.sifrReadoutOffset = r.sifrRDOffset;
  u.exposure = r.exposure;
  u.sifrExposure = r.sifrExposure;
  u.hdrSecondary = b.hdrSecondary;
  u.targetA = b.targetWord[0];
  u.targetB = b.targetWord[1];
  u.updateFlags = r.status;
  u.timeStamp = r.currentEIT;
  // The counter is cut to 16 bits, so 65537 is stored as 1.
  u.requestCounter = static_cast<uint16_t>(b.requestCounter);
  u.flashFire = s.flashFire;
  u.flashFieldC = b.flashFieldC;
  u.lastOfSequence = b.lastOfSequence;
  u.flashFollowsAE = b.flashFollowsAE;
  u.sifrMode = b.sifrMode;
  u.sifrSkipRatio = r.sifrSkip;
  u.strobe = {.strobeType = r.strobeType,
              .parameterB = s.strobeParameterB,
              .parameterA = s.strobeParameterA,
              .parameterC = b.strobeParameterC};
  u.strobeWordE = b.strobeWordE;
  u.strobeWordF = s.strobeWordF;
  u.frameType = s.frameType;
  u.splitPD = r.splitPDOn;
  u.gainCeiling = s.gainCeiling;
  u.gainLimit = s.gainLimit;
  return u;
}

// Returns 1 when rows were queued and 0 when nothing was. It clears bits in the caller's status on
// the way, so the caller sees the trimmed flags afterwards. The latencies and the queue length are
// read once at the start, and every row number below rests on them.
int ExposureSchedule::AEUpdateSplitAndEnque(sAEMetaData* result, const sAEMetaDataExt* extension,
                                            sUpdateUnit* lead, unsigned int* strobeExposure,
                                            sUpdateUnit* next) {
  sAEMetaData& r = *result;
  if ((r.status & flags::kDropBracket) != 0) return AEUpdateSplitAndEnqueDropBKT(result);

  // Taken before the flags are trimmed: a strobe flag cleared further down still leaves
  // d.projector at 1, and the row arithmetic stays that of a projector set.
  const Delays d = DelaysFor(r);
  const int queued = Main().UpdateQueueSize();
  const bool sequence = SequenceActive(r);
  // A status of 0 or 1 asks for none of the higher update flags, so only an active sequence makes
  // it worth a row.
  if (r.status < 2 && !sequence) return 0;
  if (host_.ProjectorFrames() && sequence) infraredBracket = 1;
  if (r.manualValue == ae_mode::kDelayedStart) r.status &= static_cast<uint16_t>(~flags::kExposure);

  // Nothing queued: what the frame already has is not written again.
  if (queued == 0 && host_.FrameRecord() != nullptr) {
    // The comparison holds only for an empty queue. With rows waiting, the exposure before this
    // result may be one of theirs and not that of the frame in work.
    const sAEMetaData frame = FrameExposure();
    const bool sameExposure = r.exposure == frame.exposure;
    if (!sequence) {
      if (sameExposure && (r.sifrExposure == frame.sifrExposure || frame.sifrPresent == 0)) {
        r.status &= static_cast<uint16_t>(~flags::kExposure);
      }
      // The strobe unit carries the exposure it is timed to, so it can be left out only when the
      // exposure is left out too and the strobe type stays the same.
      if ((r.status & flags::kExposure) == 0 && r.strobeType == frame.strobeType) {
        r.status &= static_cast<uint16_t>(~flags::kStrobe);
      }
    } else if (CaptureBlockOf(r).flashTypeCode == 12 && (r.status & flags::kStrobe) != 0 &&
               sameExposure) {
      r.status &= static_cast<uint16_t>(~flags::kExposure);
    }
  }

  const uint16_t f = r.status;
  bool risingFirst = false;
  const int last = LastRow(r, extension, d, queued, &risingFirst);
  // Rows 0 to 4 fit. An exposure delay of 2 grows to 4 with a projector, and an HDR delay of 1
  // makes it 5, which is dropped on an empty queue but fits with two rows queued, where last is 3.
  if (last >= kMaxRows) {
    CLogger::Print("%s: AE split needs %d rows, dropped\n", host_.Name(), last + 1);
    return 0;
  }

  Row rows[kMaxRows];
  // All rows are fetched before any unit is placed, because Place may write straight into queued
  // rows and nothing here could take such a write back. A failure at this point leaves the queue
  // as it was.
  for (int k = 0; k <= last; ++k) {
    if (!Main().UpdateFetchFromPool(rows[k].units, false)) {
      // The pool holds fewer units than a row: the whole split goes back.
      for (int j = 0; j < k; ++j) Main().UpdateReturn(rows[j].units);
      CLogger::Print("%s: AE update pool exhausted, request %u dropped\n", host_.Name(),
                     static_cast<unsigned>(CaptureBlockOf(r).requestCounter));
      return 0;
    }
  }
  if (risingFirst) PlaceMarker(rows, 0, 1);
  // The core line: without a projector every new set waits for the rising synchronisation.
  const bool allRising = d.projector == 0 && host_.CoreLineTiming();
  if (allRising) {
    for (int k = 0; k <= last; ++k) PlaceMarker(rows, k, 1);
  }

  // With delays of 2 and 1, no projector and an empty queue, last is 2, the exposure goes into row
  // 0, the gain into row 1 and the settings into row 2. With one row queued, last is 1 and the
  // exposure row is -1, so the exposure is inserted into the queued row.
  const int rowX = last - ((f & flags::kExposure) != 0 ? static_cast<int>(d.exposure) : 0);
  const int rowY = last - ((f & flags::kAnalogGain) != 0 ? static_cast<int>(d.gain) : 0);
  // The frame length travels with the exposure when there is one, otherwise with the gain, and
  // with neither it goes into row last.
  const int rowLength = (f & flags::kExposure) != 0 ? rowX : rowY;
  const int rowHdr =
      last - ((f & flags::kExposure) != 0 ? static_cast<int>(d.exposure + d.hdr) : 0);
  const int rowS = last - static_cast<int>(d.projector);
  const uint8_t edge = allRising ? uint8_t{1} : static_cast<uint8_t>(d.projector);
  // Without the sensor, the exposure, gain, frame length and strobe units are skipped, while
  // focus, settings and flash are still queued.
  const bool sensor = (f & flags::kNoSensor) == 0;
  const sAECaptureBlock& b = CaptureBlockOf(r);
  const sAEScheduleFields& s = ScheduleFieldsOf(r);
  sUpdateUnit unit{};

  if (sensor && host_.HdrConfiguration() && (f & flags::kExposure) != 0) {
    unit.hdr.ratio = r.hdrExposureRatio;
    Place(rows, queued, rowHdr, kUnitHdrRatio, unit, edge);
    // This is the ratio last queued, not the one last applied. The next DelaysFor call measures
    // its HDR delay from it.
    lastHdrRatio = r.hdrExposureRatio;
  }

  if ((f & (flags::kNoSensor | flags::kExposure)) == flags::kExposure) {
    unit = {};
    unit.exposure = {
        .exposure = r.exposure, .sifrExposure = r.sifrExposure, .splitPD = r.splitPDOn};
    Place(rows, queued, rowX, kUnitExposure, unit, edge);
    PlaceMarker(rows, rowX, edge);
    // The bracket's strobe in the exposure row is timed to the next entry's exposure, not to this
    // result's.
    if (r.manualValue == ae_mode::kBracketProjector && next != nullptr && s.flashFire != 0) {
      unit = {};
      unit.strobe.mode = sUpdateStrobe::kExposureTimed;
      unit.strobe.timed = {.exposure = next->settings.exposure, .strobeType = 0, .parameter = 0};
      Place(rows, queued, rowX, kUnitStrobe, unit, edge);
    }
  }

  // Between the row that writes the new exposure and the row where the result takes effect, the
  // gains are bridged by an intermediate gain. This needs a new row to hold it and a gain of at
  // least unity.
  if ((f & (flags::kCompensation | flags::kExposure)) ==
          (flags::kCompensation | flags::kExposure) &&
      rowX >= 0 && r.intermediateGain >= kUnityGain) {
    const CompensationGains split = SplitCompensation(LimitsGet(), r.intermediateGain);
    unit = {};
    unit.gain.analogGain = split.analog;
    // Placed before the result's own gain on purpose of order: when both delays are equal the two
    // share a row, and the result's gain unit then replaces this one.
    Place(rows, queued, rowX, kUnitAnalogGain, unit, edge);
    const sAEMetaData frame = FrameExposure();
    unit = {};
    // The bridging row describes the frame in work, with just the gains and the exposure time
    // replaced, so it keeps that frame's request counter.
    unit.settings = SettingsOf(frame);
    unit.settings.analogGain = split.analog;
    unit.settings.digitalGain = split.digital;
    unit.settings.sifrDigitalGain = split.digital;
    unit.settings.ispGain = split.isp;
    unit.settings.timeStamp = r.intermediateEIT;
    Place(rows, queued, rowX, kUnitFrameSettings, unit, edge);
  }

  // Forced gains without the analog gain flag have no latency of their own, so rowY equals last
  // for them.
  if (sensor && (f & (flags::kAnalogGain | flags::kGainsForced)) != 0) {
    unit = {};
    unit.gain = {.analogGain = r.analogGain,
                 .sifrAnalogGain = r.sifrAnalogGain,
                 .sifrSkipRatio = r.sifrSkip};
    Place(rows, queued, rowY, kUnitAnalogGain, unit, edge);
    PlaceMarker(rows, rowY, edge);
  }

  if ((f & (flags::kNoSensor | flags::kFrameLength)) == flags::kFrameLength) {
    unit = {};
    unit.frameLength = {.frameLength = r.vFrameSize, .sifrReadoutOffset = r.sifrRDOffset};
    Place(rows, queued, rowLength, kUnitFrameLength, unit, edge);
  }

  if ((f & flags::kFocus) != 0) {
    unit = {};
    unit.focus.position = s.focusPosition;
    Place(rows, queued, last, kUnitFocus, unit, edge);
  }

  // The frame-settings unit of row `last` (row `last` is always a new row).
  sUpdateFrameSettings& settings = rows[last].units[kUnitFrameSettings]->settings;
  // Trimming can leave no flags at all. Outside a sequence the fetched rows are then still queued,
  // but without this settings unit.
  const bool withSettings = f != 0 || sequence;
  if (withSettings) {
    rows[last].units[kUnitFrameSettings]->id = kUnitFrameSettings;
    settings = SettingsOf(r);
    // A projector bracket's row reports the request counter of the frame in work instead of the
    // result's own.
    if (r.manualValue == ae_mode::kBracketProjector && host_.FrameRecord() != nullptr) {
      settings.requestCounter =
          static_cast<uint16_t>(CaptureBlockOf(FrameExposure()).requestCounter);
    }
    settings.flashOn = sequence && s.flashSuppressed == 0 ? 1 : 0;
  }

  if (sensor) {
    if ((f & flags::kStrobe) != 0) {
      unit = {};
      unit.strobe.mode = sUpdateStrobe::kExposureTimed;
      unit.strobe.timed = {
          .exposure = r.exposure, .strobeType = r.strobeType, .parameter = s.strobeParameterA};
      Place(rows, queued, rowS, kUnitStrobe, unit, edge);
      PlaceMarker(rows, rowS, edge);
      // On the last entry of a projector bracket, the strobe row also writes the caller's
      // exposure. The unit's other fields are zero, so split-PD is off in it.
      if (r.manualValue == ae_mode::kBracketProjector && strobeExposure != nullptr &&
          b.lastOfSequence != 0) {
        unit = {};
        unit.exposure.exposure = *strobeExposure;
        Place(rows, queued, rowS, kUnitExposure, unit, edge);
      }
      if (withSettings) {
        settings.strobe = {.strobeType = r.strobeType,
                           .parameterB = s.strobeParameterB,
                           .parameterA = s.strobeParameterA,
                           .parameterC = b.strobeParameterC};
        settings.strobeWordE = b.strobeWordE;
      }
      // Row `last` keeps the result's own settings: the copy of the next ones lands only in an
      // earlier row.
      if (r.manualValue == ae_mode::kBracketProjector && s.flashFire != 0 && next != nullptr &&
          rowX + 1 >= 0 && rowX + 1 < last) {
        unit = *next;
        unit.settings.strobe.strobeType = 0;
        Place(rows, queued, rowX + 1, kUnitFrameSettings, unit, edge);
      }
    } else if ((f & flags::kProjectorRow) != 0) {
      unit = {};
      unit.strobe.mode = sUpdateStrobe::kLookUpRow;
      std::memcpy(&unit.strobe.projector, &s.appliedProjector, sizeof(ProjectorMode));
      Place(rows, queued, rowS, kUnitStrobe, unit, edge);
      PlaceMarker(rows, rowS, edge);
      if (withSettings) {
        std::memcpy(&settings.projector, &s.appliedProjector, sizeof(ProjectorMode));
      }
    }
  }

  if (sequence) {
    sUpdateFlash& flash = rows[last].units[kUnitFlash]->flash;
    rows[last].units[kUnitFlash]->id = kUnitFlash;
    const bool preFlashType = (f & flags::kPreFlashType) != 0;
    flash = {.typeCode = b.flashTypeCode,
             .subMode = s.flashSubMode,
             .fieldD = 0,
             .active = static_cast<uint8_t>(s.flashSuppressed == 0 ? 1 : 0),
             .fire = static_cast<uint8_t>(preFlashType ? 0 : s.flashFire),
             .valueA = b.flashValueA,
             .valueB = s.flashValueB,
             .duration = b.flashDuration,
             .followsAE = b.flashFollowsAE,
             .preFlash = 0,
             .stabiliserHold = s.stabiliserHold};
    // A firing result with an exposure gets a second flash unit, one row ahead of last, or two
    // with a projector: for last = 4 and P = 1 it is row 2. Type 0xFF stands in unless the
    // pre-flash flag is set. For type 13 fieldD is 0 and preFlash is 1, while for type 1 both are
    // 1.
    if (s.flashFire == 1 && (f & flags::kExposure) != 0) {
      unit = {};
      unit.flash = {.typeCode = preFlashType ? b.flashTypeCode : uint8_t{0xFF},
                    .subMode = 0,
                    .fieldD = static_cast<uint8_t>(
                        b.flashTypeCode != 13 && b.flashTypeCode != kFlashCancel ? 1 : 0),
                    .active = static_cast<uint8_t>(preFlashType ? 1 : 0),
                    .fire = static_cast<uint8_t>(preFlashType ? 1 : 0),
                    .valueA = b.flashValueA,
                    .valueB = b.flashValueA,
                    .duration = 0,
                    .followsAE = b.flashFollowsAE,
                    .preFlash = static_cast<uint8_t>(IsPreFlashMarked(b.flashTypeCode) ? 1 : 0),
                    .stabiliserHold = 0};
      Place(rows, queued, last - 1 - static_cast<int>(d.projector), kUnitFlash, unit, edge);
      if (host_.CoreLineTiming()) {
        CLogger::Print("ch %zu:BKTMETA preIdx %d, (%u, %u, %u, X, X)\n",
                       static_cast<size_t>(host_.CameraPosition()),
                       last - 1 - static_cast<int>(d.projector), unsigned{unit.flash.fieldD},
                       unsigned{unit.flash.active}, unsigned{unit.flash.fire});
      }
    }
    if (host_.CoreLineTiming()) {
      CLogger::Print("ch %zu:BKTMETA metaIDX %d, mode %u, oisT %u, [X, %u, %u, %u, %u] capEV %u\n",
                     static_cast<size_t>(host_.CameraPosition()), last, unsigned{flash.typeCode},
                     unsigned{flash.subMode}, unsigned{flash.active}, unsigned{flash.fire},
                     static_cast<unsigned>(flash.valueA), static_cast<unsigned>(flash.valueB),
                     unsigned{flash.duration});
    }
  } else if (r.manualValue == ae_mode::kSequence) {
    rows[last].units[kUnitFlash]->id = kUnitFlash;
    rows[last].units[kUnitFlash]->flash = {.typeCode = b.flashTypeCode};
  }

  // The lead settings get a row of their own ahead of row 0. If the pool has no row left, the lead
  // is skipped and the split is queued all the same.
  if (lead != nullptr) {
    sUpdateUnit* leadRow[kUpdateUnitKinds];
    if (Main().UpdateFetchFromPool(leadRow, false)) {
      std::memcpy(leadRow[kUnitFrameSettings], lead, sizeof(sUpdateUnit));
      leadRow[kUnitFrameSettings]->id = kUnitFrameSettings;
      Main().UpdatePut(leadRow);
    }
  }
  // The rows must go in ascending order, because a row's place in the queue decides the frame edge
  // at which it is applied.
  for (int k = 0; k <= last; ++k) Main().UpdatePut(rows[k].units);
  return 1;
}

// Queues one row that carries settings and flash but no exposure, gain or strobe units. It goes
// behind whatever is queued, with no latency arithmetic, and lastHdrRatio stays as it was.
int ExposureSchedule::AEUpdateSplitAndEnqueDropBKT(const sAEMetaData* result) {
  const sAEMetaData& r = *result;
  const sAECaptureBlock& b = CaptureBlockOf(r);
  const sAEScheduleFields& s = ScheduleFieldsOf(r);
  Row row;
  if (!Main().UpdateFetchFromPool(row.units, false)) {
    CLogger::Print("%s: AE update pool exhausted, request %u dropped\n", host_.Name(),
                   static_cast<unsigned>(b.requestCounter));
    return 0;
  }
  sUpdateUnit& settings = *row.units[kUnitFrameSettings];
  settings.id = kUnitFrameSettings;
  // Cleared first, because only part of the fields is filled below and the rest must read as zero.
  settings.settings = {};
  settings.settings.hdrRatio = r.hdrExposureRatio;
  settings.settings.frameLength = r.vFrameSize;
  settings.settings.exposure = r.exposure;
  settings.settings.analogGain = r.analogGain;
  settings.settings.digitalGain = b.sensorDigitalGain;
  settings.settings.sifrDigitalGain = r.sifrDigitalGain;
  settings.settings.ispGain = r.digitalGain;
  settings.settings.inverseBinningGain = r.binningGain;
  settings.settings.hdrSecondary = b.hdrSecondary;
  settings.settings.targetA = b.targetWord[0];
  settings.settings.targetB = b.targetWord[1];
  settings.settings.updateFlags = r.status;
  settings.settings.timeStamp = r.currentEIT;
  settings.settings.requestCounter = static_cast<uint16_t>(b.requestCounter);
  settings.settings.flashFieldC = b.flashFieldC;
  settings.settings.lastOfSequence = b.lastOfSequence;
  sUpdateUnit& flash = *row.units[kUnitFlash];
  flash.id = kUnitFlash;
  // The flash is always marked active here, unlike in the split, where a suppressed flash clears
  // it. Whether it fires still comes from the result.
  flash.flash = {.typeCode = b.flashTypeCode,
                 .subMode = s.flashSubMode,
                 .fieldD = 1,
                 .active = 1,
                 .fire = s.flashFire,
                 .valueA = b.flashValueA,
                 .valueB = s.flashValueB,
                 .duration = b.flashDuration,
                 .followsAE = b.flashFollowsAE,
                 .preFlash = 0,
                 .stabiliserHold = 0};
  Main().UpdatePut(row.units);
  return 1;
}

}  // namespace q6isp::ic_exposure
