// The noise model that the test images' filters and drivers ask, until the services are built: it
// answers a flat noise of 4.0 (16.16) at every level, or the answers a scenario set, and keeps
// the last request. The tuning service's double is CTuningParamServiceDouble.cpp. The images
// create the instances.
#include "q6isp/tests/support/camera_services_double.h"

#include <algorithm>

#include "q6isp/service/NoiseModel/CNoiseModel.h"

namespace noise_model_double {
namespace {

// Table requests by either method end in GetStdTable, which fills the caller's array from one
// small answer table shared by the whole image. GetStdTableByID first copies its arguments into a
// single request record, and LastRequest hands that record out. AnswerSet overwrites entries of
// the answer table. Nothing here puts the answers or the record back, so what one scenario sets
// also holds for the next.
constexpr uint32_t kFlat = 4u << 16;

constinit Request last = {};
// Each level is named because an entry left out of the list would start at 0, not at 4.0.
constinit uint32_t answers[kMostLevels] = {kFlat, kFlat, kFlat, kFlat, kFlat, kFlat, kFlat, kFlat};

}  // namespace

// The reference shows the live record: the next GetStdTableByID changes it, so copy it to compare
// two requests.
const Request& LastRequest() { return last; }

void AnswerSet(size_t level, uint32_t sigma) {
  // A level of 8 or more is dropped without a sign to the caller.
  if (level < kMostLevels) answers[level] = sigma;
}

}  // namespace noise_model_double

CNoiseModel::CNoiseModel(const char* name, CObject* parent, uint8_t cameraCount)
    : CObject(name, parent), cameraCount_(cameraCount), records_(nullptr) {}
CNoiseModel::~CNoiseModel() = default;

void CNoiseModel::GetStdTable(uint8_t, bool, bool, bool, bool, bool, uint16_t, uint16_t, uint16_t,
                              uint16_t, uint16_t, const uint16_t*, uint8_t count, uint32_t* out,
                              bool) {
  using noise_model_double::answers;
  using noise_model_double::kFlat;
  using noise_model_double::kMostLevels;
  // The answer goes by position, not by the level's value. The bound matters because `count` can
  // reach 255 while only 8 answers exist; `out` must have room for `count` entries.
  for (uint8_t i = 0; i < count; ++i) out[i] = i < kMostLevels ? answers[i] : kFlat;
}

void CNoiseModel::GetStdTableByID(uint32_t sensorId, bool combineGains, bool secondModel,
                                  bool quarterDigitalGain, bool allowPrecomputed, bool keyFlag,
                                  uint16_t keyWord, uint16_t analogGain, uint16_t digitalGain,
                                  uint16_t secondKeyWord, uint16_t levelScale,
                                  const uint16_t* levels, uint8_t count, uint32_t* out,
                                  bool perLevel) {
  noise_model_double::Request& asked = noise_model_double::last;
  // Assigning the whole record also zeroes `levels`, so no entry of an earlier, longer request
  // stays behind.
  asked = {.sensorId = sensorId,
           .combineGains = combineGains,
           .secondModel = secondModel,
           .quarterDigitalGain = quarterDigitalGain,
           .allowPrecomputed = allowPrecomputed,
           .keyFlag = keyFlag,
           .keyWord = keyWord,
           .analogGain = analogGain,
           .digitalGain = digitalGain,
           .secondKeyWord = secondKeyWord,
           .levelScale = levelScale,
           .count = count,
           .perLevel = perLevel,
           .levels = {}};
  // With null levels the zeros stand. The copy stops at 8 while `count` keeps the full number: a
  // request for 12 records 12 and the first 8 levels.
  if (levels != nullptr) {
    std::copy_n(levels, std::min<size_t>(count, noise_model_double::kMostLevels), asked.levels);
  }
  // The sensor ID is only recorded and does not choose the answers.
  GetStdTable(0, combineGains, secondModel, quarterDigitalGain, allowPrecomputed, keyFlag, keyWord,
              analogGain, digitalGain, secondKeyWord, levelScale, levels, count, out, perLevel);
}
