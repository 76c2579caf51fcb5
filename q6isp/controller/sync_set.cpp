#include "q6isp/controller/sync_set.h"

#include "q6isp/controller/CDSControllerBase.h"
#include "vrn/os/environment.h"

namespace q6isp::controller {
namespace {
constexpr uint32_t kFrontPair = 0xC;
/// The platform whose rear pair is channels 0 and 4.
constexpr uint32_t kPlatformWithWidePair = 0xAF;
constexpr uint32_t kWidePair = 0x11;
constexpr uint32_t kRearPair = 0x3;
}  // namespace

uint32_t SynchronisedSetDefault(const CDSControllerBase& self, uint32_t channel) {
  const uint8_t group = channel < CDSControllerBase::kMaxChannels ? self.cameraGroup[channel]
                                                                  : CDSControllerBase::kNoGroup;
  const uint32_t mask = group < CDSControllerBase::kMaxSessions ? self.sessionMask[group] : 0;
  if (mask != 0) return mask;
  if (channel == 2 || channel == 3) return kFrontPair;
  return CEnvironment::instance->PlatformId() == kPlatformWithWidePair ? kWidePair : kRearPair;
}

}  // namespace q6isp::controller
