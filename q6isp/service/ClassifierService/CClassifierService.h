// The scene-classifier service: the confidences that the host sends per channel
// (CISP_CMD_SCENE_CLASSIFIER_SET), for white balance and exposure. A command is stored under its
// channel's lock; the getters read without it and may see a record being written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtxc/rtxc.h"
#include "vrn/core/CObject.h"

namespace q6isp::wire {
struct sCIspCmdSceneClassifierSet;
}  // namespace q6isp::wire

/// A channel's classifier record: c0 to c12 and four further words, as the command carries them.
struct sClassifierRecord {
  static constexpr size_t kConfidences = 13, kWords = 4;
  float confidence[kConfidences];
  uint32_t words[kWords];
};
static_assert(sizeof(sClassifierRecord) == 68 && offsetof(sClassifierRecord, words) == 52);

class CClassifierService : public CObject {
 public:
  static constexpr uint32_t kChannels = 6;

  CClassifierService(const char* name, CObject* parent);
  ~CClassifierService() override;

  /// Stores the channel's record (channels 0 to 5) and the extremes of its confidences.
  void CClassifiersSet(uint32_t channel, const q6isp::wire::sCIspCmdSceneClassifierSet& command);
  /// Exposure's view: `aeEnable` as the result; when set, the extremes of the last command
  /// (`minimum`, `maximum`), the channel's c1 (`third`) and whether a command came since the
  /// last call (`flag`).
  int GetSceneClassConfidenceforAE(uint32_t channel, float& first, float& second, float& third,
                                   bool& flag);
  /// White balance's view: `awbEnable` as the result; `valid` says a command came since the last
  /// call, and only then are the minimum (`confidence`), maximum (`first`), c9 (`second`) and c4
  /// (`third`) written.
  int GetSceneClassConfidenceforAWB(uint32_t channel, float& confidence, float& first,
                                    float& second, float& third, bool& valid);

  static inline CClassifierService* instance = nullptr;

 private:
  sClassifierRecord records_[kChannels] = {};
  RESOURCE locks_[kChannels] = {};
  uint8_t aeEnable = 1;
  uint8_t awbEnable = 1;
  uint8_t aeNew = 0;
  uint8_t awbNew = 0;
  float maxConfidence = 0.0f;
  float minConfidence = 0.0f;
};
