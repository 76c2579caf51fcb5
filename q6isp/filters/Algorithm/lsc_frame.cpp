// The lens-shading filter's frame path: the strength for the frame, the profiles regenerated or
// reused, the adaptive stage, and the output record; and the regeneration at a crop change.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Algorithm/CAdaptiveLS2.h"
#include "q6isp/drivers/Algorithm/CLensShadingQ3.h"
#include "q6isp/filters/Algorithm/CLSC2.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"

namespace {

using q6isp::wire::sLensShadingMeta;

// Produces a lens-shading record for a frame or a new crop and posts it to the output pipe. For a
// frame, BufferProcessor extracts the inputs and ProcessLSC chooses a strength, regenerates or
// reuses the two profiles, applies the adaptive stage, derives the configuration and posts.
// GenerateLS4CroppedImage takes a shorter route with the last strength. Both share `snapshot`,
// which carries the smoothed index, strength and colour temperature between frames and is copied
// into the record. The choice of strength must precede the snapshot's update, because it works
// from the former values.
constexpr char kLogSource[] = "q6isp/filters/Algorithm/lsc_frame";
constexpr float kLowGain = 16.0f;
constexpr uint32_t kSnapRange = 5;
constexpr uint8_t kHoldFrames = 3;
constexpr uint32_t kDebugBrightness = 1u << 4;
constexpr float kAdaptiveHeadroom = 1.1f;

// Null for a missing buffer or one whose first plane cannot hold a whole record, so a non-null
// result can be accessed in full.
sLensShadingMeta* RecordOf(CBuffer* buffer) {
  if (buffer == nullptr) return nullptr;
  const std::span<std::byte> bytes = buffer->DataGet(0);
  return bytes.size() >= sizeof(sLensShadingMeta)
             ? reinterpret_cast<sLensShadingMeta*>(bytes.data())
             : nullptr;
}

/// The lux table's weight at `lux`: piecewise linear, flat beyond its ends.
float LuxWeight(const sLSCLuxModulationTable& t, float lux) {
  const size_t n = t.count;
  // The end cases come first, so the loop has a left neighbour for its segment. The table must not
  // be empty, since n - 1 would wrap; ChooseStrength tests for that.
  if (n == 1 || lux <= t.lux[0]) return t.weight[0];
  if (lux >= t.lux[n - 1]) return t.weight[n - 1];
  for (size_t i = 1; i < n; ++i) {
    if (lux > t.lux[i]) continue;
    const float span = t.lux[i] - t.lux[i - 1];
    // With points 100 at weight 1.0 and 200 at weight 0.5, a lux of 150 gives a fraction of 0.5
    // and a weight of 0.75.
    const float f = base::DivideOrZero(lux - t.lux[i - 1], span);
    return t.weight[i - 1] + (t.weight[i] - t.weight[i - 1]) * f;
  }
  return t.weight[n - 1];
}

}  // namespace

// The outcome of ChooseStrength. ProcessLSC writes all three values to the snapshot, where the
// index becomes the starting point of the next frame's smoothing.
struct CLSC::Strength {
  uint32_t strength;
  bool adaptive;
  uint32_t index;
};

// Gathers the frame's shading inputs from the metadata. The bytes must span a whole sMetaData,
// which BufferProcessor checks before the call.
sLsConfigMeta CLSC::InputsFromMetaData(const std::byte* bytes) {
  const auto& meta = *reinterpret_cast<const q6isp::sMetaData*>(bytes);
  const auto& f = meta.toneShading;
  sLsConfigMeta in{};
  in.gain1 = f.exposureGainA;
  in.gain3 = f.exposureGainC;
  in.gain2 = f.exposureGainB;
  in.lux = f.sceneLux;
  in.brightness = f.brightness;
  in.alsUpdateAllowed = f.alsUpdateAllowed;
  in.carried = f.shadingCarried;
  in.strengthHold = f.bracketFlag;
  in.window[0] = static_cast<uint32_t>(f.frameWindow.x.get());
  in.window[1] = static_cast<uint32_t>(f.frameWindow.y.get());
  in.window[2] = f.frameWindow.width;
  in.window[3] = f.frameWindow.height;
  return in;
}

