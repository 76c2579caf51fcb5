// How a scenario feeds one client's frames to the encoder: in groups that the firmware can hold,
// or one at a time with a COMPLETE after the last so that reordered frames all come out. Frames
// that end done are handed back for collection.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "rig/hosts/cendro2/encoder_client.h"

namespace rig {

struct EncodeLoop {
  EncoderClient& client;
  uint32_t client_id;
  uint32_t codec;
  uint32_t width, height;
  /// The ENCODE record of display frame `n`, whose planar 4:2:0 picture is given.
  std::function<std::vector<std::byte>(uint32_t n, std::span<const uint8_t> picture)> record;
  /// Takes the frame whose coded-data header is at the address.
  std::function<void(uint32_t header)> collect;
  /// Every picture sent, in display order.
  std::vector<uint8_t>& source;
  /// The planar 4:2:0 picture of display frame `n`; the moving box when not given.
  std::function<std::vector<uint8_t>(uint32_t n)> picture = {};
};

/// Encodes frames 0 to `frames` - 1; answers the ENCODE statuses in frame order.
std::vector<uint32_t> EncodeHeld(const EncodeLoop& loop, uint32_t frames);
/// The same ending in a COMPLETE; answers the display numbers in the order they ended.
std::vector<uint32_t> EncodeWithReordering(const EncodeLoop& loop, uint32_t frames);

}  // namespace rig
