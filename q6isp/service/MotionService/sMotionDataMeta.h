// The motion record: one sample of the always-on processor's motion link, decoded by the motion
// capture filter, stored in the motion service and posted to the lens controllers. The record is
// cleared before it is filled, so every field that a layout does not write reads 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/service/MotionService/CMotionService.h"

/// `packType`: what the record holds after its two time fields.
enum eMotionDataPackType : uint32_t {
  kMotionPackRaw = 0,      ///< `raw`: the first 64 bytes of the sample as it arrived.
  kMotionPackDecoded = 2,  ///< The decoded fields; the only kind the motion service hands out.
};

struct sMotionDataMeta {
  static constexpr size_t kRawOffset = 20, kRawSize = 64;

  uint64_t ispTimeCode;   ///< ISP time code of the read pass that took the sample (6 MHz).
  uint64_t aopTimeStamp;  ///< The always-on processor's time of the sample, µs.
  uint32_t packType;      ///< eMotionDataPackType.
  // kMotionPackDecoded: the fields below. kMotionPackRaw: `raw()` in their place.
  uint16_t reserved20;
  uint16_t motionMode;    ///< The sample's mode byte.
  _sQuaternion attitude;  ///< w, x, y, z.
  float gravity[3];       ///< g, in the body frame.
  uint32_t reserved68;
  _sQuaternion predictedAttitude;  ///< w, x, y, z.
  float acceleration[3];           ///< g; samples of 82 bytes and more.
  uint8_t accelerationFlags;       ///< Bit 0: valid; samples of 82 bytes and more.
  float bias;                      ///< Samples of 82 bytes and more.
  float rotation[3];               ///< rad/s; samples of 94 bytes.
  uint8_t latencyMs;               ///< Samples of 82 bytes and more.
  uint32_t errorCount;             ///< The filter's packet error count when the record was posted.
  std::byte reserved[24];

  /// kMotionPackRaw: the first 64 bytes of the sample as it arrived, from byte 20.
  std::span<uint8_t, kRawSize> raw() {
    return std::span<uint8_t, kRawSize>(reinterpret_cast<uint8_t*>(this) + kRawOffset, kRawSize);
  }
  std::span<const uint8_t, kRawSize> raw() const {
    return std::span<const uint8_t, kRawSize>(reinterpret_cast<const uint8_t*>(this) + kRawOffset,
                                              kRawSize);
  }
};
static_assert(sizeof(sMotionDataMeta) == 168);
static_assert(offsetof(sMotionDataMeta, packType) == 16 &&
              offsetof(sMotionDataMeta, reserved20) == sMotionDataMeta::kRawOffset);
static_assert(offsetof(sMotionDataMeta, motionMode) == 22 &&
              offsetof(sMotionDataMeta, attitude) == 24 &&
              offsetof(sMotionDataMeta, gravity) == 56 &&
              offsetof(sMotionDataMeta, predictedAttitude) == 72);
static_assert(offsetof(sMotionDataMeta, acceleration) == 104 &&
              offsetof(sMotionDataMeta, accelerationFlags) == 116 &&
              offsetof(sMotionDataMeta, bias) == 120 &&
              offsetof(sMotionDataMeta, rotation) == 124 &&
              offsetof(sMotionDataMeta, latencyMs) == 136);
static_assert(offsetof(sMotionDataMeta, errorCount) == 140);
