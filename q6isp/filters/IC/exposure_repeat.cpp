// The infrared camera's repeating cycle in the repeating queue set. Its rows come in pairs: an R
// row (applied at the rising sync, with the exposure, frame length and strobe units, the strobe
// type in its marker) and an F row (at the frame start, with the gain and frame-settings units);
// both carry repeat, so each goes back to the tail once applied. Rows taken out to read their
// values always go back to the pool.
#include <algorithm>
#include <cstring>

#include "q6isp/filters/IC/exposure_schedule.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic_exposure {

namespace {

namespace flags = ae_update;

using RowUnits = sUpdateUnit* [kUpdateUnitKinds];

bool IsFallingRow(sUpdateUnit* const* row) {
  return row[kUnitSetControl]->id == kUnitSetControl &&
         row[kUnitSetControl]->control.risingSync == 0;
}

void Mark(sUpdateUnit* const* row, uint8_t rising, uint8_t repeat, uint32_t strobeType) {
  sUpdateUnit& marker = *row[kUnitSetControl];
  marker.id = kUnitSetControl;
  marker.control = {.risingSync = rising, .repeat = repeat, .strobeType = strobeType};
}

uint32_t StrobeTypeOf(sUpdateUnit* const* row) {
  return row[kUnitSetControl]->id == kUnitSetControl ? row[kUnitSetControl]->control.strobeType : 0;
}

/// The core line's exposure change of one set: a rising set's exposure when the next frame's
/// mode (its marker) is `type` and its projector pulse when this frame's mode is; a frame-start
/// set's exposure when its mode is.
void ModeExposureSet(sUpdateUnit* const* row, uint32_t type, uint32_t exposure) {
  if (!IsFallingRow(row)) {
    if (StrobeTypeOf(row) == type && row[kUnitExposure]->id == kUnitExposure) {
      row[kUnitExposure]->exposure.exposure = exposure;
    }
    if (row[kUnitStrobe]->id == kUnitStrobe && row[kUnitStrobe]->strobe.timed.strobeType == type) {
      row[kUnitStrobe]->strobe.timed.exposure = exposure;
    }
  } else if (row[kUnitFrameSettings]->id == kUnitFrameSettings &&
             row[kUnitFrameSettings]->settings.strobe.strobeType == type) {
    row[kUnitFrameSettings]->settings.exposure = exposure;
  }
}

/// The core line's walk over the cycle: the exposure by mode, every frame-start set's counter.
void CycleRowRenew(sUpdateUnit* const* row, uint32_t type, uint32_t exposure, uint16_t counter) {
  ModeExposureSet(row, type, exposure);
  if (IsFallingRow(row) && row[kUnitFrameSettings]->id == kUnitFrameSettings) {
    row[kUnitFrameSettings]->settings.requestCounter = counter;
  }
}

/// The classic line's walk: every unit of a set whose marker names the mode.
void MarkedRowRenew(sUpdateUnit* const* row, uint32_t type, uint32_t exposure, uint16_t counter) {
  if (StrobeTypeOf(row) != type) return;
  if (!IsFallingRow(row)) {
    if (row[kUnitExposure]->id == kUnitExposure) row[kUnitExposure]->exposure.exposure = exposure;
    if (row[kUnitStrobe]->id == kUnitStrobe) row[kUnitStrobe]->strobe.timed.exposure = exposure;
  } else if (row[kUnitFrameSettings]->id == kUnitFrameSettings) {
    row[kUnitFrameSettings]->settings.exposure = exposure;
    row[kUnitFrameSettings]->settings.requestCounter = counter;
  }
}

}  // namespace

bool ExposureSchedule::IsRepeatingRow(sUpdateUnit* const* row) const {
  return row[kUnitSetControl]->id == kUnitSetControl && row[kUnitSetControl]->control.repeat != 0;
}

