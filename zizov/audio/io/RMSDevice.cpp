#include <cmath>
#include <cstring>

#include "zizov/audio/io/Sinks.h"

namespace audio {

namespace ap = audio_property;
namespace rp = rms_property;

VelmoAOPAudioRMSDevice::VelmoAOPAudioRMSDevice(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                                               AudioNodeList& upstream)
    : VelmoAOPAudioNode(identifier, Code("rms "), table, false, nullptr, nullptr, &upstream),
      scale_(static_cast<float>(std::pow(10.0, 25.0 / 20.0) / 32768.0)) {
  table.bindData(rp::kGain, &gainDb_, sizeof gainDb_, PropertyAccess::kReadWrite);
  table.bindData(rp::kEnabled, &enabled_, sizeof enabled_, PropertyAccess::kReadWrite);
  table.bindData(rp::kVectorMode, &vectorMode_, sizeof vectorMode_, PropertyAccess::kReadWrite);
  table.bindData(rp::kAveragingLength, &averagingLength_, sizeof averagingLength_,
                 PropertyAccess::kReadWrite);
  table.bindData(rp::kState, state_, sizeof state_, PropertyAccess::kReadWrite);
}

Status VelmoAOPAudioRMSDevice::init(AudioGraphProvider* provider, RunLoop* runLoop) {
  AUDIO_REQUIRE(value(ap::kDeviceDownstreamDeviceCount) == 0, kUnsupported);
  return VelmoAOPAudioNode::init(provider, runLoop);
}

Status VelmoAOPAudioRMSDevice::_setProperty(uint32_t id, const void* data, size_t size) {
  if (id == rp::kAveragingLength && data != nullptr && size == sizeof(uint32_t)) {
    uint32_t length;  // Frames; the meter divides by it.
    std::memcpy(&length, data, sizeof length);
    AUDIO_REQUIRE(length != 0, kBadArgument);
  }
  return VelmoAOPAudioNode::_setProperty(id, data, size);
}

Status VelmoAOPAudioRMSDevice::_writeOutputFrames(const void* frames, uint32_t n,
                                                  base::Micros /*timeStamp*/,
                                                  uint64_t /*sampleTime*/, bool /*end*/) {
  if (enabled_ == 0) return kOk;
  setValue(ap::kIOCycleCount, value(ap::kIOCycleCount) + 1);
  const StreamDescription& format = upstreamFormat();
  const uint32_t channels = format.channelCount;
  const uint32_t bpc = format.mBytesPerChannel;
  // The state has four lanes: more channels than that are not metered.
  AUDIO_REQUIRE(channels != 0 && channels <= kLanes && bpc == sizeof(int16_t), kUnsupported);
  const bool lanesFitFrames = channels == 1 || channels == 2 || channels == 4;
  if (vectorMode_ != 0 && lanesFitFrames) {
    AccumulateVectors(static_cast<const int16_t*>(frames), n, channels);
  } else {
    AccumulateSamples(static_cast<const std::byte*>(frames), n, channels, bpc);
  }
  setValue(ap::kBytesOut, value(ap::kBytesOut) + n * format.frameSize());
  return kOk;
}

void VelmoAOPAudioRMSDevice::AccumulateVectors(const int16_t* samples, uint32_t n,
                                               uint32_t channels) {
  const uint32_t framesPerGroup = kLanes / channels;
  const uint32_t groups = n / framesPerGroup;
  if (groups == 0) return;
  const float weight = scale_ * scale_ / static_cast<float>(groups);
  float lanes[kLanes]{};
  for (uint32_t g = 0; g < groups; ++g) {
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
      const float s = samples[g * kLanes + lane];
      lanes[lane] += weight * (s * s);
    }
  }
  float fresh[kLanes]{};
  if (channels == 4) {
    std::memcpy(fresh, lanes, sizeof fresh);
  } else if (channels == 2) {
    fresh[0] = (lanes[0] + lanes[2]) / 2;
    fresh[1] = (lanes[1] + lanes[3]) / 2;
  } else {
    fresh[0] = (lanes[0] + lanes[1] + lanes[2] + lanes[3]) / 4;
  }
  const float length = static_cast<float>(averagingLength_);
  const float w = (length - static_cast<float>(n)) / length;
  for (uint32_t i = 0; i < channels; ++i) state_[i] = state_[i] * w + fresh[i] * (1 - w);
}

void VelmoAOPAudioRMSDevice::AccumulateSamples(const std::byte* frames, uint32_t n,
                                               uint32_t channels, uint32_t bpc) {
  const float length = static_cast<float>(averagingLength_);
  const float keep = (length - 1) / length;
  const float weight = scale_ * scale_ / length;
  for (uint32_t f = 0; f < n; ++f) {
    for (uint32_t i = 0; i < channels; ++i) {
      int16_t sample;
      std::memcpy(&sample, frames + (f * channels + i) * bpc, sizeof sample);
      const float s = sample;
      state_[i] = state_[i] * keep + weight * (s * s);
    }
  }
}

}  // namespace audio
