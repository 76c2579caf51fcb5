// Operations of the engine whose bodies belong with the face-exposure, flash-metering and
// unified-bracketing files. Until those files give them, these keep the engine whole: the face
// block is a zeroed block of defaults with no faces, face metering keeps the caller's brightness,
// and the unified forms carry the current exposure. Each body moves to its own file.
#include <cstring>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"

using namespace q6isp;

namespace {
/// The face-exposure targets and debug words while the face block has no body of its own.
struct FaceDefaults {
  uint16_t targets[2] = {184, 225};
  uint32_t debug[12] = {};
};
constinit FaceDefaults kFaceDefaults{};
}  // namespace

void CAEAFE::CreateFaceExposureBlock() { fdaeState = nullptr; }
void CAEAFE::DestroyFaceExposureBlock() {}
void CAEAFE::ResetFaceExposureFirstFrame() {}
uint16_t CAEAFE::FaceTarget(int which) const { return kFaceDefaults.targets[which != 0]; }
void CAEAFE::SetFaceTarget(int /*which*/, uint16_t /*value*/) {}
uint32_t CAEAFE::FaceCount() const { return 0; }
void CAEAFE::ComputeMotion() {}
void CAEAFE::WriteFaceHostMetaData(wire::sCIspMetaDataSharedAE* /*host*/) const {}
const uint32_t* CAEAFE::FdaeDebugParams() const { return kFaceDefaults.debug; }
void CAEAFE::StoreFaceDebugBrightness(uint32_t /*brightness*/) {}
void CAEAFE::InitFlashMeteringState() {}

void CAEAFE::SetFaceData(const sCIspFDProcDescr* /*descriptor*/,
                         const sCIspFDProcFaceDescr* /*faces*/,
                         const wire::sCIspMetaDataSharedAE* /*host*/) {}

uint32_t CAEAFE::fdAE(bool /*fast*/, const uint32_t (* /*tiles*/)[kAEMaxTileColumns],
                      const uint32_t (* /*secondTiles*/)[kAEMaxTileColumns],
                      const uint16_t (* /*tileTable*/)[16], const uint16_t* /*values*/,
                      uint32_t /*count*/, uint32_t* /*out*/, uint32_t callerBrightness,
                      bool* /*outFlag*/) {
  return callerBrightness;
}

void CAEAFE::GetMetaDataUnifiedBracketing(uint64_t /*eit*/, uint32_t /*first*/, uint32_t /*end*/,
                                          const sAEUnifiedBracketingParams* /*params*/,
                                          sAEMetaDataExt* result, wire::sCIspMetaDataSharedAE* host,
                                          wire::sCIspMetaDataSharedCTMStats* colour,
                                          const sMetaData* meta,
                                          const SensorConfigParams* /*master*/,
                                          const SensorConfigParams* /*slave*/) {
  GetMetaData(meta, result, host, nullptr, colour);
}

void CAEAFE::GetMetaDataMultiChUnifiedBracketing(
    uint32_t /*channelCount*/, uint32_t /*blockIndex*/, uint64_t /*eit*/, uint32_t /*frameCount*/,
    const sCIspCmdChChannelBracketingParams* /*params*/, sAEMetaDataExt* result,
    wire::sCIspMetaDataSharedAE* host, wire::sCIspMetaDataSharedCTMStats* colour,
    const sMetaData* meta, bool /*flag*/, const SensorConfigParams* /*sensor*/) {
  GetMetaData(meta, result, host, nullptr, colour);
}

void CAEAFE::AdjustBracketingVsizeForFocus(uint32_t /*first*/, uint32_t /*last*/,
                                           const sAEBracketingParams* /*params*/,
                                           sAEMetaDataExt* /*result*/, const sMetaData* /*meta*/) {}

void CAEAFE::StoreAEParams(sFlashAEParams* record) {
  record->luxMean = luxMean;
  record->luxLow = luxLow;
  record->luxHigh = luxHigh;
  record->meteredBrightness = meteredBrightness;
  record->virtFrmHeight = virtFrmHeight;
  record->maxVirtFrmHeight = maxVirtFrmHeight;
  const uint16_t status = record->update.status;
  record->update = currentUpdate;
  record->update.status = status;
  record->update.evMinusRatio = static_cast<uint16_t>(evMinusRatio);
  record->binningGain = binningGain;
  record->configuration = activeConfiguration;
  record->inputTargetBrightness = inputTargetBrightness;
  std::memcpy(record->fdaeResults, fdaeResults, sizeof fdaeResults);
  record->frameSizeChanged = 0;
  record->luxEstimate = luxEstimate;
}
