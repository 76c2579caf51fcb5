// Slow-sync flash: an ambient exposure long enough for the background together with a flash
// duration for the subject, from the flash-off and pre-flash lux of every tile, held steady
// between captures; and the flash-off face brightness when faces appeared only under the
// pre-flash.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/fd_records.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ae_bracket_sequence.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ae_flash_metering.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"

namespace {

// Works out exposure, flash time and gain from the ambient and flash light of the scene, in
// clock-rate ticks and linear gain. GetSlowSyncParameters drives one AESlowSync through a fixed
// order: SceneValues fills the lux maps and the four weighted means, Hold compares them with the
// previous evaluation and may pull the means back, and only then are the means read. The result
// goes to the short-flash or the long-exposure branch, or is refused with a decision code and
// falls back to ambient exposure alone. AEFlashMeteringState carries maps, means and results to
// the next call, so each evaluation depends on the one before. FlashOffFaceAverage stands apart
// and reads face rectangles and tiles without touching that state.
constexpr char kLogSource[] = "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8";
constexpr uint64_t kMemoryLifetime = 72'000'000;  ///< Time-code units.
constexpr float kTiny = 1e-6f;
constexpr float kMaxGain = 16.0f;
constexpr float kMaxReturnedGain = 96.0f;
// Largest relative change of the ambient map, and separately of the flash map, at which the scene
// still counts as unchanged.
constexpr float kHoldLimit = 0.15f;
constexpr uint32_t kMaxFaces = 10;
// Face rectangles and tiles are compared on a common 4096 x 4096 grid, whatever the crop size.
constexpr int64_t kNormalised = 4'096;

/// Decision codes.
constexpr uint32_t kNoWeight = 50'001;
constexpr uint32_t kNotWorthIt = 100'001;
constexpr uint32_t kFlashTooLong = 200'001;
constexpr uint32_t kShortGap = 300'001;
constexpr uint32_t kFlashTooShort = 500'001;
constexpr uint32_t kLongGap = 700'001;

// Linear between the two knees and flat outside them, so x1 must be greater than x0. Ramp(4.5, 3,
// 1.3, 6, 1.0) gives 1.15.
float Ramp(float x, float x0, float high, float x1, float low) {
  if (x <= x0) return high;
  if (x >= x1) return low;
  return high + (low - high) * (x - x0) / (x1 - x0);
}

// Limits a value to a band around the stored one: stored 200 with m 0.1 allows 180 to 220. A
// stored 0 has a band of zero width, so the value stays 0 for as long as the hold lasts.
float Within(float value, float stored, float m) {
  return std::clamp(value, stored * (1.0f - m), stored * (1.0f + m));
}

/// A tile's ambient to flash ratio, r = a / (s x d), from its ambient lux and its flash lux
/// (d where d > 0, else 0); 10000 without flash light.
float AmbientToFlash(float ambient, float flash, float s) {
  return flash > 0 ? ambient / (s * flash) : 10000.0f;
}

}  // namespace

/// One evaluation of slow sync.
class AESlowSync {
 public:
  explicit AESlowSync(CAEAFE& engine) : ae_(engine), state_(engine.flashMetering) {}

  /// The EIT (x a lux) or the gain (x a lux-time) that gives brightness `y`.
  float Inverse(float y, float x) const {
    // The binning gain is 8.8 fixed point, so 256 counts as 1.0.
    const float bg = static_cast<float>(ae_.preflashRecord.binningGain) / 256.0f;
    const float scaled =
        LuxShiftScale(ae_.luxCalcShift) * y * static_cast<float>(ae_.luxCalcMultiplier);
    // The floor on x keeps a black scene from dividing by zero; the answer is then very large and
    // the callers' limits take over.
    return bg * static_cast<float>(ae_.clockRate) * scaled / (std::max(x, kTiny) * 100000.0f);
  }
  /// The brightness that a lux-time `x` gives at `gain`.
  float Brightness(float x, float gain) const {
    // Inverse is proportional to y and to 1 / x, so its value at (1, 1) is the one constant needed
    // to turn it round: Brightness(x, Inverse(y, x)) gives y again.
    const float y1 = Inverse(1.0f, 1.0f);
    return y1 > 0 ? x * gain / y1 : 0.0f;
  }

