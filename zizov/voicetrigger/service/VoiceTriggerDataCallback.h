// How audio reaches the voice trigger: the audio service's voice-trigger node calls the callback
// that the service registers as property 106 of "aop-audio", on the audio thread, once a block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zizov/wire/status.h"

namespace voicetrigger {

/// `packet` holds a wire::AudioPacketHeader and 16-bit samples, `size` bytes in all; the time stamp
/// is in µs of the always-on timebase and the sample time is the running sample count.
using DataCallback = spu::Status (*)(void* refcon, const std::byte* packet, size_t size,
                                     uint64_t timestamp, uint64_t sample_time);

/// The value of the property.
struct DataCallbackRegistration {
  DataCallback callback;
  void* refcon;
};
static_assert(sizeof(DataCallbackRegistration) == 16);

/// Of "aop-audio".
inline constexpr uint32_t kAudioDataCallbackProperty = 106;
/// 32 bytes: the format of the audio that the callback gets.
inline constexpr uint32_t kKestilInfoProperty = 109;

}  // namespace voicetrigger
