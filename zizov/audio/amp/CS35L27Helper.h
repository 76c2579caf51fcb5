// Field arithmetic of the amplifier's serial-port registers: each call adds one channel's field to
// a (mask, value) pair for one masked write.
#pragma once

#include <cstdint>

#include "zizov/audio/core/check.h"

namespace audio::CS35L27Helper {

inline constexpr uint32_t kMaxinumNumberOfRxChannels = 2, kMaximumNumberOfTxChannels = 6;
inline constexpr uint32_t kChannelLocationMask = 0xFF;

/// Width code (bits - 8) / 4 for 8, 12, 16, 20 or 24 bits, at bits 4k.
[[nodiscard]] Status updateASPChannelWidthRegValue(bool isRx, uint32_t inChannelIndex,
                                                   uint32_t bits, uint32_t& mask, uint32_t& value);
void updateASPChannelEnableRegValue(bool isRx, uint32_t inChannelIndex, bool enable, uint32_t& mask,
                                    uint32_t& value);
/// The location register and the channel's byte lane in it.
[[nodiscard]] Status updateASPChannelLocationRegValue(bool isRx, uint32_t inChannelIndex,
                                                      uint32_t inBitOffset, uint32_t& address,
                                                      uint32_t& mask, uint32_t& value);

}  // namespace audio::CS35L27Helper
