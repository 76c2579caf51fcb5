// An I/O-reporting channel that accounts the time spent in each state, and the entries to it. The
// states have names, or are chosen by a value against thresholds. Until it is set up it ignores
// changes.
#pragma once

#include <cstdint>
#include <span>

#include "base/time.h"

class ResidencyChannel {
 public:
  static constexpr const char* kOffOn[] = {"OFF", "ON"};
  static constexpr const char* kPowerModes[] = {"OFF", "LNM", "LPM"};

  /// Starts in state 0. Both calls block until the host has seen the channel. Answers whether the
  /// channel could be registered.
  bool setUp(uint64_t id, const char* name, const char* group, std::span<const char* const> states);
  /// One state for each threshold (in decreasing order), then "off", in which it starts.
  void setUpByValue(uint64_t id, const char* name, const char* group,
                    std::span<const uint32_t> thresholds);

  void reset();
  void setState(uint32_t state);
  /// 0 is "off"; otherwise the first threshold not above the value, or else the last.
  void setByValue(uint32_t value);

 private:
  struct Residency {
    uint32_t microseconds;
    uint32_t entries;
  };

  bool Register(uint64_t id, const char* name, const char* group, size_t count, uint32_t initial);
  uint64_t Report(uint32_t state, uint64_t& entries);

  base::Micros last_change_{};
  uint32_t current_ = 0;
  std::span<Residency> states_;
  std::span<uint32_t> thresholds_;
};