bool ExposureSchedule::TakeRepeatingLeads(sUpdateUnit* lead, sUpdateUnit* next) {
  RowUnits head;
  if (Repeat().UpdateQueueSize() <= 2 || Repeat().UpdatePeek(head) == 0 || !IsRepeatingRow(head)) {
    return false;
  }
  lead->id = kUnitEmpty;
  next->id = kUnitEmpty;
  RowUnits row;
  if (IsFallingRow(head)) {
    (void)Repeat().UpdateGet(row);
    std::memcpy(lead, row[kUnitFrameSettings], sizeof(sUpdateUnit));
    Repeat().UpdateReturn(row);
  }
  // The next R row and the F row after it.
  (void)Repeat().UpdateGet(row);
  Repeat().UpdateReturn(row);
  if (Repeat().UpdateGet(row) == 1) {
    std::memcpy(next, row[kUnitFrameSettings], sizeof(sUpdateUnit));
    Repeat().UpdateReturn(row);
  }
  return true;
}

int ExposureSchedule::AEUpdateSplitAndEnqueRepeatingIR(sAEMetaDataIR* result) {
  sAEMetaData& r = result->record.core;
  // A cycle of no entries has nothing to repeat: the running one stays.
  if (r.status == 0 || result->record.frameCount == 0) return 0;
  sUpdateUnit lead{};
  sUpdateUnit next{};
  const bool leads = TakeRepeatingLeads(&lead, &next);
  (void)AERepeatingIRLeadingEntries(
      result, leads && lead.id == kUnitFrameSettings ? &lead : nullptr,
      leads && next.id == kUnitFrameSettings ? &next : nullptr, false);
  const size_t count = std::min<size_t>(result->record.frameCount, kMaxEntries);
  const size_t cycle = std::max<size_t>(count, 2);
  const EITUpdateParams* entries = result->record.records.sets.a;
  const sAEStrobeEntry* strobes = result->record.strobe.entries;
  const sAECaptureBlock& b = CaptureBlockOf(r);
  for (size_t i = 0; i < cycle; ++i) {
    const EITUpdateParams& entry = entries[i % count];
    const EITUpdateParams& following = entries[(i + 1) % count];
    const sAEStrobeEntry& strobe = strobes[i % count];
    const sAEStrobeEntry& nextStrobe = strobes[(i + 1) % count];
    const uint32_t previous = AdjustExposure(entry.exposure, entry.vFrameSize);
    RowUnits rising;
    RowUnits falling;
    if (!Repeat().UpdateFetchFromPool(rising, true)) return 0;
    if (!Repeat().UpdateFetchFromPool(falling, false)) {
      Repeat().UpdateReturn(rising);
      return 0;
    }
    rising[kUnitExposure]->id = kUnitExposure;
    rising[kUnitExposure]->exposure = {
        .exposure = AdjustExposure(following.exposure, following.vFrameSize)};
    rising[kUnitFrameLength]->id = kUnitFrameLength;
    rising[kUnitFrameLength]->frameLength = {.frameLength = following.vFrameSize};
    rising[kUnitStrobe]->id = kUnitStrobe;
    rising[kUnitStrobe]->strobe.mode = sUpdateStrobe::kExposureTimed;
    rising[kUnitStrobe]->strobe.timed = {
        .exposure = previous, .strobeType = strobe.strobeType, .parameter = strobe.strobeParameter};
    Mark(rising, 1, 1, nextStrobe.strobeType);

    falling[kUnitAnalogGain]->id = kUnitAnalogGain;
    falling[kUnitAnalogGain]->gain = {.analogGain = entry.analogGain};
    falling[kUnitFrameSettings]->id = kUnitFrameSettings;
    sUpdateFrameSettings& s = falling[kUnitFrameSettings]->settings;
    s = SettingsOf(r);
    s.frameLength = entry.vFrameSize;
    s.exposure = previous;
    s.analogGain = entry.analogGain;
    s.ispGain = entry.digitalGain;
    s.strobe = {.strobeType = strobe.strobeType,
                .parameterB = strobe.strobeParameterB,
                .parameterA = strobe.strobeParameter,
                .parameterC = strobe.strobeParameterC};
    s.requestCounter = static_cast<uint16_t>(b.requestCounter);
    s.flashOn = 0;
    s.flashFire = 0;
    s.flashFieldC = 0;
    s.lastOfSequence = 0;
    s.flashFollowsAE = 0;
    Mark(falling, 0, 1, strobe.strobeType);
    Repeat().UpdatePut(rising);
    Repeat().UpdatePut(falling);
  }
  return 1;
}

