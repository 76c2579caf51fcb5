// The steps that every bracketing form of the exposure engine shares: the clamped split of a
// frame's target, finishing a frame's record into the result, and the common end that chains the
// EV ratios and fills the ordinary result. Used on the exposure filter's task only.
#pragma once

#include <cstdint>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"

namespace q6isp {
struct sMetaData;
}

/// The two flags of a table split.
struct AESplitFlags {
  bool noIntegrationLimit = false;
  bool unclamped = false;
};

class AEBracketSequence {
 public:
  static constexpr uint32_t kFrames = q6isp::kAEBracketFrames;
  static constexpr float kSifrRatio = 0.25f;
  static constexpr uint32_t kTargetBrightnessMaxGain = 30'720;

  AEBracketSequence(CAEAFE& engine, q6isp::sAEMetaDataExt* result) : ae_(engine), result_(result) {}

  /// The EIT within [`minimumEIT`, the reachable EIT].
  [[nodiscard]] uint64_t Clamp(uint64_t eit) const;
  /// What a split of `eit` gets: the clamped EIT before the EV-minus reduction.
  [[nodiscard]] uint64_t SplitInput(uint64_t eit) const;
  using SplitFlags = AESplitFlags;
  static constexpr SplitFlags kBothFlags{.noIntegrationLimit = true, .unclamped = true};

  /// The table split of `eit` (already a split input) into a record that starts from the current
  /// update. `extra` is the argument the split does not read.
  [[nodiscard]] q6isp::EITUpdateParams Split(uint64_t eit, uint32_t tableType,
                                             uint32_t frameArgument, int32_t sifrSkip,
                                             uint32_t extra = 0, SplitFlags flags = {},
                                             float sifrRatio = kSifrRatio) const;
  /// The target-brightness frame's EIT: `eit` scaled by the brightness the target asks for, with
  /// the relative bias when `relative`.
  [[nodiscard]] uint64_t TargetBrightnessEIT(uint64_t eit, bool relative) const;
  /// `bracketingMaxGain` for a target-brightness split on this platform and camera channel.
  [[nodiscard]] uint32_t TargetBrightnessGainCap(bool anyPlatformOf194To196) const;

  /// Makes `record` the frame's: applied exposure, status 94, EIT, EV ratio against `baseEIT`
  /// (at least 1 when `ratioFloor`), index and first and last flags; then stores it in `set`.
  void Finish(q6isp::EITUpdateParams& record, uint64_t baseEIT, uint32_t index, uint32_t count,
              bool ratioFloor, q6isp::EITUpdateParams* set, uint32_t slot);
  /// The EIT ratio base / realised in 8.8, truncated, at least 1 when `floor`.
  [[nodiscard]] static uint32_t EvRatio(uint64_t base, uint64_t realised, bool floor);
  /// log2(realised / requested) in 8.8, truncated.
  [[nodiscard]] static int16_t EvStep(uint64_t realised, uint64_t requested);

  /// The frames first <= k < end that a bracket writes: indexes of 12 and more are refused.
  [[nodiscard]] static uint32_t FramesOf(uint32_t first, uint32_t end) {
    const uint32_t last = end < kFrames ? end : kFrames;
    return last > first ? last - first : 0;
  }
  /// Chains the next EV ratios of `frames` records of the sets in use and clears their focus
  /// flag, then fills the result's bracketing fields and the ordinary result.
  void End(uint32_t frames, bool bothSets, uint8_t mode, uint8_t copiedValue,
           const q6isp::sMetaData* meta, q6isp::wire::sCIspMetaDataSharedAE* host,
           q6isp::wire::sCIspMetaDataSharedCTMStats* colour);

  /// The fixed frame of the unified and infrared forms, `lines` long, from the current update.
  [[nodiscard]] q6isp::EITUpdateParams FixedFrame(uint32_t lines) const;
  static constexpr uint32_t kFixedFrameExposure = 476'280;
  static constexpr uint16_t kFixedFrameStatus = 0x45E;
  static constexpr uint32_t kFixedFrameLines = 1;
  static constexpr uint32_t kInfraredFrameLines = 348;

  /// The sifr skip value of the unified forms, logged when there is no history to take it from.
  [[nodiscard]] int32_t UnifiedSifrSkip() const;

  CAEAFE& engine() { return ae_; }
  q6isp::sAEMetaDataExt* result() { return result_; }

 private:
  CAEAFE& ae_;
  q6isp::sAEMetaDataExt* result_;
};

/// The platform's identifier, 0 without an environment.
[[nodiscard]] uint32_t AEPlatformId();
