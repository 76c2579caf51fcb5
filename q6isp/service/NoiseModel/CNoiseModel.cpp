// The noise-model service's records: construction, setting a camera's model with its five
// precomputed tables, and the look-up by sensor identifier.
#include "q6isp/service/NoiseModel/CNoiseModel.h"

#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/service/NoiseModel/noise_model_terms.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/heap_array.h"

namespace {
constexpr char kLogSource[] = "q6isp/service/NoiseModel/CNoiseModel";
constexpr uint32_t kNoSensor = 0xFFFFFFFF;
}  // namespace

CNoiseModel::CNoiseModel(const char* name, CObject* parent, uint8_t cameraCount)
    : CObject(name, parent),
      cameraCount_(cameraCount),
      records_(
          static_cast<sCameraRecord*>(vrn::AllocateOrStop(cameraCount, sizeof(sCameraRecord)))) {
  for (uint8_t camera = 0; camera < cameraCount_; ++camera) {
    // Marks the record as having no sensor yet, so a search for an ordinary identifier passes over
    // it.
    records_[camera].sensorId = kNoSensor;
    records_[camera].cacheValid = 0;
  }
  instance = this;
}

CNoiseModel::~CNoiseModel() {
  vrn::Deallocate(records_);
  instance = nullptr;
}

// Stores one of a camera's two models and rebuilds that slot's tables, leaving the other slot
// alone. The camera number indexes the records unchecked, so it must be below cameraCount_.
void CNoiseModel::SensorNoiseModelSet(uint8_t camera, uint32_t sensorId,
                                      const sSensorNoiseModel& model,
                                      eCIspCameraConfigModeEnum mode, bool secondSlot) {
  sCameraRecord& record = records_[camera];
  record.sensorId = sensorId;
  CSensorTuningParam* tuning = CTuningParamService::instance != nullptr
                                   ? CTuningParamService::instance->ChannelTuningParams(camera)
                                   : nullptr;
  // Without an object registered for the channel the curve counts as monotonic.
  record.nonMonotonic = tuning != nullptr && tuning->NoiseModelNonMonotonicGet() != 0 ? 1 : 0;
  (secondSlot ? record.secondModel : record.firstModel) = model;
  Tables& tables = secondSlot ? record.slot1Tables : record.slot0Tables;
  const noise_model::Terms terms = noise_model::TermsOf(model);
  for (uint32_t k = 0; k < kGains; ++k) {
    // Each table stands for a gain that is a power of two: k = 0 gives 1, k = 3 gives 8.
    const float s = static_cast<float>(1u << k);
    for (uint32_t i = 0; i < kLevels; ++i) {
      // The first argument grows with the square of the gain, the second in proportion to it and
      // to the level. At k = 2, s is 4, so they are 16 * p * p and 4 * inverseA * level.
      tables[k][i] = terms.Sigma(s * s * (terms.p * terms.p),
                                 terms.inverseA * s * static_cast<float>(kStdLevel[i]));
    }
  }
  // Only a first-slot model set in normal mode replaces the current tables; any other call leaves
  // them as they were.
  if (!secondSlot && mode == kCIspCameraConfigModeNormal) {
    std::memcpy(record.currentTables, record.slot0Tables, sizeof(Tables));
  }
}

const sSensorNoiseModel* CNoiseModel::SensorNoiseModelGet(uint8_t camera) {
  // Gives the first model only, as a pointer into the record, so a later set for that camera
  // changes what the caller sees. A camera in range gets a non-null pointer even before its model
  // is set.
  return camera < cameraCount_ ? &records_[camera].firstModel : nullptr;
}

void CNoiseModel::GetStdTableByID(uint32_t sensorId, bool combineGains, bool secondModel,
                                  bool quarterDigitalGain, bool allowPrecomputed, bool keyFlag,
                                  uint16_t keyWord, uint16_t analogGain, uint16_t digitalGain,
                                  uint16_t secondKeyWord, uint16_t levelScale,
                                  const uint16_t* levels, uint8_t count, uint32_t* out,
                                  bool perLevel) {
  // The bound is tested before the record is read, and the first match wins if two cameras share
  // an identifier. Without a match the index stops at cameraCount_, for example 3 with three
  // cameras.
  uint8_t camera = 0;
  while (camera < cameraCount_ && records_[camera].sensorId != sensorId) ++camera;
  if (camera == cameraCount_) {
    VRN_ERROR("No matched sensor found for ID=%#x! Choose the default sensorID=%#x", sensorId,
              records_[0].sensorId);
    // The caller still gets a table, but one computed for the first camera; only the log tells the
    // difference.
    camera = 0;
  }
  GetStdTable(camera, combineGains, secondModel, quarterDigitalGain, allowPrecomputed, keyFlag,
              keyWord, analogGain, digitalGain, secondKeyWord, levelScale, levels, count, out,
              perLevel);
}