  // Fills the per-tile lux maps and the means a_, f_ (centre weights) and aw_, fw_ (gain map).
  // With faces, the means are then drawn towards the face's own lux. Must run before Hold, which
  // compares the maps written here.
  void SceneValues(bool faces, float fa, float fp, float faceWeight);
  /// Holds the scene values when the scene has not changed; answers whether it holds and with m.
  bool Hold(bool faces, float& m);
  float AmbientIntegration(float target, float longest);

  CAEAFE& ae_;
  AEFlashMeteringState& state_;
  // Ambient and flash lux under the centre weights (a_, f_) and under the gain map (aw_, fw_).
  // Hold may change all four, so read them after it.
  float a_ = 0, f_ = 0, aw_ = 0, fw_ = 0;
  float m1_ = 0;
  // Sum of the centre weights over the grid; near zero means that a_ and f_ carry no information,
  // and the caller then refuses slow sync.
  float weightSum_ = 0;
};

void AESlowSync::SceneValues(bool faces, float fa, float fp, float faceWeight) {
  // The flash-off tiles dilated by a 3 x 3 maximum, vertically and then across.
  const uint32_t rows = std::min<uint32_t>(ae_.numTilesY, kFlashRows);
  const uint32_t columns = std::min<uint32_t>(ae_.numTilesX, kFlashColumns);
  uint32_t vertical[kFlashRows][kFlashColumns];
  uint32_t dilated[kFlashRows][kFlashColumns];
  // The copy fills the first and last row, which the loop skips because they lack a neighbour on
  // one side. The second copy does the same for the outer columns.
  std::memcpy(vertical, state_.flashOffTiles, sizeof(vertical));
  for (uint32_t r = 1; r + 1 < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      // Reads the untouched source and writes to a copy; working in place would let one bright
      // tile spread down the whole column.
      vertical[r][c] = std::max({state_.flashOffTiles[r - 1][c], state_.flashOffTiles[r][c],
                                 state_.flashOffTiles[r + 1][c]});
    }
  }
  std::memcpy(dilated, vertical, sizeof(dilated));
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 1; c + 1 < columns; ++c) {
      dilated[r][c] = std::max({vertical[r][c - 1], vertical[r][c], vertical[r][c + 1]});
    }
  }
  const uint32_t platform = AEPlatformId();
  const auto& map = state_.gainMaps[platform == 160 || platform == 161 ? 1 : 0];

  AEFlashMetering metering(ae_);
  float w = 0, wa = 0, wf = 0, g = 0, ga = 0, gf = 0;
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      const float centre = r < 16 && c < 16 ? ae_.centerWeightFDAE[r][c] : 0.0f;
      const float gain = r < kGainMapSize && c < kGainMapSize ? map[r][c] : 0.0f;
      const float a = std::min(metering.OffLux(dilated[r][c]), 65535.0f);
      const float p = std::min(metering.PreLux(ae_.tileBrightness[r][c]), 65535.0f);
      // The ambient side is dilated and the pre-flash side is not, so a bright spot that moved by
      // one tile between the two captures does not pass for flash light. The difference can be
      // negative and is cut to 0 wherever it is used.
      const float d = p - a;
      state_.ambientLuxMap[r][c] = a;
      state_.flashLuxMap[r][c] = std::max(d, 0.0f);
      w += centre;
      wa += centre * a;
      wf += centre * std::max(d, 0.0f);
      g += gain;
      ga += gain * a;
      gf += gain * std::max(d, 0.0f);
    }
  }
  weightSum_ = w;
  a_ = wa / std::max(w, kTiny);
  f_ = wf / std::max(w, kTiny);
  aw_ = ga / std::max(g, kTiny);
  fw_ = gf / std::max(g, kTiny);
  if (faces) {
    // A face weight of 0.2 or more replaces the scene means by the face values entirely; 0.1 mixes
    // them half and half.
    const float blend = std::min(5.0f * faceWeight, 1.0f);
    const float c = std::max(fp - fa, 0.0f);
    a_ = blend * fa + (1 - blend) * a_;
    aw_ = blend * fa + (1 - blend) * aw_;
    f_ = blend * c + (1 - blend) * f_;
    fw_ = blend * c + (1 - blend) * fw_;
    // Keeps the gain-map mean within a factor of two of the face's ambient lux. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp requires.
    aw_ = std::clamp(aw_, fa / 2, std::max(2 * fa, fa / 2));
    if (c > 0) fw_ = std::clamp(fw_, c / 2, 2 * c);
  }
}