int ExposureSchedule::AERepeatingIRLeadingEntries(sAEMetaDataIR* result, const sUpdateUnit* lead,
                                                  const sUpdateUnit* next, bool cancel) {
  Repeat().UpdateFlush();
  const EITUpdateParams& first = result->record.records.sets.a[0];
  const sAEStrobeEntry& strobe = result->record.strobe.entries[0];
  RowUnits row;
  if (lead != nullptr && Repeat().UpdateFetchFromPool(row, false)) {
    std::memcpy(row[kUnitFrameSettings], lead, sizeof(sUpdateUnit));
    Repeat().UpdatePut(row);
  }
  if (!Repeat().UpdateFetchFromPool(row, true)) return 0;
  Mark(row, 1, 0, strobe.strobeType);
  if (!cancel) {
    row[kUnitExposure]->id = kUnitExposure;
    row[kUnitExposure]->exposure = {.exposure = AdjustExposure(first.exposure, first.vFrameSize)};
    row[kUnitFrameLength]->id = kUnitFrameLength;
    row[kUnitFrameLength]->frameLength = {.frameLength = first.vFrameSize};
  }
  if (next != nullptr) {
    row[kUnitStrobe]->id = kUnitStrobe;
    row[kUnitStrobe]->strobe.mode = sUpdateStrobe::kExposureTimed;
    row[kUnitStrobe]->strobe.timed = {.exposure = next->settings.exposure};
  }
  Repeat().UpdatePut(row);
  const bool pair = host_.LineRulesGet().cycleLeadsInPairs;
  if ((next != nullptr || pair) && Repeat().UpdateFetchFromPool(row, false)) {
    if (next != nullptr) {
      std::memcpy(row[kUnitFrameSettings], next, sizeof(sUpdateUnit));
      auto& strobe = row[kUnitFrameSettings]->settings.strobe;
      // The core line keeps the fourth word; the classic line clears them all.
      strobe = {.strobeType = 0,
                .parameterB = 0,
                .parameterA = 0,
                .parameterC = pair ? strobe.parameterC : 0};
    }
    Repeat().UpdatePut(row);
  }
  return 1;
}

int ExposureSchedule::AEUpdateCancelRepeatingIR(sAEMetaDataIR* result) {
  sUpdateUnit lead{};
  sUpdateUnit next{};
  const bool leads = TakeRepeatingLeads(&lead, &next);
  return AERepeatingIRLeadingEntries(
      result, leads && lead.id == kUnitFrameSettings ? &lead : nullptr,
      leads && next.id == kUnitFrameSettings ? &next : nullptr, true);
}

