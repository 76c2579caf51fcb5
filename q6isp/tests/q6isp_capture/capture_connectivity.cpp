// The test image's board table: board 174 (T8Q) with the cameras that board 174 cannot reach
// placed where a scenario puts them, one or the other on I2C bus 1. Channel 1 takes a second wide
// camera, found through the wide position's probe list, on SIF 2 over LPDP links 7, 6 and 5;
// channel 5 the time-of-flight camera, found through the time-of-flight position's probe list, on
// SIF 3 over link 8. Every other field is T8Q's. The image
// runs on board 174 alone, so every family's table is this one. Test-only: the product image links
// the boards' own tables.
#include "q6isp/common/misc/Q8/connectivity_rows.h"
#include "q6isp/common/misc/Q8/connectivity_tables.h"

namespace board_tables {
namespace {

using namespace rows;

constexpr int32_t kSecondBus = 1;
constexpr unsigned kTele = 1, kTimeOfFlight = 5;

constexpr Table6 CaptureTable() {
  Table6 t = kT8QTable;
  sChannelConnectivity& tele = t[kTele].connectivity;
  tele.sensorBus = kSecondBus;
  tele.sif = 2;
  const int32_t teleLinks[] = {7, 6, 5};
  for (size_t i = 0; i < std::size(teleLinks); ++i) tele.lpdpLinks[i] = teleLinks[i];
  tele.probeList = _sensorArrayT8QWide;
  sChannelConnectivity& tof = t[kTimeOfFlight].connectivity;
  tof.sensorBus = kSecondBus;
  tof.sif = 3;
  tof.lpdpLinks[0] = 8;
  tof.probeList = _sensorArrayZ7vTolvane;
  return t;
}

constexpr Table6 kCaptureTable = CaptureTable();
constexpr std::array<sVirtualChannel, 4> kCaptureDefault = {kCaptureTable[0], kCaptureTable[1],
                                                            kCaptureTable[2], kCaptureTable[3]};
constexpr std::array<sMultiChannelGroup, 1> kCaptureDefaultGroups = {Group({0, 1})};

}  // namespace

const sConnectivityTables kConnectivityTables = {
    .z7vP1 = kCaptureTable,
    .z7vP2 = kCaptureTable,
    .z7vEvt = kCaptureTable,
    .z7vCard2 = kCaptureTable,
    .z7vCard3 = kCaptureTable,
    .z7vCard4 = kCaptureTable,
    .w905P1 = kCaptureTable,
    .w905P2 = kCaptureTable,
    .w905Evt = kCaptureTable,
    .w905Card1 = kCaptureTable,
    .w905Card2 = kCaptureTable,
    .t8q = kCaptureTable,
    .defaults = kCaptureDefault,
    .z7vGroups = kT8QGroups,
    .w905Groups = kT8QGroups,
    .t8qGroups = kT8QGroups,
    .defaultGroups = kCaptureDefaultGroups,
};

}  // namespace board_tables