void CLSC::BufferProcessor(size_t input, std::span<CBuffer*> buffers, std::span<std::byte> extra) {
  // ProcessLSC dereferences the calibration and reads the crop without testing them, so both must
  // be present here.
  if (input == 0 && enable && cropSet && configuration.has_value() && !buffers.empty() &&
      buffers[0] != nullptr && buffers[0]->DataGet(0).size() >= sizeof(q6isp::sMetaData)) {
    const sLsConfigMeta inputs = InputsFromMetaData(buffers[0]->DataGet(0).data());
    const sLensShadingMeta* previous = buffers.size() > 1 ? RecordOf(buffers[1]) : nullptr;
    ProcessLSC(inputs, previous, nullptr, false, redRatios.data(), blueRatios.data());
  }
  // Runs whether or not a record was made, and last, so the pointers into the buffers are used
  // before the base class handles them.
  CAFilterBase::BufferProcessor(input, buffers, extra);
}

// Takes a pool buffer without waiting; null when there is no pool, none is free or the plane is
// too small. The caller owns the returned reference, and PostRecord gives it up.
CBuffer* CLSC::TakeOutputBuffer() {
  CBufferPool* pool = BufferPoolGet(0);
  CBuffer* buffer = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
  if (buffer != nullptr && RecordOf(buffer) == nullptr) {
    buffer->Release();
    buffer = nullptr;
  }
  return buffer;
}

void CLSC::PostRecord(CBuffer* buffer) {
  CPipe* pipe = OutputGet(0);
  if (buffer != nullptr) {
    // Size and write-back precede the post, because the receiver may read the record as soon as
    // the message is out.
    buffer->PayloadSet(buffer->PlaneGet(0).size);
    buffer->WriteBack();
  }
  CBuffer* const references[1] = {buffer};
  if (pipe != nullptr &&
      pipe->Post(vrnMsg::Buffers(NextMessageSequence(), references), os::kNoWait) != 0) {
    VRN_ERROR("%s: output is full, shading record lost\n", NameGet());
  }
  // Releases the filter's own reference after the post, also when the pipe was full.
  if (buffer != nullptr) buffer->Release();
}

