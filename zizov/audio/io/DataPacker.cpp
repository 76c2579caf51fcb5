#include "zizov/audio/io/DataPacker.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace audio {

DataPacker::DataPacker(uint32_t inFrameBytes, uint32_t outFrameBytes, uint32_t channelMask,
                       uint32_t bytesPerChannel) {
  SPU_ASSERT(ReInit(inFrameBytes, outFrameBytes, channelMask, bytesPerChannel) == kOk);
}

Status DataPacker::ReInit(uint32_t in, uint32_t out, uint32_t mask, uint32_t bpc) {
  AUDIO_REQUIRE(in >= out && in <= kGroupBytes && out <= kGroupBytes, kBadArgument);
  AUDIO_REQUIRE(in != 0 && out != 0 && bpc != 0 && in % bpc == 0, kBadArgument);
  std::fill(std::begin(map_), std::end(map_), kNone);
  std::fill(std::begin(inverse_), std::end(inverse_), kNone);
  const uint32_t framesPerGroup = kGroupBytes / in;
  const uint32_t channels = in / bpc;
  uint32_t entry = 0;
  for (uint32_t frame = 0; frame < framesPerGroup; ++frame) {
    uint32_t kept = 0;
    for (uint32_t channel = 0; channel < channels && channel < 32; ++channel) {
      if ((mask & (1u << channel)) == 0) continue;
      for (uint32_t b = 0; b < bpc && kept < out; ++b, ++kept) {
        const uint32_t source = frame * in + channel * bpc + b;
        if (entry < out * framesPerGroup) {
          map_[entry] = static_cast<uint8_t>(source);
          inverse_[source] = static_cast<uint8_t>(entry);
          ++entry;
        }
      }
    }
    // Unused output bytes of a frame stay "none", so each frame keeps its `out` slots.
    entry = (frame + 1) * out;
  }
  in_ = in;
  out_ = out;
  return kOk;
}

namespace {
/// The table lookup of one group: each output byte is the input byte its map names, or 0.
void Shuffle(const std::byte* group, const uint8_t* map, uint32_t count, std::byte* out) {
  for (uint32_t i = 0; i < count; ++i)
    out[i] = map[i] < DataPacker::kGroupBytes ? group[map[i]] : std::byte{0};
}
}  // namespace

void DataPacker::pack(const std::byte* source, uint32_t* inoutSourceBytes, std::byte* destination,
                      uint32_t* inoutDestinationBytes) const {
  if (in_ == out_) {
    const uint32_t n = std::min(*inoutSourceBytes, *inoutDestinationBytes);
    std::memcpy(destination, source, n);
    *inoutSourceBytes = n;
    *inoutDestinationBytes = n;
    return;
  }
  const uint32_t frames = std::min(*inoutDestinationBytes / out_, *inoutSourceBytes / in_);
  const uint32_t framesPerGroup = kGroupBytes / in_;
  uint32_t done = 0;
  for (; done + framesPerGroup <= frames; done += framesPerGroup)
    Shuffle(source + done * in_, map_, framesPerGroup * out_, destination + done * out_);
  for (; done < frames; ++done)  // What is left, frame by frame through the first frame's map.
    Shuffle(source + done * in_, map_, out_, destination + done * out_);
  *inoutSourceBytes = frames * in_;
  *inoutDestinationBytes = frames * out_;
}

void DataPacker::unpack(const std::byte* source, uint32_t* inoutSourceBytes, std::byte* destination,
                        uint32_t* inoutDestinationBytes) const {
  const uint32_t frames = std::min(*inoutSourceBytes / out_, *inoutDestinationBytes / in_);
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t b = 0; b < in_; ++b) {
      const uint8_t at = inverse_[b];
      destination[f * in_ + b] = at < out_ ? source[f * out_ + at] : std::byte{0};
    }
  }
  *inoutSourceBytes = frames * out_;
  *inoutDestinationBytes = frames * in_;
}

}  // namespace audio
