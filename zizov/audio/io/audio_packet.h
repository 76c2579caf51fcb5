// Builds the 36-byte audio packet header in front of a payload that is already in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/time.h"
#include "zizov/audio/core/fourcc.h"
#include "zizov/wire/audio.h"

namespace audio {

/// The packet at `space` of `capacity` bytes, whose payload of `payloadBytes` follows the header;
/// null when it does not fit.
inline spu::audio::AudioPacketHeader* BuildAudioPacket(std::byte* space, size_t capacity,
                                                       FourCC source, uint32_t sequence,
                                                       base::Micros timeStamp,
                                                       uint32_t payloadBytes) {
  using spu::audio::AudioPacketHeader;
  if (capacity < payloadBytes + sizeof(AudioPacketHeader)) return nullptr;
  uint32_t checksum = 0;
  const std::byte* payload = space + sizeof(AudioPacketHeader);
  for (uint32_t i = 0; i + 4 <= payloadBytes; i += 4) {
    uint32_t word;
    std::memcpy(&word, payload + i, sizeof word);
    checksum ^= word;
  }
  auto* header = reinterpret_cast<AudioPacketHeader*>(space);
  header->source = source;
  header->type = spu::audio::kPacketAudio;
  header->sequence = sequence;
  header->flags = 0;
  header->timestamp = static_cast<uint64_t>(timeStamp.count());
  header->checksum = checksum;
  header->length = payloadBytes + static_cast<uint32_t>(sizeof(AudioPacketHeader));
  return header;
}

}  // namespace audio