// Both maps must have changed by no more than kHoldLimit, the memory must be recent, and a face
// must not have newly appeared; a face that has gone does not end the hold. The maps and means are
// stored whether it holds or not, so each call becomes the reference for the next.
bool AESlowSync::Hold(bool faces, float& m) {
  const uint64_t now = IspTimeCodeGet();
  const uint32_t rows = std::min<uint32_t>(ae_.numTilesY, kFlashRows);
  const uint32_t columns = std::min<uint32_t>(ae_.numTilesX, kFlashColumns);
  const bool expired = now - state_.lastTime > kMemoryLifetime;
  bool hold = false;
  if (!expired && state_.reset == 0 && !(faces && state_.hadFace == 0)) {
    const auto change = [rows, columns](const float(&now)[kFlashRows][kFlashColumns],
                                        const float(&before)[kFlashRows][kFlashColumns]) {
      float total = 0;
      float previous = 0;
      for (uint32_t r0 = 0; r0 < rows; r0 += 4) {
        for (uint32_t c0 = 0; c0 < columns; c0 += 4) {
          float block = 0;
          for (uint32_t r = r0; r < std::min(r0 + 4, rows); ++r) {
            for (uint32_t c = c0; c < std::min(c0 + 4, columns); ++c) {
              // Signed differences are summed within a 4 x 4 block before the absolute value is
              // taken, so movement and noise inside a block cancel and only a change of its
              // overall light counts.
              block += now[r][c] - before[r][c];
              previous += before[r][c];
            }
          }
          total += std::fabs(block);
        }
      }
      const float tiles = static_cast<float>(std::max<uint32_t>(rows * columns, 1));
      // Mean block change relative to the previous mean lux. A change of 2 lux per tile on a mean
      // of 20 gives 0.1; the floor of 1 lux keeps dark scenes from turning noise into a large
      // ratio.
      return total / tiles / std::max(previous / tiles, 1.0f);
    };
    m1_ = change(state_.ambientLuxMap, state_.prevAmbientLux);
    const float m2 = change(state_.flashLuxMap, state_.prevFlashLux);
    if (m1_ <= kHoldLimit && m2 <= kHoldLimit) {
      hold = true;
      // The two changes are combined as a root of squares, 0.12 and 0.09 giving 0.15, with at
      // least 0.1 of play left for the results.
      m = std::max(std::sqrt(m1_ * m1_ + m2 * m2), 0.1f);
      // The ambient means may move only by the ambient change m1_, without the 0.1 floor, so an
      // identical ambient map leaves them exactly as stored.
      a_ = Within(a_, state_.scene[0], m1_);
      aw_ = Within(aw_, state_.scene[2], m1_);
      f_ = Within(f_, state_.scene[1], m);
      fw_ = Within(fw_, state_.scene[3], m);
    }
  }
  std::memcpy(state_.prevAmbientLux, state_.ambientLuxMap, sizeof(state_.prevAmbientLux));
  std::memcpy(state_.prevFlashLux, state_.flashLuxMap, sizeof(state_.prevFlashLux));
  // These are the means after holding, while the maps above are the raw ones, so a slow drift
  // moves the means in bounded steps.
  state_.scene[0] = a_;
  state_.scene[1] = f_;
  state_.scene[2] = aw_;
  state_.scene[3] = fw_;
  state_.lastTime = now;
  state_.reset = 0;
  state_.hadFace = faces;
  return hold;
}

// Takes the exposure that the engine itself would choose for this target under ambient light,
// worked out on a local copy of the current update. Only the time is used; whatever gain the
// engine adds is dropped here.
float AESlowSync::AmbientIntegration(float target, float longest) {
  q6isp::EITUpdateParams record = ae_.currentUpdate;
  ae_.SetParamsToMeetTargetEIT(base::SaturateCast<uint64_t>(Inverse(target, a_)), 0, &record, true,
                               true, 0, 0, 0.0f, -1);
  return std::min(static_cast<float>(record.exposure), longest);
}

