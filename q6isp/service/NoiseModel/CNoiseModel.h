// The noise-model service: turns each camera's sensor noise model into tables of the noise
// standard deviation at 33 signal levels, for the block drivers, defect-pixel correction, the
// flows, algorithm control and phase-detection focus. A model arrives from the channel
// controller's pipeline initialisation (slot 0) or from a frame's metadata (slot 1); a filter asks
// by camera index or by sensor identifier, with its gains and, optionally, its own levels.
//
// The service takes no lock: a camera's record, its one-entry cache included, is shared by every
// caller for that camera. Table entries and results have 16 fractional bits.
#pragma once

#include <cstdint>

#include "q6isp/service/NoiseModel/noise_model_curve.h"
#include "vrn/core/CObject.h"

/// The camera configuration mode of a model; only mode 0 refreshes the current tables.
enum eCIspCameraConfigModeEnum : uint32_t {
  kCIspCameraConfigModeNormal = 0,
};

class CNoiseModel : public CObject {
 public:
  static constexpr uint32_t kLevels = 33;
  static constexpr uint32_t kGains = 5;
  /// G[k]: the table gains, 8.8 (256 = x1).
  static constexpr uint16_t kTableGain[kGains] = {256, 512, 1024, 2048, 4096};
  /// L[i]: the standard signal levels.
  static constexpr uint16_t kStdLevel[kLevels] = {
      0,  2,  4,   6,   8,   10,  12,  14,  16,  20,  24,  28,  32,  40,  48,  56,  64,
      80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640, 768, 896, 1023};

  using Tables = uint64_t[kGains][kLevels];

  /// The arguments of a GetStdTable computation that its cache is keyed on.
  struct sCacheKey {
    uint8_t flags[5];   ///< Combine gains, second model, quarter digital gain, precomputed, key.
    uint16_t words[5];  ///< Key word, analog gain, digital gain, second key word, level scale.
    bool operator==(const sCacheKey&) const = default;
  };

  /// What the service keeps of one camera.
  struct sCameraRecord {
    sSensorNoiseModel firstModel;   ///< Slot 0.
    sSensorNoiseModel secondModel;  ///< Slot 1.
    uint8_t nonMonotonic;           ///< From the channel's tuning when a slot is set.
    Tables currentTables;           ///< The slot-0 tables, refreshed only in configuration mode 0.
    Tables slot0Tables;
    Tables slot1Tables;
    uint32_t sensorId;  ///< 0xFFFFFFFF until a model is set.
    uint8_t cacheValid;
    sCacheKey cacheKey;
    uint32_t cachedResult[kLevels];
  };

  CNoiseModel(const char* name, CObject* parent, uint8_t cameraCount);
  ~CNoiseModel() override;

  /// Stores the camera's sensor and its model in slot 0 (or 1 with `secondSlot`) and computes
  /// that slot's tables; the cached table is left as it is.
  void SensorNoiseModelSet(uint8_t camera, uint32_t sensorId, const sSensorNoiseModel& model,
                           eCIspCameraConfigModeEnum mode, bool secondSlot);

  /// Fills out[33], or out[count] at the given levels with the per-level output (levels other
  /// than the 33 standard ones, or `perLevel`). Gains and the level scale are 8.8.
  void GetStdTable(uint8_t camera, bool combineGains, bool secondModel, bool quarterDigitalGain,
                   bool allowPrecomputed, bool keyFlag, uint16_t keyWord, uint16_t analogGain,
                   uint16_t digitalGain, uint16_t secondKeyWord, uint16_t levelScale,
                   const uint16_t* levels, uint8_t count, uint32_t* out, bool perLevel);
  /// The same for the first camera whose sensor is `sensorId`, or camera 0.
  void GetStdTableByID(uint32_t sensorId, bool combineGains, bool secondModel,
                       bool quarterDigitalGain, bool allowPrecomputed, bool keyFlag,
                       uint16_t keyWord, uint16_t analogGain, uint16_t digitalGain,
                       uint16_t secondKeyWord, uint16_t levelScale, const uint16_t* levels,
                       uint8_t count, uint32_t* out, bool perLevel);

  /// The camera's record, which begins with its first model; null for a camera it does not have.
  const sSensorNoiseModel* SensorNoiseModelGet(uint8_t camera);

  static inline CNoiseModel* instance = nullptr;

 private:
  uint8_t cameraCount_;
  sCameraRecord* records_;
};
