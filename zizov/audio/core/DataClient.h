// How another service of the hub takes the voice-trigger channel of the input path: it names a
// callback as controller property 106, and the graph's data-callback node ("kesl") calls it on the
// "audio" thread once a block. The packet (a spu::audio::AudioPacketHeader, then 16-bit samples)
// lies in one of the node's four ring slots: a client that keeps it past the call copies it.
#pragma once

#include <cstdint>

#include "base/time.h"
#include "zizov/wire/status.h"

namespace audio {

namespace controller_property {
inline constexpr uint32_t kDataCallback = 106, kKestilInfoProperty = 109;
}

/// Property 109: a record of the co-processor's that this system does not fill; it is read only.
struct KestilInfo {
  uint8_t reserved[32];
};
static_assert(sizeof(KestilInfo) == 32);

/// `length` counts the header; the time stamp is the block's, the sample time its running frame
/// count. The node does not look at the answer.
using AudioDataCallback = spu::Status (*)(void* refcon, const void* packet, uint32_t length,
                                          base::Micros timeStamp, uint64_t sampleTime);

/// The value of property 106, which the node keeps as its property 202.
struct AudioClientCallback {
  AudioDataCallback callback;
  void* refcon;
};
static_assert(sizeof(AudioClientCallback) == 16);

}  // namespace audio
