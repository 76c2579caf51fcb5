// Reading a general-processing request and the values derived from it.
#include "q6isp/filters/Chronel/general_request.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"

namespace chronel::request {
namespace {

constexpr uint64_t kRangeExpansionNumerator = 0xDEFF00;
constexpr uint32_t kMaxBitDepth = 16;

template <typename T>
bool CopyAt(std::span<const std::byte> bytes, uint32_t offset, T& out) {
  // Offset 0 marks an absent section. The offset is compared with the size before the subtraction,
  // which would wrap otherwise: in 100 bytes, 8 bytes at offset 96 fail because only 4 are left.
  if (offset == 0 || offset > bytes.size() || sizeof(T) > bytes.size() - offset) return false;
  std::memcpy(&out, bytes.data() + offset, sizeof(T));
  return true;
}

// RangeOf relies on these limits: they keep its shifts in range and full scale above black, so its
// input gain has a non-zero divisor.
bool SensorValid(const sGeneralProcessSensor& s) {
  const uint32_t depth = s.bitDepth.get();
  if (depth < 1 || depth > kMaxBitDepth) return false;
  const uint32_t black = s.blackLevel.get(), white = s.whiteLevel.get();
  return black < (1u << depth) && white > black;
}

}  // namespace

bool Read(std::span<const std::byte> bytes, Request& request) {
  request = Request{};
  if (bytes.size() < sizeof(request.record)) return false;
  std::memcpy(&request.record, bytes.data(), sizeof(request.record));
  // A refused sensor section can still leave its bytes in request.sensor, so only hasSensor tells
  // whether they are usable.
  request.hasSensor = CopyAt(bytes, request.record.sensorOffset.get(), request.sensor) &&
                      SensorValid(request.sensor);
  request.hasRegeneration =
      CopyAt(bytes, request.record.regenerationOffset.get(), request.regeneration);
  return true;
}

SensorRange RangeOf(const sGeneralProcessSensor& s) {
  const uint32_t depth = s.bitDepth.get(), black = s.blackLevel.get();
  // For depth 10 and black 64: offset 64 << 6 = 4,096, input gain 262,144 / 960 = 273 (about 1.07
  // in 8.8), expansion gain 14,614,272 / 61,439 = 237.
  const uint32_t blackOffset = black << (kMaxBitDepth - depth);
  const uint32_t full = 1u << depth;
  // A black level close to full scale gives gains beyond 16 bits: they saturate, never wrap.
  return {.blackOffset = blackOffset,
          .inputGain = base::SaturateCast<uint16_t>(base::DivideOrZero(full << 8, full - black)),
          .rangeExpansionGain = base::SaturateCast<uint16_t>(
              base::DivideOrZero(kRangeExpansionNumerator, uint64_t{0xFFFF} - blackOffset))};
}

Gains DeriveGains(uint16_t g0, uint16_t g1, uint16_t g2, uint16_t toneA, uint16_t toneB) {
  // The shift by 14 makes a tone word of 16,384 neutral. Gains of 512, 256 and 384 at that tone
  // give a ratio of (512 << 12) / 256 = 8,192, or 2.0.
  const uint16_t red = base::SaturateCast<uint16_t>((uint32_t{g0} * toneA) >> 14);
  const uint16_t blue = base::SaturateCast<uint16_t>((uint32_t{g2} * toneB) >> 14);
  const uint32_t hi = std::max({red, g1, blue}), lo = std::min({red, g1, blue});
  const uint32_t ratio = base::DivideOrZero(hi << 12, lo);
  // The ratio carries 12 fractional bits, so 12 / ratio is 0 for every real gain set.
  const uint32_t shift = base::DivideOrZero(12u, ratio);
  return {.red = red, .blue = blue, .ratio = ratio, .shift = std::min<uint32_t>(shift, 15)};
}

}  // namespace chronel::request
