// Operations of the engine whose bodies belong with the flash-metering and unified-bracketing
// files. Until those files give them, these keep the engine whole: the unified forms carry the
// current exposure. Each body moves to its own file.
#include <cstring>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEQ8_internal.h"

using namespace q6isp;

void CAEAFE::InitFlashMeteringState() {}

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