int ExposureSchedule::AEUpdateRepeatingIRexp(sAEMetaDataIR* result) {
  const sAEMetaData& r = result->record.core;
  const uint32_t exposure = AdjustExposure(r.exposure, r.vFrameSize);
  const uint32_t type = r.strobeType;
  const auto counter = static_cast<uint16_t>(CaptureBlockOf(r).requestCounter);
  const bool ownMode = host_.LineRulesGet().cycleByOwnMode;
  const int rows = Repeat().UpdateQueueSize();
  static constexpr int kMaxReplayed = 3;
  sUpdateUnit* copies[kMaxReplayed][kUpdateUnitKinds];
  int copied = 0;
  bool firstCopyOfHead = false;  // The first copy is of a frame-start set at the head.
  RowUnits head;
  if (rows > 2 && Repeat().UpdatePeek(head) == 1 && IsRepeatingRow(head)) {
    // The next two or three rows play once more as they are, then fresh copies carry the new
    // exposure after the rest of the cycle.
    const bool headFalling = IsFallingRow(head);
    const int replayed = headFalling ? 3 : 2;
    sUpdateUnit* kept[kMaxReplayed][kUpdateUnitKinds];
    for (int k = 0; k < replayed; ++k) {
      (void)Repeat().UpdateGet(kept[k]);
      if (Repeat().UpdateFetchFromPool(copies[copied], false)) {
        for (int kind = 0; kind < kUpdateUnitKinds; ++kind) {
          std::memcpy(copies[copied][kind], kept[k][kind], sizeof(sUpdateUnit));
        }
        if (copied == 0) firstCopyOfHead = headFalling && k == 0;
        ++copied;
      }
      kept[k][kUnitSetControl]->control.repeat = 0;
      if (ownMode) {
        ModeExposureSet(kept[k], type, exposure);
      } else if (!IsFallingRow(kept[k]) && StrobeTypeOf(kept[k]) == type &&
                 kept[k][kUnitExposure]->id == kUnitExposure) {
        kept[k][kUnitExposure]->exposure.exposure = exposure;
      }
    }
    // The played-once rows go first: the rest of the cycle turns once behind them.
    const int rest = rows - replayed;
    for (int k = 0; k < replayed; ++k) Repeat().UpdatePut(kept[k]);
    RowUnits row;
    for (int k = 0; k < rest; ++k) {
      (void)Repeat().UpdateGet(row);
      Repeat().UpdatePut(row);
    }
    // The classic line's copies join the walk below, which renews them.
    if (!ownMode) {
      for (int k = 0; k < copied; ++k) Repeat().UpdatePut(copies[k]);
      copied = 0;
    }
  }
  const int total = Repeat().UpdateQueueSize();
  RowUnits row;
  for (int k = 0; k < total; ++k) {
    (void)Repeat().UpdateGet(row);
    if (IsRepeatingRow(row) && ownMode) {
      CycleRowRenew(row, type, exposure, counter);
    } else if (IsRepeatingRow(row)) {
      MarkedRowRenew(row, type, exposure, counter);
    }
    Repeat().UpdatePut(row);
  }
  // The core line's copies take the new exposure where their modes match; the first frame-start
  // copy takes the result's frame counter, the last keeps the one it had.
  for (int k = 0; k < copied; ++k) {
    ModeExposureSet(copies[k], type, exposure);
    if (k == 0 && firstCopyOfHead && copies[k][kUnitFrameSettings]->id == kUnitFrameSettings) {
      copies[k][kUnitFrameSettings]->settings.requestCounter = counter;
    }
    Repeat().UpdatePut(copies[k]);
  }
  return 1;
}

int ExposureSchedule::AEUpdateRepeatingIRVsize(sAEMetaDataIR* result) {
  sAEMetaData& r = result->record.core;
  const int rows = Repeat().UpdateQueueSize();
  if (r.status == 0 || (rows != 0 && host_.StreamingMode() == 5)) return 0;
  if (rows == 0 || infraredBracket != 0) {
    return AEUpdateSplitAndEnque(&r, &result->record, nullptr, nullptr, nullptr);
  }
  RowUnits row;
  for (int k = 0; k < rows; ++k) {
    (void)Repeat().UpdateGet(row);
    if (IsRepeatingRow(row)) {
      if (!IsFallingRow(row)) {
        row[kUnitFrameLength]->id = kUnitFrameLength;
        row[kUnitFrameLength]->frameLength.frameLength = r.vFrameSize;
      } else if (row[kUnitFrameSettings]->id == kUnitFrameSettings) {
        row[kUnitFrameSettings]->settings.frameLength = r.vFrameSize;
      }
    }
    Repeat().UpdatePut(row);
  }
  return 1;
}

int ExposureSchedule::SplitAEIRLeadingBKT(sAEMetaDataIR*, sUpdateUnit* first,
                                          unsigned int* exposure, sUpdateUnit* next) {
  if (Repeat().UpdateQueueSize() <= 3) return 0;
  RowUnits row;
  (void)Repeat().UpdatePeek(row);
  if (IsFallingRow(row) || row[kUnitSetControl]->id != kUnitSetControl) {
    (void)Repeat().UpdateGet(row);
    if (first != nullptr) std::memcpy(first, row[kUnitFrameSettings], sizeof(sUpdateUnit));
    Repeat().UpdatePut(row);
  }
  (void)Repeat().UpdateGet(row);
  if (exposure != nullptr) *exposure = row[kUnitExposure]->exposure.exposure;
  Repeat().UpdatePut(row);
  (void)Repeat().UpdateGet(row);
  if (next != nullptr) std::memcpy(next, row[kUnitFrameSettings], sizeof(sUpdateUnit));
  Repeat().UpdatePut(row);
  return 1;
}

}  // namespace q6isp::ic_exposure
