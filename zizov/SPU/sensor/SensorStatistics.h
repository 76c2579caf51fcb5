// The sample bookkeeping of each sensor, by name: when it started and stopped, for its clients and
// its own endpoint, where its stream had gaps, and a snapshot of its registers.
#pragma once

#include <array>
#include <cstdint>

#include "base/time.h"
#include "zizov/SPU/service/bytes.h"

struct SensorStatistics {
  struct Entry {
    const char* name;
    uint64_t stamp;        ///< µs.
    uint64_t last_sample;  ///< µs.
    uint32_t samples;      ///< Since the stamp.
    uint32_t total;
  };
  /// The entries, in order.
  enum : size_t {
    kStarted,
    kStopped,
    kEndpointStarted,
    kEndpointStopped,
    kGapOpened,
    kGapClosed,
    kNow,
    kEntries
  };

  const char* sensor;
  std::array<Entry, kEntries> entries;
  std::array<uint8_t, 16> registers;

  void Stamp(size_t entry, base::Micros time);
  /// An emitted sample.
  void Count(base::Micros time);
  /// "%-6s: ts=%llu samples=%u/%u last=%llu" for each entry of [first, last].
  void Print(size_t first, size_t last, spu::Reply& stream) const;
};

/// The record of "accel", "gyro", "compass" or "pressure"; null for any other name.
SensorStatistics* SPU_sensor_statistics(const char* sensor);
