#include "q6isp/filters/PDAF/pdaf_services.h"

#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "vrn/os/environment.h"

namespace PDAF::services {

// The lens service keeps no position history yet, the noise-model service has no per-channel
// sensor model and the motion service no gravity query in this image: the channel then uses the
// frame's metadata, the default noise model and no gravity angles. The ROI service is declared
// but not part of this image: no objects reach the ROI managers.
bool LensRecordAt(size_t /*channel*/, uint64_t /*timestamp*/, LensRecord& /*record*/) {
  return false;
}

bool LatestObjects(size_t /*camera*/, _sROIInfoNode& /*node*/) { return false; }

bool NoiseModelWords(size_t /*channel*/, uint32_t /*words*/[3]) { return false; }

bool Gravity(float /*gravity*/[3]) { return false; }

uint32_t BoardId() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}

uint32_t MultiCamChannelMask() {
  return CSystemConfigurator::instance != nullptr
             ? CSystemConfigurator::instance->MultiCamChannelMaskGet()
             : 0;
}

uint64_t TimeCodeToMs(uint64_t timeCode) {
  const uint64_t frequency = IspTimestampFrequency();
  // In two parts, so that the product cannot overflow.
  return base::DivideOrZero(timeCode, frequency) * 1000 +
         base::DivideOrZero(base::Remainder(timeCode, frequency) * 1000, frequency);
}

uint64_t NowMs() { return TimeCodeToMs(IspTimeCodeGet()); }

}  // namespace PDAF::services
