// A general-processing request as the frame history reads it from the host's record: its sections
// bounded to the request buffer, a sensor section that describes no range counted as absent, and
// the values derived from the sensor range and the white-balance gains.
#pragma once

#include <cstdint>
#include <span>

#include "q6isp/filters/Chronel/chronel_records.h"

namespace chronel::request {

struct Request {
  sGeneralProcessRequest record{};
  bool hasSensor = false;
  sGeneralProcessSensor sensor{};
  bool hasRegeneration = false;
  sGeneralProcessRegeneration regeneration{};
};

/// False when the buffer cannot hold the record. A section whose offset and size do not fit the
/// buffer is absent; so is a sensor section with a bit depth outside 1-16, a black level at or
/// above full scale, or a white level at or below black.
bool Read(std::span<const std::byte> bytes, Request& request);

struct SensorRange {
  uint32_t blackOffset;         ///< The black level on a 16-bit scale.
  uint16_t inputGain;           ///< 8.8: full scale over the range above black.
  uint16_t rangeExpansionGain;  ///< 0xDEFF00 / (0xFFFF - black offset).
};
/// For a section that Read accepted.
SensorRange RangeOf(const sGeneralProcessSensor& sensor);

struct Gains {
  uint16_t red, blue;  ///< The first and third gains scaled by their tone words, saturated.
  uint32_t ratio;      ///< 4.12: the largest of red, green, blue over the smallest.
  uint32_t shift;      ///< 12 / ratio.
};
Gains DeriveGains(uint16_t g0, uint16_t g1, uint16_t g2, uint16_t toneA, uint16_t toneB);

}  // namespace chronel::request
