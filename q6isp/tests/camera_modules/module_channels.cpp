// The board tables of the camera-module test image: the channel records of boards 174 (T8Q) and
// 224 (default table), and the one position that boards 175 and 172 give a scenario each (W905
// front, Z7v back time of flight); the probe walk and the margin callback.
#include "q6isp/tests/camera_modules/module_channels.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"
#include "vrn/os/environment.h"

namespace modules_test {
namespace {

/// One channel record's fields that the sensors read.
struct ChannelRow {
  uint32_t board;
  unsigned channel;
  const char* name;
  int32_t sensor_bus, focus_bus, strobe_a, strobe_b, sif, mipi;
  std::array<int32_t, 5> units;
  std::array<int32_t, 12> lpdp_links;
  int32_t link_word, aux, hs_level;
  uint64_t link_rate;
  std::array<int32_t, 4> training;
  /// The five words after the LPDP links; only the default table sets them.
  std::array<int32_t, 5> after_links = {};
};

constexpr int32_t kNone = -1;

/// The links in use, in order; the rest of the twelve none.
constexpr std::array<int32_t, 12> Links(std::initializer_list<int32_t> used) {
  std::array<int32_t, 12> links{};
  links.fill(kNone);
  std::copy(used.begin(), used.end(), links.begin());
  return links;
}

constexpr std::array<int32_t, 12> kNoLinks = Links({});
/// The default table's channels 1-3.
constexpr std::array<int32_t, 12> kDefaultLinks = {0, 1, kNone, kNone, kNone, kNone,
                                                   0, 0, 0,     0,     0,     0};
constexpr std::array<int32_t, 5> kDefaultAfterLinks = {0, 1, 2, 3, 0};
constexpr std::array<int32_t, 5> kDefaultUnits = {kNone, 1, 1, kNone, kNone};

constexpr ChannelRow kRows[] = {
    {174,
     0,
     "BackWide",
     0,
     0,
     3,
     3,
     0,
     0,
     {0, 0, 0, 0, 1},
     Links({9, 10, 11}),
     0,
     11,
     300,
     7'900'000'000,
     {1, 15, 12, 7}},
    {174,
     1,
     "BackTele",
     kNone,
     kNone,
     kNone,
     kNone,
     2,
     0,
     {1, 2, 1, kNone, kNone},
     kNoLinks,
     0,
     kNone,
     300,
     5'400'000'000,
     {1, 15, 12, 7}},
    {174,
     2,
     "FrontRGB",
     2,
     kNone,
     kNone,
     kNone,
     3,
     0,
     {kNone, 1, 1, kNone, kNone},
     kNoLinks,
     0,
     kNone,
     450,
     5'400'000'000,
     {3, 15, 12, 7}},
    {174,
     3,
     "FrontIR",
     3,
     kNone,
     kNone,
     kNone,
     3,
     0,
     {kNone, 1, 1, kNone, kNone},
     kNoLinks,
     0,
     kNone,
     400,
     5'400'000'000,
     {1, 12, 10, 7}},
    {174,
     4,
     "BackSWide",
     kNone,
     kNone,
     kNone,
     kNone,
     4,
     0,
     {4, 4, 4, kNone, kNone},
     Links({7, 6, 5}),
     7,
     2,
     300,
     5'400'000'000,
     {3, 15, 9, 7}},
    {174,
     5,
     "BackTolvane",
     kNone,
     kNone,
     kNone,
     kNone,
     3,
     0,
     {4, 3, 3, kNone, kNone},
     Links({8}),
     1,
     8,
     350,
     5'400'000'000,
     {1, 15, 13, 7}},
    {224, 0, "", 0, 0, 0, 0, 0, 0, {0, 0, 0, 0, 1}, Links({0, 1, 2}), 0, 0, 300, 0, {0, 0, 0, 0}},
    {224,
     1,
     "",
     2,
     2,
     2,
     2,
     1,
     0,
     kDefaultUnits,
     kDefaultLinks,
     3,
     kNone,
     0,
     0,
     {0, 0, 0, 0},
     kDefaultAfterLinks},
    {224,
     2,
     "",
     2,
     2,
     2,
     2,
     0,
     0,
     kDefaultUnits,
     kDefaultLinks,
     0,
     kNone,
     0,
     0,
     {0, 0, 0, 0},
     kDefaultAfterLinks},
    {224,
     3,
     "",
     3,
     3,
     3,
     3,
     0,
     0,
     kDefaultUnits,
     kDefaultLinks,
     0,
     kNone,
     0,
     0,
     {0, 0, 0, 0},
     kDefaultAfterLinks},
    {175,
     2,
     "FrontRGB",
     6,
     kNone,
     kNone,
     kNone,
     2,
     0,
     {2, 2, 1, kNone, kNone},
     Links({1, 0}),
     0,
     0,
     325,
     5'400'000'000,
     {1, 15, 12, 7}},
    // Board 172's wide position for its rear flash: strobe A and B on bus 5.
    {172,
     0,
     "BackWide",
     4,
     4,
     5,
     5,
     0,
     0,
     {0, 0, 0, 0, kNone},
     Links({2, 4, 3}),
     2,
     9,
     300,
     7'900'000'000,
     {1, 15, 12, 7}},
    // ---- The IMX353 family's boards: 164 and 161 as the default table's channels 0 and 1, and
    // Z7v's tele camera (bus 8, LPDP links 10, 9, 11, link word 1, 450 mV) on board 172.
    {161, 0, "", 0, 0, 0, 0, 0, 0, {0, 0, 0, 0, 1}, Links({0, 1, 2}), 0, 0, 300, 0, {0, 0, 0, 0}},
    {164, 0, "", 0, 0, 0, 0, 0, 0, {0, 0, 0, 0, 1}, Links({0, 1, 2}), 0, 0, 300, 0, {0, 0, 0, 0}},
    {164,
     1,
     "",
     2,
     2,
     2,
     2,
     1,
     0,
     kDefaultUnits,
     kDefaultLinks,
     3,
     kNone,
     0,
     0,
     {0, 0, 0, 0},
     kDefaultAfterLinks},
    {172,
     1,
     "BackTele",
     8,
     8,
     5,
     5,
     1,
     0,
     {1, 1, 1, kNone, kNone},
     Links({10, 9, 11}),
     1,
     5,
     450,
     7'900'000'000,
     {1, 15, 9, 7}},
    // ---- End of the IMX353 family's boards.
    // Board 172's face-depth position (pj): the projector on bus 0, its capacitance monitor on
    // bus 7 (strobe B).
    {172,
     3,
     "FrontHalvex",
     0,
     kNone,
     0,
     7,
     2,
     1,
     {kNone, kNone, kNone, kNone, kNone},
     kNoLinks,
     0,
     0,
     300,
     0,
     {0, 0, 0, 0}},
    {172,
     5,
     "BackTolvane",
     9,
     kNone,
     kNone,
     kNone,
     3,
     0,
     {4, 3, 3, kNone, kNone},
     Links({8}),
     1,
     8,
     350,
     5'400'000'000,
     {1, 15, 13, 7}},
    // ---- s2: board 175's wide (IMX503, bus 4) and super-wide (IMX372, bus 5) positions.
    {175,
     0,
     "BackWide",
     4,
     kNone,
     kNone,
     kNone,
     0,
     0,
     {0, 0, 0, 0, 1},
     Links({9, 10, 11}),
     0,
     11,
     450,
     7'900'000'000,
     {1, 15, 12, 7}},
    {175,
     4,
     "BackSWide",
     5,
     kNone,
     kNone,
     kNone,
     4,
     0,
     {4, 4, 4, kNone, kNone},
     Links({7, 6, 5}),
     0x0C,
     2,
     300,
     5'400'000'000,
     {3, 15, 9, 7}},
    // ---- s2 end.
};

struct BusRow {
  uint32_t board;
  unsigned bus;
  int master;
};
/// Synthetic: where the rig carries the logical buses of boards 175 and 172.
constexpr BusRow kBusRows[] = {
    {175, 6, 2},
    {172, 9, 1},
    // ---- s2: board 175's wide and super-wide buses (synthetic: masters 0 and 1).
    {175, 4, 0},
    {175, 5, 1},
    // ---- s2 end.
    // ---- fl: board 172's flash bus 5, a bridge of the camera PMU on the board (synthetic: master
    // 3).
    {172, 5, 3},
    // ---- fl end.
    // ---- The IMX353 family's: board 172's tele camera on bus 8 (synthetic: master 2).
    {172, 8, 2},
    // ---- pj: board 172's bus 7, the face-depth projector's capacitance monitor (synthetic:
    // master 2).
    {172, 7, 2},
    // ---- pj end.
};

std::array<const sSensorProbeRow*, kChannels> probe_lists{};
std::array<size_t, kChannels> matched_rows{};
std::array<CImageSensor*, kChannels> sensors{};
std::array<uint32_t, kChannels> margins{};

uint32_t Board() { return CEnvironment::instance->PlatformId(); }

uint32_t MarginOf(void* context, eDeviceI2CUpdateType) {
  return *static_cast<const uint32_t*>(context);
}

}  // namespace

int MasterOfBus(uint32_t board, unsigned bus) {
  for (const BusRow& row : kBusRows) {
    if (row.board == board && row.bus == bus) return row.master;
  }
  return bus < 4 ? static_cast<int>(bus) : -1;
}

void ConnectivityFill(CSystemConfiguratorDouble& configurator) {
  for (const ChannelRow& row : kRows) {
    if (row.board != Board()) continue;
    sChannelConnectivity& record = configurator.ConnectivityOf(row.channel);
    record.sensorBus = row.sensor_bus;
    record.focusBus = row.focus_bus;
    record.strobeABus = row.strobe_a;
    record.strobeBBus = row.strobe_b;
    record.sif = row.sif;
    record.mipi = row.mipi;
    std::memcpy(record.units, row.units.data(), sizeof record.units);
    static_assert(sizeof record.lpdpLinks == sizeof row.lpdp_links &&
                  sizeof record.reserved0 == sizeof row.after_links);
    std::memcpy(record.lpdpLinks, row.lpdp_links.data(), sizeof record.lpdpLinks);
    std::memcpy(record.reserved0, row.after_links.data(), sizeof record.reserved0);
    record.linkWord = row.link_word;
    record.aux = row.aux;
    record.hsLevel = row.hs_level;
    record.linkRate = row.link_rate;
    std::memcpy(record.training, row.training.data(), sizeof record.training);
    std::snprintf(record.name, sizeof record.name, "%s", row.name);
  }
}

CSMBusController* SensorBus(unsigned channel) {
  const sChannelConnectivity* record = CSystemConfigurator::instance->ConnectivitiesGet(channel);
  if (record == nullptr || record->sensorBus < 0) return nullptr;
  return CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(record->sensorBus));
}