CLSC::Strength CLSC::ChooseStrength(const sLsConfigMeta& in, const void* context, bool raw) {
  const uint32_t target = std::min(in.brightness, kBrightnessIndexLimit);
  // Counted before the early returns, so a hold also runs down under manual strength. A flagged
  // frame sets 3 and the next ones count 2, 1, 0: the strength is held for that frame and two
  // more.
  holdCounter = in.strengthHold == 1 ? kHoldFrames : (holdCounter > 0 ? holdCounter - 1 : 0);
  // Dividing by 2^24 removes eight fractional bits for each of the three factors: 4096, 256 and
  // 256 give 16.0, exactly kLowGain.
  const float gain = static_cast<float>(in.gain1) * static_cast<float>(in.gain2) *
                     static_cast<float>(in.gain3) / 16777216.0f;
  const bool active = snapshot.split == 0 && (modulationEnable || snapshot.modulationEnable != 0);
  const bool hold = modulationSuspend || holdCounter != 0 || snapshot.modulationSuspend != 0;
  // Manual strength outranks everything else. These two exits hand back the old index, so
  // smoothing later resumes from where it stopped.
  if (manualActive) return {manualStrength, false, snapshot.brightnessIndex};
  if (!active) return {kFullStrength, false, snapshot.brightnessIndex};
  Strength result{.strength = snapshot.strength,
                  .adaptive = snapshot.adaptiveActive != 0,
                  .index = snapshot.brightnessIndex};
  uint32_t previous = snapshot.brightnessIndex;
  // A zero first word in the context drops the smoothing history: the index starts at the target.
  if (context != nullptr) {
    uint32_t first = 0;
    std::memcpy(&first, context, sizeof(first));
    if (first == 0) previous = target;
  }
  result.index = previous;
  // A raw or held frame keeps the former strength; the lux smoothing below stands still too.
  if (raw || hold) return result;
  const uint32_t t = gain < kLowGain ? kBrightnessIndexLimit : target;
  const uint32_t a = modulationTable != nullptr ? modulationTable->weight : 0;
  // Weighted average in 1/256 steps, with 128 added to round. Previous 100, target 200 and weight
  // 64 give 32128 >> 8 = 125. Without a table the weight is 0 and the index stays put.
  uint32_t i = (previous * (256 - a) + a * t + 128) >> 8;
  // Rounding could stall the average short of its target: from 199 towards 200 with weight 64 it
  // yields 199 again. A distance below 5 therefore jumps to the target.
  if (std::max(i, t) - std::min(i, t) < kSnapRange) i = t;
  // Without a table the strength stays full.
  uint32_t s = ComputeModulationWeight(i);
  if (luxModulationTable != nullptr && luxModulationTable->count != 0) {
    // The new weight counts 60 percent and the former lux strength 40: weight 0.5 after 256 gives
    // 76.8 + 102.4 = 179.2 before rounding. The result only ever lowers the strength.
    const float w = LuxWeight(*luxModulationTable, static_cast<float>(in.lux));
    // A weight below zero limits the strength to nothing rather than wrapping.
    const auto lux = base::SaturateCast<uint32_t>(
        w * 256.0f * 0.6f + static_cast<float>(snapshot.luxStrength) * 0.4f + 0.5f);
    snapshot.luxStrength = lux;
    s = std::min(s, lux);
  }
  if ((debugFlags & kDebugBrightness) != 0) {
    const auto fixed = base::SaturateCast<unsigned>(
        base::DivideOrZero(static_cast<float>(in.brightness) / 16.0f, gain) * 256.0f);
    const auto gain88 = base::SaturateCast<unsigned>(gain * 256.0f);
    CLogger::Log("brightness: %8d - %8d(%08x) tg %8d(%08x) p = %8d  c = %8d  i = %8d  m = %8d\n",
                 static_cast<int>(in.brightness), fixed, fixed, gain88, gain88,
                 static_cast<int>(previous), static_cast<int>(target), static_cast<int>(i),
                 static_cast<int>(s));
  }
  result.strength = s;
  result.index = i;
  return result;
}

// Makes both profiles from the stored calibration, which must be present. The base profile has
// fixed strength 256 and no normalisation; the adjusted one takes the chosen strength and the
// mode. Both get the same headroom factor when the adaptive stage is active.
void CLSC::GenerateProfiles(sLensShadingMeta& record, uint32_t strength, bool adaptive) {
  const q6isp::LscCalibration& config = *configuration;
  profileEngine->GenerateLSParamFESCroppedImage(config, crop, normalise);
  const float scale = adaptive ? kAdaptiveHeadroom : 1.0f;
  profileEngine->GenerateLSProfile(config, crop, false, scale, 256, false, &record.baseProfile);
  profileEngine->GenerateLSProfile(config, crop, normalise, scale, static_cast<uint16_t>(strength),
                                   true, &record.adjustedProfile);
}

// Fills the record without recomputing: the profiles come from the engine, the normalisation map
// from the previous record. `previous` must not be null, which ProcessLSC ensures by regenerating
// in that case.
void CLSC::ReuseProfiles(sLensShadingMeta& record, const sLensShadingMeta* previous) {
  profileEngine->GetBaseProfile(&record.baseProfile);
  profileEngine->GetAdjustedProfile(&record.adjustedProfile);
  record.normType = previous->normType;
  // The product is widened before multiplying and capped, so the grid dimensions cannot carry the
  // copy past the map.
  const size_t cells =
      std::min<size_t>(size_t{record.adjustedProfile.gridRows} * record.adjustedProfile.gridCols,
                       q6isp::wire::kLSCMaxCells);
  std::memcpy(record.normMap, previous->normMap, cells * sizeof(record.normMap[0]));
}

