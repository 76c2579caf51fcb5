// The scene-classifier service: the host's confidences per channel, and their extremes over the
// last command of any channel, for exposure and white balance.
#include "q6isp/service/ClassifierService/CClassifierService.h"

#include "q6isp/service/service_lock.h"
#include "q6isp/wire/camera_service_commands.h"

namespace {
/// The confidences that exposure and white balance read.
constexpr size_t kExposureClass = 1, kWhiteBalanceClass = 9, kWhiteBalanceSecondClass = 4;
}  // namespace

// `instance` is set after the loop, so whoever finds the service through it finds every channel's
// lock made.
CClassifierService::CClassifierService(const char* name, CObject* parent) : CObject(name, parent) {
  for (RESOURCE& lock : locks_) lock = service_lock::Make();
  instance = this;
}

CClassifierService::~CClassifierService() {
  for (RESOURCE lock : locks_) service_lock::Return(lock);
  instance = nullptr;
}

// `channel` indexes the locks and the records unchecked, so the caller must keep it below
// kChannels.
void CClassifierService::CClassifiersSet(uint32_t channel,
                                         const q6isp::wire::sCIspCmdSceneClassifierSet& command) {
  service_lock::ServiceGuard guard(locks_[channel]);
  sClassifierRecord& record = records_[channel];
  for (size_t i = 0; i < sClassifierRecord::kConfidences; ++i) {
    record.confidence[i] = command.confidence[i];
  }
  for (size_t i = 0; i < sClassifierRecord::kWords; ++i) record.words[i] = command.words[i];
  // One flag per reader, not per channel: a command for channel 2 also counts as new for a getter
  // asked about channel 0.
  aeNew = 1;
  awbNew = 1;
  // The seeds fit confidences from 0 to 1: 0.2, 0.7 and 0.1 give largest 0.7 and smallest 0.1. If
  // all lay above 1, smallest would stay 1; a NaN fails both comparisons and is passed over.
  float largest = 0.0f;
  float smallest = 1.0f;
  for (float c : record.confidence) {
    if (c > largest) largest = c;
    if (c < smallest) smallest = c;
  }
  // Stored once from the locals, so a getter, which takes no lock, never meets the extreme of a
  // half-finished scan.
  maxConfidence = largest;
  minConfidence = smallest;
}

// The values are written even when nothing new came; `flag` alone tells. Reading consumes the
// flag, so a second caller sees false until the next command. With `aeEnable` 0 no output is
// touched, `flag` included.
int CClassifierService::GetSceneClassConfidenceforAE(uint32_t channel, float& first, float& second,
                                                     float& third, bool& flag) {
  if (aeEnable == 0) return 0;
  flag = aeNew != 0;
  aeNew = 0;
  first = minConfidence;
  second = maxConfidence;
  third = records_[channel].confidence[kExposureClass];
  return aeEnable;
}

int CClassifierService::GetSceneClassConfidenceforAWB(uint32_t channel, float& confidence,
                                                      float& first, float& second, float& third,
                                                      bool& valid) {
  if (awbEnable == 0) return 0;
  valid = awbNew != 0;
  // Unlike the exposure getter, this leaves the four values alone when nothing is new, so the
  // caller keeps its earlier ones. The result is still nonzero then; test `valid`, not the result.
  if (valid) {
    confidence = minConfidence;
    first = maxConfidence;
    second = records_[channel].confidence[kWhiteBalanceClass];
    third = records_[channel].confidence[kWhiteBalanceSecondClass];
    awbNew = 0;
  }
  return awbEnable;
}
