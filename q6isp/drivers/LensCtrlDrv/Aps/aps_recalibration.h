// A module's recalibration as the position system keeps it: read big-endian from one of the two
// blocks of the recalibration record that the host or the module memory provides.
#pragma once

#include <cstddef>
#include <cstdint>

struct sLCApsRecalibrationInfo {
  int16_t a, b, c;
  uint8_t version;
  float valueQ8[2];  ///< From values × 256.
  float valueQ4[2];  ///< From values × 16.
  uint32_t word;     ///< Little-endian in the record.
};

/// The recalibration record's bytes up to the end of its second block.
inline constexpr size_t kRecalibrationRecordBytes = 50;
