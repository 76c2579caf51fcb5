#include "zizov/audio/amp/CS35L27Helper.h"

#include "zizov/wire/speaker_amp.h"

namespace audio::CS35L27Helper {
namespace {

namespace chip = spu::speaker_amp;

constexpr uint32_t kHelperLogLevel = 3;

/// The helper's checks log at their own level.
Status CheckFailed(const char* text) {
  SPU_log(kHelperLogLevel, __FILE_NAME__, __LINE__, "CheckMacros: (%s) %s", "CS35L27Helper", text);
  return kBadArgument;
}

Status CheckChannel(bool isRx, uint32_t inChannelIndex) {
  if (isRx && !(inChannelIndex < kMaxinumNumberOfRxChannels))
    return CheckFailed("inChannelIndex < kMaxinumNumberOfRxChannels");
  if (!isRx && !(inChannelIndex < kMaximumNumberOfTxChannels))
    return CheckFailed("inChannelIndex < kMaximumNumberOfTxChannels");
  return kOk;
}

}  // namespace

Status updateASPChannelWidthRegValue(bool isRx, uint32_t inChannelIndex, uint32_t bits,
                                     uint32_t& mask, uint32_t& value) {
  SPU_TRY(CheckChannel(isRx, inChannelIndex));
  if (bits < 8 || bits > 24 || bits % 4 != 0) return CheckFailed("false");
  const uint32_t code = (bits - 8) / 4;
  mask |= 7u << (4 * inChannelIndex);
  value |= code << (4 * inChannelIndex);
  return kOk;
}

void updateASPChannelEnableRegValue(bool isRx, uint32_t inChannelIndex, bool enable, uint32_t& mask,
                                    uint32_t& value) {
  const uint32_t bit = isRx ? 0x10000u << inChannelIndex : 1u << inChannelIndex;
  mask |= bit;
  value = (enable ? bit : 0) | (value & ~mask);
}

Status updateASPChannelLocationRegValue(bool isRx, uint32_t inChannelIndex, uint32_t inBitOffset,
                                        uint32_t& address, uint32_t& mask, uint32_t& value) {
  SPU_TRY(CheckChannel(isRx, inChannelIndex));
  if (!(inBitOffset <= kChannelLocationMask))
    return CheckFailed("inBitOffset <= kChannelLocationMask");
  address = isRx ? chip::kAspRxLocation : chip::kAspTxLocation0 + 4 * (inChannelIndex / 2);
  const uint32_t shift = 16 * (inChannelIndex % 2);
  mask = kChannelLocationMask << shift;
  value = inBitOffset << shift;
  return kOk;
}

}  // namespace audio::CS35L27Helper