void CLSC::ApplyAdaptive(sLensShadingMeta& record, bool raw, const float* red, const float* blue,
                         bool clampBelow) {
  // A raw frame follows the method recorded in the snapshot, a live one the engine's current
  // method.
  const bool profiles =
      (raw ? snapshot.als2.method.get() : adaptiveEngine->MethodGet()) == kALSMethodProfiles;
  if (!profiles) {
    adaptiveEngine->UpdateALS(snapshot.cct, &record.adjustedProfile);
    return;
  }
  // A raw frame replays the recorded profile number and needs no colour point or ratio maps. The
  // live path passes -1 for the number and supplies those instead.
  if (raw) {
    const auto current = static_cast<int16_t>(snapshot.als2.profileHistory[0].get());
    adaptiveEngine->ApplyALS2(0, 0, current, &record.adjustedProfile, nullptr, nullptr, nullptr,
                              nullptr, true, clampBelow);
    adaptiveEngine->ApplyALS2BaseProfile(current, &record.baseProfile, true, false,
                                         crop.halfColumns != 0);
    return;
  }
  adaptiveEngine->ApplyALS2(record.colourPointX, record.colourPointY, -1, &record.adjustedProfile,
                            red, blue, redMask.data(), blueMask.data(), false, clampBelow);
  adaptiveEngine->ApplyALS2BaseProfile(-1, &record.baseProfile, false, false,
                                       crop.halfColumns != 0);
}

void CLSC::ProcessLSC(const sLsConfigMeta& in, const sLensShadingMeta* previous,
                      const void* context, bool raw, const float* red, const float* blue) {
  CBuffer* buffer = TakeOutputBuffer();
  // Without a buffer an empty message still goes out. Returning here leaves snapshot, hold counter
  // and pending flags untouched for the next frame.
  if (buffer == nullptr) {
    PostRecord(nullptr);
    return;
  }
  sLensShadingMeta& record = *RecordOf(buffer);
  // Must precede ChooseStrength, which switches modulation off while the snapshot's split is set.
  if (splitPending) snapshot.split = split ? 1 : 0;
  if (normSelectPending) snapshot.normSelect = normSelect;
  const Strength chosen = ChooseStrength(in, context, raw);
  uint32_t cct = snapshot.cct;
  // A raw frame keeps the recorded temperature and counts it as changed, so that it is applied
  // again; a live frame asks the engine for a new one.
  bool cctChanged = chosen.adaptive && raw;
  if (chosen.adaptive && !raw) cctChanged = adaptiveEngine->UpdateT(&in, &cct) == 1;
  const bool binningChanged = previous != nullptr && (previous->baseProfile.hShift != crop.hShift ||
                                                      previous->baseProfile.vShift != crop.vShift);
  // Without a returned record there is no map to copy, so the profiles are made afresh.
  const bool regenerate = chosen.strength != snapshot.strength || binningChanged || force || raw ||
                          splitPending || normSelectPending || previous == nullptr;
  if (regenerate) {
    // Each of these flags forces this branch by itself, so clearing them here loses no request.
    force = splitPending = normSelectPending = false;
    // Kept with the profiles: a later record that reuses them reports the window of this frame,
    // not its own.
    std::memcpy(frameWindow, in.window, sizeof(frameWindow));
    GenerateProfiles(record, chosen.strength, chosen.adaptive);
    eLSCNormalizationType type{};
    CLensShading::NormalizeAdjustedProfile(&record.adjustedProfile, snapshot.split != 0,
                                           static_cast<eLSNormSelect>(snapshot.normSelect.get()),
                                           normalise, record.normMap, &type);
    record.normType = type;
  } else {
    ReuseProfiles(record, previous);
  }
  // Updated only now, since the strength choice and the regeneration test compare against the
  // former values.
  snapshot.adaptiveActive = chosen.adaptive ? 1u : 0u;
  snapshot.cct = cct;
  snapshot.brightnessIndex = chosen.index;
  snapshot.strength = chosen.strength;
  snapshot.modulationEnable = modulationEnable ? 1u : 0u;
  snapshot.modulationMode = modulationMode;
  snapshot.modulationSuspend = modulationSuspend ? 1u : 0u;
  if (!raw) adaptiveEngine->getALS2state(&snapshot.als2);
  // Copied before the adaptive stage, so the record holds the state from which that stage started.
  record.state = snapshot;
  // Stored before ApplyAdaptive receives the record's profiles, so that ReuseProfiles later starts
  // from them without this frame's correction.
  profileEngine->SetBaseProfile(&record.baseProfile);
  profileEngine->SetAdjustedProfile(&record.adjustedProfile);
  KTraceMarker(KTRACE_EVENT_B_ALS);
  // The profile method runs for each record, the other only after a temperature change.
  if (cctChanged || adaptiveEngine->MethodGet() == kALSMethodProfiles) {
    ApplyAdaptive(record, raw, red, blue, normalise);
  }
  KTraceMarker(KTRACE_EVENT_E_ALS);
  // Follows the adaptive stage, so the configuration reflects the corrected profiles.
  profileEngine->GetLSConfigsFromProfiles(&record);
  record.counter = ++outputCounter;
  record.changed = binningChanged ? 1 : 0;
  for (size_t i = 0; i < 4; ++i) record.window[i] = frameWindow[i];
  PostRecord(buffer);
}