void CAEAFE::GetSlowSyncParameters(float flashScale, int32_t target, int32_t secondTarget,
                                   bool hasFaces, float faceAmbientLux, float facePreflashLux,
                                   float faceWeight, float minimumGap, float maxFlashDuration,
                                   float nominalFlashDuration, float maxIntegration,
                                   float* flashTime, float* integration, int32_t* gain,
                                   bool* decision, float* centreWeightedPrediction,
                                   float* targetOut, float* predictedBrightnessOut,
                                   float* flashGainFactor) {
  AESlowSync slow(*this);
  AEFlashMeteringState& state = flashMetering;
  const float s = flashScale;
  // Ticks per millisecond. It is also the shortest flash that is returned when slow sync is
  // chosen.
  const float ms = static_cast<float>(clockRate) / 1000.0f;
  const float gap = minimumGap;
  state.diagnostics[0] = 0;
  state.diagnostics[1] = -1.0f;
  state.diagnostics[2] = 0;

  slow.SceneValues(hasFaces, faceAmbientLux, facePreflashLux, faceWeight);
  float m = 0.1f;
  const bool hold = slow.Hold(hasFaces, m);
  const float a = slow.a_, f = slow.f_, aw = slow.aw_, fw = slow.fw_;
  const float c = std::max(facePreflashLux - faceAmbientLux, 0.0f);

  // Boost and targets.
  float b = hasFaces ? Ramp(aw + fw, 3, 1.3f, 6, 1.0f) : Ramp(aw + fw, 5, 1.3f, 15, 1.0f);
  float h = 1.0f;
  // A face that gets almost no flash light has its targets lowered to 0.7, and so does one lit by
  // 20 lux or more; between 1 and 10 lux nothing is lowered, and 15 lux gives 0.85.
  if (hasFaces) h = c < 1.0f ? 0.7f : Ramp(c, 10, 1.0f, 20, 0.7f);
  const float cap = fdaeTuning[5];
  // A target of 60 with boost 1.3 and factor 0.7 becomes floor(54.6) = 54, unless the tuned cap is
  // lower.
  const float t1 = std::min(std::floor(b * h * static_cast<float>(target)), cap);
  const float t2 = std::min(std::floor(b * h * static_cast<float>(secondTarget)), cap);

  const float ia = slow.AmbientIntegration(t1, maxIntegration);
  bool yes = true;
  uint32_t code = 0;
  float flash = 0;
  float exposure = ia;
  float g = 1.0f;
  float k = 0;
  float u = 0;
  if (slow.weightSum_ <= kTiny) {
    yes = false;
    code = kNoWeight;
  } else {
    // The gain that ambient light alone would need in the shortest exposure able to hold the
    // nominal flash and its gap. Below 1, the background is already too bright for that exposure.
    const float q = slow.Inverse(t2, (gap + nominalFlashDuration) * a);
    // u / v is the flash to exposure ratio at which a single gain brings a, f to t1 and aw, fw to
    // t2 together. With a 10, aw 8, f 5, fw 20, equal targets of 50 and s 1, u is 100 and v is
    // 750, so the ratio is 0.133 and both sums come to 10.67.
    u = a * t2 - aw * t1;
    const float v = (fw * t1 - f * t2) * s;
    // Rises with the logarithm of the ambient lux: 0 up to 256, 0.5 at 512 and 1 from 1024, where
    // slow sync is refused.
    const float z = a <= 256 ? 0.0f : (a >= 1024 ? 1.0f : std::log(a / 256) / std::log(4.0f));
    float y = 0;
    if (a < 15 && !hasFaces && f > 10) {
      // Without faces, this nears 1 when the flash raises the centre-weighted mean nearly as much
      // as the gain-map mean. With f 30 and fw 90 it is (30 / 2 - 10) / 10 = 0.5. Between 10 and
      // 15 lux of ambient light it fades to 0.
      y = std::clamp((f / std::max(fw / f - 1, 1.0f) - 10) / 10, 0.0f, 1.0f);
      if (a > 10) y *= (15 - a) / 5;
    }
    // With v positive, v <= u means that the flash would have to last at least as long as the
    // exposure. Past this test, u is either not positive or smaller than v, so the ratio below
    // stays under 1.
    if (q < 1 || z == 1 || y == 1 || v <= u || v < 0) {
      yes = false;
      code = kNotWorthIt;
    } else {
      const float r = u > 0 && v > 0 ? u / v : nominalFlashDuration / std::max(ia, kTiny);
      // y and z each pull the ratio towards 1: r 0.2 with z 0.5 and y 0 gives 0.6.
      k = y + (z + r * (1 - z)) * (1 - y);
    }
  }

  if (yes && (u < 0 || k <= nominalFlashDuration / std::max(ia, kTiny))) {
    // A short flash on top of the ambient exposure.
    float flashFactor = 1.0f;
    float targetFactor = 1.0f;
    if (aw < 1) {
      flashFactor = 4.0f;
      targetFactor = 1.1f;
    } else if (aw < 3) {
      // The pieces meet at their ends: the flash factor falls from 4 at 1 lux to 1.5 at 3 and 1 at
      // 5, and the target factor from 1.1 to 1.02 to 1.
      flashFactor = 4.0f - 1.25f * (aw - 1);
      targetFactor = 1.1f - 0.04f * (aw - 1);
    } else if (aw < 5) {
      flashFactor = 1.5f - 0.25f * (aw - 3);
      targetFactor = 1.02f - 0.01f * (aw - 3);
    }
    flash = flashFactor * Ramp(fw, 30, 1.0f, 60, 0.25f) * nominalFlashDuration;
    exposure = ia;
    const float wanted = t2 * targetFactor;
    const float g2 = slow.Inverse(wanted, aw * exposure + fw * s * flash);
    const float g1 = slow.Inverse(t1, a * exposure + f * s * flash);
    // The centre-weighted demand counts for a quarter and may raise the gain by at most 20 percent
    // over the gain-map demand: g2 2 and g1 6 average to 3 but give 2.4.
    g = std::min(0.75f * g2 + 0.25f * g1, 1.2f * g2);
    // What the target asks for at unity gain, as lux x time.
    const float needed = g * (aw * exposure + fw * s * flash);
    if (g <= kMaxGain) {
      if (g < 1) {
        // A gain below 1 cannot be applied, so both times shrink in the same proportion, which
        // keeps the mix of flash and ambient light.
        flash *= g;
        exposure *= g;
      }
      g = std::max(g, 1.0f);
      if (flash < ms) {
        flash = ms;
        // The light added by lengthening the flash to 1 ms is taken out of the ambient part, not
        // below zero.
        exposure = std::max((needed / g - fw * s * flash) / std::max(aw, kTiny), 0.0f);
      }
    } else {
      g = kMaxGain;
      // With the gain at its limit, the light still lacking comes from a longer flash; the
      // exposure stays as it was.
      flash = (needed / g - aw * exposure) / std::max(fw * s, kTiny);
      if (flash > maxFlashDuration) {
        yes = false;
        code = kFlashTooLong;
      }
    }
    if (yes && exposure < flash + gap) {
      yes = false;
      code = kShortGap;
    }
  } else if (yes) {
    // A long exposure with the flash over part of it.
    const float kc = std::min(k, 1.0f);
    // The flash is on for the share kc of the exposure, so the scene acts as if lit steadily by a
    // + f x kc x s.
    const float eit = slow.Inverse(t1, a + f * kc * s);
    q6isp::EITUpdateParams record = currentUpdate;
    SetParamsToMeetTargetEIT(base::SaturateCast<uint64_t>(eit), 0, &record, true, true, 0, 0, 0.0f,
                             -1);
    exposure = static_cast<float>(record.exposure);
    flash = kc * exposure;
    if (flash > maxFlashDuration) {
      flash = maxFlashDuration;
      // With the flash cut to its limit, the gain makes up the loss. kMaxGain is not applied in
      // this case, only kMaxReturnedGain further down.
      g = slow.Inverse(t2, fw * s * maxFlashDuration + aw * exposure);
    } else {
      g = eit / std::max(exposure, kTiny);
      if (g >= kMaxGain) {
        g = kMaxGain;
        const float needed = slow.Inverse(t2, 1.0f);
        // The difference goes negative when ambient light alone is more than enough at this gain;
        // the test against 1 ms below then refuses.
        flash = std::min((needed / g - aw * exposure) / std::max(fw * s, kTiny), maxFlashDuration);
      }
    }
    if (flash < ms) {
      yes = false;
      code = kFlashTooShort;
    } else if (exposure < flash + gap) {
      yes = false;
      code = kLongGap;
    }
  }

  if (yes) {
    exposure = std::min(exposure, maxIntegration);
    // The upper bound is raised to at least 1 ms, since std::clamp needs ordered bounds.
    flash = std::clamp(flash, ms, std::max(maxFlashDuration, ms));
    g = std::min(g, kMaxReturnedGain);
  } else {
    exposure = ia;
    flash = 0;
    g = 1.0f;
  }

  // The flash gain factor.
  float factor = 1.0f;
  const float predicted = yes ? slow.Brightness(f * s * flash + a * exposure, g) : t1;
  if (hasFaces) {
    const float face = slow.Brightness(c * s * flash + faceAmbientLux * exposure, g);
    if (face < 0.9f * static_cast<float>(secondTarget)) {
      // Asks for more flash gain when the predicted face stays under 90 percent of the second
      // target: target 50 and face 30 give 45 / 30 = 1.5, limited to 3.
      factor = std::min(0.9f * static_cast<float>(secondTarget) / std::max(face, kTiny), 3.0f);
    }
  }
  if (!yes)
    factor = std::max(factor, std::min(std::max(t1 / std::max(predicted, kTiny), 1.0f), 4.0f));

  // Steady between evaluations of the same decision.
  if (hold && state.lastDecision == static_cast<uint8_t>(yes)) {
    g = Within(g, static_cast<float>(state.lastGain) / 256.0f, m);
    exposure = Within(exposure, state.lastIntegration, m);
    flash = Within(flash, state.lastFlash, m);
    factor = Within(factor, state.lastFlashGain, m);
  }
  // The branches tested the gap earlier, but the limit on integration and the separate holding of
  // the two times can break it again.
  if (yes && exposure < flash + gap) {
    VRN_ERROR(
        "Flash setting: min gap requirement violation, exposure %f flash %f, minGap %f, "
        "maxExposureDurationLimit %f, maxMainFlashDuration %f, "
        "lowerLimitMainFlashDuration %f\n",
        static_cast<double>(exposure), static_cast<double>(flash), static_cast<double>(gap),
        static_cast<double>(maxIntegration), static_cast<double>(maxFlashDuration),
        static_cast<double>(ms));
    // Lengthening the exposure comes first because it leaves the flash light on the subject
    // unchanged.
    if (flash + gap <= maxIntegration) {
      exposure = flash + gap;
    } else if (exposure - gap >= ms && exposure - gap <= maxFlashDuration) {
      flash = exposure - gap;
    } else {
      flash = exposure - gap;
    }
  }
  const int32_t gain256 = base::SaturateCast<int32_t>(std::round(g * 256.0f));
  state.lastDecision = yes;
  // Stored as 8.8 fixed point after holding, so the next call measures its band from what was
  // returned here.
  state.lastGain = base::SaturateCast<uint16_t>(gain256);
  state.lastIntegration = exposure;
  state.lastFlash = flash;
  state.lastFlashGain = factor;
  state.decisionCode = code;
  VRN_ERROR("bounded flash %f exposure %f flashGain %f gain %d isSlowSync %d\n",
            static_cast<double>(flash), static_cast<double>(exposure), static_cast<double>(factor),
            static_cast<int>(gain256), static_cast<int>(yes));

  // The predictions.
  const float share = yes && flash > 0 ? exposure / flash : 1.0f;
  for (uint32_t r = 0; r < std::min<uint32_t>(numTilesY, kFlashRows); ++r) {
    for (uint32_t col = 0; col < std::min<uint32_t>(numTilesX, kFlashColumns); ++col) {
      // The flash's share of a tile's light in 1024ths. Ambient 10, flash 30 after scaling and an
      // exposure twice the flash give 1024 / (2 / 3 + 1), about 614; a tile without flash light
      // rounds to 0.
      state.flashShare[r][col] = base::SaturateCast<uint16_t>(std::round(
          1024.0f /
          (share * AmbientToFlash(state.ambientLuxMap[r][col], state.flashLuxMap[r][col], s) +
           1.0f)));
    }
  }
  std::memcpy(state.lastPreflashTiles, tileBrightness, sizeof(state.lastPreflashTiles));
  *flashTime = flash;
  *integration = exposure;
  *gain = gain256;
  *decision = yes;
  *centreWeightedPrediction = a + f * s / share;
  *targetOut = code == kNoWeight ? -1.0f : t1;
  *predictedBrightnessOut = yes ? slow.Brightness(f * s * flash + a * exposure, g) : t1;
  *flashGainFactor = factor;
}