void ProbeListSet(unsigned channel, const sSensorProbeRow* rows) {
  probe_lists.at(channel) = rows;
  matched_rows.at(channel) = 0;
}

static CImageSensor* WalkRows(unsigned channel, const sSensorModuleDeviceData* data,
                              unsigned char configuration) {
  const sSensorProbeRow* rows = probe_lists.at(channel);
  CSMBusController* bus = SensorBus(channel);
  if (rows == nullptr || bus == nullptr) return nullptr;
  size_t count = 0;
  while (rows[count].probe != nullptr) ++count;
  if (count == 0) return nullptr;
  char name[vrn::kNameSize];
  std::snprintf(name, sizeof name, "Capture%uSensor", channel);
  const size_t start = matched_rows[channel] < count ? matched_rows[channel] : 0;
  size_t row = start;
  do {
    CImageSensor* sensor =
        rows[row].probe(bus, name, CRoot::Instance(), data, configuration, channel);
    if (sensor != nullptr) {
      matched_rows[channel] = row;
      SensorDelete(channel);
      sensors[channel] = sensor;
      return sensor;
    }
    row = (row + 1) % count;
  } while (row != start);
  return nullptr;
}

CImageSensor* ProbeWalk(unsigned channel, const sSensorModuleDeviceData* data,
                        unsigned char configuration) {
  CImageSensor* sensor = WalkRows(channel, data, configuration);
  if (sensor == nullptr) CLogger::Print("No sensor found on channel %zu !\n", size_t{channel});
  return sensor;
}

CImageSensor* SensorOf(unsigned channel) { return sensors.at(channel); }

void SensorDelete(unsigned channel) {
  delete sensors.at(channel);
  sensors[channel] = nullptr;
}

void MarginSet(unsigned channel, uint32_t microseconds) {
  margins.at(channel) = microseconds;
  if (CSMBusController* bus = SensorBus(channel))
    bus->RegisterVBlankMargin(MarginOf, &margins[channel]);
}

}  // namespace modules_test
