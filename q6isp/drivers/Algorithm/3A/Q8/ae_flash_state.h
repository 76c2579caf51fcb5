// What the exposure engine keeps for flash metering and slow-sync flash: the brightness predicted
// under the main flash, the slow-sync exposure and its memory across captures, and the per-tile
// work maps of one pre-flash frame. Part of the engine object; no allocation.
#pragma once

#include <cstdint>

inline constexpr uint32_t kFlashRows = 16;
inline constexpr uint32_t kFlashColumns = 32;
inline constexpr uint32_t kGainMapSize = 16;

struct AEFlashMeteringState {
  // The prediction of the last call. P and F are the engine's `predictedBrightness` and
  // `flashOnlyBrightness`.
  float ambientLux;
  float preflashLux;
  float centreWeightedPrediction;
  uint32_t diagnosticValue;  ///< The last argument of the last call.
  uint8_t tuningAllowsSlowSync;

  // The slow-sync exposure and its diagnostics.
  float flashTime;    ///< Ticks.
  float integration;  ///< Ticks.
  int32_t gain;       ///< 8.8.
  uint16_t decision;
  uint32_t decisionCode;
  float diagnostics[3];

  // The memory for temporal smoothing between evaluations.
  uint64_t lastTime;  ///< `IspTimeCodeGet` units.
  uint8_t reset;
  uint8_t hadFace;
  float scene[4];  ///< A, F, Aw, Fw.
  uint8_t lastDecision;
  uint16_t lastGain;
  float lastIntegration;
  float lastFlash;
  float lastFlashGain;
  float prevAmbientLux[kFlashRows][kFlashColumns];
  float prevFlashLux[kFlashRows][kFlashColumns];

  // Per-tile work maps of the frame.
  uint32_t flashOffTiles[kFlashRows][kFlashColumns];
  uint32_t predictedTiles[kFlashRows][kFlashColumns];
  uint32_t flashWeights[kFlashRows][kFlashColumns];
  float ambientLuxMap[kFlashRows][kFlashColumns];
  float flashLuxMap[kFlashRows][kFlashColumns];
  float ratioMap[kFlashRows][kFlashColumns];  ///< Ambient to flash, per tile.
  uint16_t centreWeights[kFlashRows][kFlashColumns];
  uint16_t flashShare[kFlashRows][kFlashColumns];  ///< 1/1024.
  uint32_t lastPreflashTiles[kFlashRows][kFlashColumns];

  /// The centre-weighted gain maps of slow sync: the second on chips 160 and 161.
  float gainMaps[2][kGainMapSize][kGainMapSize];
};

/// The two gain maps as the engine copies them at construction, labelled synthetic: see
/// ae_synthetic_tables.cpp.
struct SlowSyncGainMaps {
  float map[2][kGainMapSize][kGainMapSize];
};
extern const SlowSyncGainMaps kSlowSyncGainMaps;
