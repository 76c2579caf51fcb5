// The node's sample clock, on the always-on timebase.
#include "zizov/SPU/service/spu.h"
#include "zizov/audio/core/Node.h"

namespace audio {

void VelmoAOPAudioNode::advanceSampleTime(uint32_t frames, base::Micros* outTimeStamp,
                                          uint64_t* outSampleCounter) {
  sampleCounter_ += frames;
  if (outSampleCounter != nullptr) *outSampleCounter = sampleCounter_;
  if (outTimeStamp != nullptr) *outTimeStamp = SPU_get_current_timestamp();
}

}  // namespace audio