// Averages the tiles under the faces by overlap area and blends the result into the previous
// value, with more weight the more area the faces cover. Without faces, a grid or a face block, it
// returns the previous value and a weight sum of 0.
uint32_t AEFlashMetering::FlashOffFaceAverage(uint32_t previous,
                                              const q6isp::sCIspFDProcDescr* descriptor,
                                              const uint32_t (*tiles)[kAEMaxTileColumns],
                                              uint32_t cropX, uint32_t cropY, uint32_t cropWidth,
                                              uint32_t cropHeight, uint32_t gridColumns,
                                              uint32_t gridRows, uint32_t maxWeight,
                                              uint32_t* weightSum) const {
  *weightSum = 0;
  const q6isp::sCAEFDExposureBlock* block = FaceBlock();
  const uint32_t count = descriptor == nullptr ? 0 : std::min(descriptor->faceCount, kMaxFaces);
  if (count == 0 || gridRows == 0 || gridColumns == 0 || block == nullptr) return previous;
  const uint32_t rows = std::min<uint32_t>(gridRows, 16);
  const uint32_t columns = std::min<uint32_t>(gridColumns, 32);
  const int64_t tileWidth = kNormalised / columns;
  const int64_t tileHeight = kNormalised / rows;
  // A 16.16 scale from face coordinates to statistics coordinates; 65536 is one to one.
  const uint64_t scaleX = ae_.statistics == nullptr
                              ? 65536
                              : uint32_t{ae_.statistics->preScaleH} >> ae_.statistics->shiftH;
  const uint64_t scaleY = ae_.statistics == nullptr
                              ? 65536
                              : uint32_t{ae_.statistics->preScaleV} >> ae_.statistics->shiftV;
  float overlap[16][32] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const q6isp::sCIspFDRect& face = block->faces[i];
    const auto normalise = [](int64_t v, int64_t origin, uint32_t size) {
      return base::DivideOrZero(std::max<int64_t>(v - origin, 0) * kNormalised, int64_t{size});
    };
    const int64_t x = normalise(static_cast<int64_t>(face.x * scaleX >> 16), cropX, cropWidth);
    const int64_t y = normalise(static_cast<int64_t>(face.y * scaleY >> 16), cropY, cropHeight);
    const int64_t w = base::DivideOrZero(
        static_cast<int64_t>(face.width * scaleX >> 16) * kNormalised, int64_t{cropWidth});
    const int64_t h = base::DivideOrZero(
        static_cast<int64_t>(face.height * scaleY >> 16) * kNormalised, int64_t{cropHeight});
    for (uint32_t r = 0; r < rows; ++r) {
      const int64_t oy = std::max<int64_t>(
          0, std::min(y + h, int64_t{r + 1} * tileHeight) - std::max(y, int64_t{r} * tileHeight));
      for (uint32_t col = 0; col < columns; ++col) {
        const int64_t ox = std::max<int64_t>(0, std::min(x + w, int64_t{col + 1} * tileWidth) -
                                                    std::max(x, int64_t{col} * tileWidth));
        // A fully covered tile of a 16 x 16 grid adds 256 x 256 / 256 = 256. Faces that overlap
        // add up, so a shared tile counts once for each.
        overlap[r][col] += static_cast<float>(ox * oy) / 256.0f;
      }
    }
  }
  float total = 0;
  float weighted = 0;
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t col = 0; col < columns; ++col) {
      total += overlap[r][col];
      weighted += overlap[r][col] * static_cast<float>(tiles[r][col]);
    }
  }
  const uint32_t average = total < 1.0f ? 0 : base::SaturateCast<uint32_t>(weighted / total);
  *weightSum = base::SaturateCast<uint32_t>(total);
  // Grows with the square root of the covered area. One full tile of 256 gives 4 x 16 = 64, so
  // average 200 over previous 100 returns 106; a total of 65536, the whole grid, gives the full
  // 1024. Capping at 1024 also keeps the subtraction below from wrapping.
  const uint32_t weight =
      std::min({4 * base::SaturateCast<uint32_t>(std::floor(std::sqrt(total))), maxWeight, 1024u});
  return static_cast<uint32_t>((uint64_t{weight} * average + uint64_t{1024 - weight} * previous) /
                               1024);
}