// Builds a record at once from a new crop, with no earlier record or metadata. GenerateProfiles
// reads the member `crop`, so the argument must equal it, and the calibration must be present.
// Without a buffer it returns and posts nothing, unlike ProcessLSC.
void CLSC::GenerateLS4CroppedImage(const sLSParamsCropped& cropped) {
  const bool adaptive = adaptiveEngine->IsEnabled();
  CBuffer* buffer = TakeOutputBuffer();
  if (buffer == nullptr) return;
  sLensShadingMeta& record = *RecordOf(buffer);
  KTraceMarker(KTRACE_EVENT_B_LSProfile);
  GenerateProfiles(record, snapshot.strength, adaptive);
  adaptiveEngine->SetParamsCroppedImage(&cropped, &record.adjustedProfile);
  // Hands the engine the snapshot's temperature, so the new crop continues from the last known
  // one.
  adaptiveEngine->SetALSManualCCT(adaptive ? 1 : 0, snapshot.cct);
  eLSCNormalizationType type{};
  CLensShading::NormalizeAdjustedProfile(&record.adjustedProfile, split, normSelect, normalise,
                                         record.normMap, &type);
  record.normType = type;
  profileEngine->SetBaseProfile(&record.baseProfile);
  profileEngine->SetAdjustedProfile(&record.adjustedProfile);
  if (adaptiveEngine->MethodGet() == kALSMethodProfiles) {
    adaptiveEngine->ApplyALS2(record.colourPointX, record.colourPointY, -1, &record.adjustedProfile,
                              redRatios.data(), blueRatios.data(), redMask.data(), blueMask.data(),
                              false, false);
    adaptiveEngine->ApplyALS2BaseProfile(-1, &record.baseProfile, false, false,
                                         cropped.halfColumns != 0);
  } else {
    adaptiveEngine->UpdateALS(snapshot.cct, &record.adjustedProfile);
  }
  profileEngine->GetLSConfigsFromProfiles(&record);
  KTraceMarker(KTRACE_EVENT_E_LSProfile);
  // The next frame's ChooseStrength reads this to decide whether the adaptive stage stays active.
  snapshot.adaptiveActive = adaptive ? 1u : 0u;
  snapshot.split = split ? 1 : 0;
  snapshot.normSelect = normSelect;
  record.state = snapshot;
  // Shares the counter with ProcessLSC, so records from both paths form one sequence.
  record.counter = ++outputCounter;
  record.changed = 1;
  // The window comes from the crop itself; frameWindow still belongs to the last regenerated
  // frame.
  for (size_t i = 0; i < 4; ++i) record.window[i] = cropped.fesCrop[i];
  PostRecord(buffer);
}
