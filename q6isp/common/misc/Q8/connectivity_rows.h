// How the boards' connectivity tables are written: one row a channel as the boards give it, turned
// into the record the system configurator copies (record = channel), and a group of channels. With
// T8Q's table and groups, which a test image of board 174 varies channel by channel.
#pragma once

#include <array>
#include <initializer_list>

#include "q6isp/common/misc/Q8/position_probe_lists.h"
#include "q6isp/common/misc/channel_connectivity.h"

namespace board_tables::rows {

/// One row of a table as the boards give it; every field not named is -1 (0 for the link flag
/// and the record's last word).
struct sRow {
  const char* name;
  int32_t sensor, focus, strobeA, strobeB, sif, mipi;
  std::array<int32_t, 5> units;
  std::initializer_list<int32_t> links;  ///< In order; the rest -1.
  int32_t linkWord, aux;
  const sSensorProbeRow* probeList;
  int32_t hsLevel;
  uint64_t linkRate;
  std::array<int32_t, 4> training;
  std::array<int32_t, 5> reserved = {-1, -1, -1, -1, -1};
};

constexpr sVirtualChannel Record(int32_t channel, const sRow& row) {
  sVirtualChannel record{};
  record.channel = channel;
  record.group = -1;
  sChannelConnectivity& c = record.connectivity;
  c.sensorBus = row.sensor;
  c.focusBus = row.focus;
  c.strobeABus = row.strobeA;
  c.strobeBBus = row.strobeB;
  c.sif = row.sif;
  c.mipi = row.mipi;
  for (size_t i = 0; i < 5; ++i) c.units[i] = row.units[i];
  for (int32_t& link : c.lpdpLinks) link = -1;
  size_t n = 0;
  for (const int32_t link : row.links) c.lpdpLinks[n++] = link;
  for (size_t i = 0; i < 5; ++i) c.reserved0[i] = row.reserved[i];
  c.linkWord = row.linkWord;
  c.linkFlag = 0;
  c.aux = row.aux;
  c.probeList = row.probeList;
  c.hsLevel = row.hsLevel;
  c.linkRate = row.linkRate;
  for (size_t i = 0; i < 4; ++i) c.training[i] = row.training[i];
  for (size_t i = 0; row.name[i] != '\0' && i + 1 < sizeof c.name; ++i) c.name[i] = row.name[i];
  return record;
}

using Table6 = std::array<sVirtualChannel, 6>;

constexpr Table6 Table(const std::array<sRow, 6>& rows) {
  Table6 table{};
  for (size_t i = 0; i < rows.size(); ++i) table[i] = Record(static_cast<int32_t>(i), rows[i]);
  return table;
}

inline constexpr uint64_t k7G9 = 7'900'000'000;
inline constexpr uint64_t k5G4 = 5'400'000'000;

constexpr sMultiChannelGroup Group(std::initializer_list<uint32_t> members) {
  sMultiChannelGroup group{.master = -1, .master3A = -1, .count = 0, .members = {}};
  for (const uint32_t member : members) group.members[group.count++] = member;
  return group;
}

// T8Q.

inline constexpr Table6 kT8QTable = Table({{
    {"BackWide",
     0,
     0,
     3,
     3,
     0,
     0,
     {0, 0, 0, 0, 1},
     {9, 10, 11},
     0,
     11,
     _sensorArrayT8QWide,
     300,
     k7G9,
     {1, 15, 12, 7}},
    {"BackTele",
     -1,
     -1,
     -1,
     -1,
     2,
     0,
     {1, 2, 1, -1, -1},
     {},
     0,
     -1,
     nullptr,
     300,
     k5G4,
     {1, 15, 12, 7}},
    {"FrontRGB",
     2,
     -1,
     -1,
     -1,
     3,
     0,
     {-1, 1, 1, -1, -1},
     {},
     0,
     -1,
     _sensorArrayT8QFCAM,
     450,
     k5G4,
     {3, 15, 12, 7}},
    {"FrontIR",
     3,
     -1,
     -1,
     -1,
     3,
     0,
     {-1, 1, 1, -1, -1},
     {},
     0,
     -1,
     nullptr,
     400,
     k5G4,
     {1, 12, 10, 7}},
    {"BackSWide",
     -1,
     -1,
     -1,
     -1,
     4,
     0,
     {4, 4, 4, -1, -1},
     {7, 6, 5},
     7,
     2,
     nullptr,
     300,
     k5G4,
     {3, 15, 9, 7}},
    {"BackTolvane",
     -1,
     -1,
     -1,
     -1,
     3,
     0,
     {4, 3, 3, -1, -1},
     {8},
     1,
     8,
     nullptr,
     350,
     k5G4,
     {1, 15, 13, 7}},
}});

inline constexpr std::array<sMultiChannelGroup, 2> kT8QGroups = {Group({0, 1}), Group({2, 3})};

}  // namespace board_tables::rows
