// The boards' connectivity tables, one record a channel (record = channel), and their group
// tables. Each family's first table is written out whole; its others are that table with the
// fields that differ changed, as the boards' revisions changed them.
#include "q6isp/common/misc/Q8/connectivity_tables.h"

#include <array>
#include <initializer_list>

#include "q6isp/common/misc/Q8/connectivity_rows.h"
#include "q6isp/common/misc/Q8/position_probe_lists.h"

namespace board_tables {
namespace {

using namespace rows;

// Z7v.

constexpr Table6 kZ7vP1 = Table({{
    {"BackWide",
     4,
     4,
     5,
     5,
     0,
     0,
     {0, 0, 0, 0, -1},
     {2, 4, 3},
     2,
     9,
     _sensorArrayZ7vWide,
     300,
     k7G9,
     {1, 15, 12, 7}},
    {"BackTele",
     8,
     8,
     5,
     5,
     1,
     0,
     {1, 1, 1, -1, -1},
     {10, 9, 11},
     1,
     5,
     _sensorArrayZ7vTele,
     450,
     k7G9,
     {1, 15, 9, 7}},
    {"FrontRGB",
     6,
     -1,
     -1,
     -1,
     2,
     0,
     {2, 2, 2, -1, -1},
     {0, 1},
     3,
     0,
     _sensorArrayZ7vFront,
     325,
     k5G4,
     {1, 15, 12, 7}},
    {"FrontIR",
     7,
     -1,
     11,
     7,
     3,
     0,
     {-1, 1, 1, -1, -1},
     {},
     0,
     -1,
     _sensorArrayZ7vCevarn,
     400,
     k5G4,
     {1, 12, 10, 7}},
    {"BackSWide",
     5,
     -1,
     5,
     5,
     4,
     0,
     {4, 4, 4, -1, -1},
     {7, 6, 5},
     7,
     2,
     _sensorArrayZ7vSWide,
     300,
     k5G4,
     {1, 15, 9, 7}},
    {"BackTolvane",
     9,
     -1,
     -1,
     -1,
     3,
     0,
     {4, 3, 3, -1, -1},
     {8},
     1,
     8,
     _sensorArrayZ7vTolvane,
     350,
     k5G4,
     {1, 15, 13, 7}},
}});

// Hands out a reference so that the functions below can edit a copied table in place. The index is
// the channel number, because Table stores record i as channel i.
constexpr sChannelConnectivity& At(Table6& table, size_t channel) {
  return table[channel].connectivity;
}

// Channel 1 moves from bus 8 to 6 for sensor and focus, and channel 2 from 6 to 2. The two moves
// belong together: with only the first, both channels would name sensor bus 6. Channel 5 loses its
// sensor bus.
constexpr Table6 Z7vP2() {
  Table6 t = kZ7vP1;
  At(t, 1).sensorBus = 6;
  At(t, 1).focusBus = 6;
  At(t, 1).hsLevel = 300;
  At(t, 2).sensorBus = 2;
  At(t, 2).hsLevel = 300;
  At(t, 3).strobeABus = 0;
  At(t, 5).sensorBus = -1;
  return t;
}

// Starts from P2, so its bus moves and levels carry over, and a change to Z7vP2 reaches this table
// too. Channel 1's training words go from {1, 15, 9, 7} to {3, 15, 12, 7}; channels 2 and 4 change
// only the first word.
constexpr Table6 Z7vEvt() {
  Table6 t = Z7vP2();
  for (const size_t channel : {1, 2, 4}) At(t, channel).training[0] = 3;
  // The board's EVT+ table gives channel 1 the third training word 12.
  At(t, 1).training[2] = 12;
  return t;
}

/// What development cards 2 to 4 share: third training word 13 on channels 0, 1 and 4, 14 on 2.
constexpr Table6 Z7vDevelopment() {
  // The base is P1, not P2, so P2's bus moves are absent here and Z7vCard4 has to repeat the ones
  // it needs. Channels 3 and 5 keep their P1 training words.
  Table6 t = kZ7vP1;
  for (const size_t channel : {0, 1, 4}) At(t, channel).training[2] = 13;
  At(t, 2).training[2] = 14;
  return t;
}

constexpr Table6 Z7vCard2() {
  Table6 t = Z7vDevelopment();
  At(t, 0).linkWord = 6;
  // The same three links as in P1, in another order: {10, 9, 11} becomes {11, 10, 9}.
  At(t, 1).lpdpLinks[0] = 11;
  At(t, 1).lpdpLinks[1] = 10;
  At(t, 1).lpdpLinks[2] = 9;
  At(t, 1).linkWord = 7;
  At(t, 3).strobeABus = 0;
  At(t, 3).strobeBBus = -1;
  At(t, 3).probeList = _sensorArray;
  // Channel 5 is largely redefined: its units go from {4, 3, 3, -1, -1} to {4, 4, 4, 2, -1} and
  // its level from 350 to 300. Its sif becomes 4, the value channel 4 already has in this table.
  sChannelConnectivity& tof = At(t, 5);
  tof.strobeABus = 9;
  tof.sif = 4;
  for (size_t i = 0; i < 5; ++i) tof.units[i] = std::array<int32_t, 5>{4, 4, 4, 2, -1}[i];
  tof.linkWord = 0;
  tof.hsLevel = 300;
  return t;
}

// Differs from the shared development table only in the last two units of channel 5, which go from
// -1 and -1 to 0 and 1.
constexpr Table6 Z7vCard3() {
  Table6 t = Z7vDevelopment();
  for (size_t i = 0; i < 5; ++i) At(t, 5).units[i] = std::array<int32_t, 5>{4, 3, 3, 0, 1}[i];
  return t;
}

// Makes the same bus and strobe changes as P2 on channels 1 to 3, but keeps P1's levels of 450 and
// 325 and leaves channel 5 on sensor bus 9.
constexpr Table6 Z7vCard4() {
  Table6 t = Z7vDevelopment();
  At(t, 1).sensorBus = 6;
  At(t, 1).focusBus = 6;
  At(t, 2).sensorBus = 2;
  At(t, 3).strobeABus = 0;
  return t;
}

// W905.

constexpr Table6 kW905P1 = Table({{
    {"BackWide",
     4,
     4,
     3,
     3,
     0,
     0,
     {0, 0, 0, 0, -1},
     {9, 10, 7},
     7,
     9,
     _sensorArrayW905Wide,
     450,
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
     _sensorArray,
     300,
     k5G4,
     {1, 15, 12, 7}},
    {"FrontRGB",
     6,
     -1,
     -1,
     -1,
     2,
     0,
     {2, 2, 1, -1, -1},
     {1, 0},
     0,
     0,
     _sensorArrayW905Front,
     325,
     k5G4,
     {1, 15, 12, 7}},
    {"FrontIR",
     7,
     -1,
     0,
     7,
     3,
     0,
     {-1, 1, 1, -1, -1},
     {},
     3,
     -1,
     _sensorArrayW905Cevarn,
     400,
     k5G4,
     {1, 12, 10, 7}},
    {"BackSWide",
     5,
     -1,
     3,
     3,
     4,
     0,
     {3, 4, 0, -1, -1},
     {3, 4, 5},
     7,
     2,
     _sensorArrayW905SWide,
     300,
     k7G9,
     {1, 15, 9, 7}},
    {"BackTolvane",
     -1,
     -1,
     -1,
     -1,
     1,
     1,
     {4, 1, 1, -1, -1},
     {8},
     0,
     8,
     _sensorArrayZ7vTolvane,
     300,
     k5G4,
     {1, 15, 13, 7}},
}});

// Turns P1's {9, 10, 7} into {7, 10, 9}. Only three entries are written, as Record has already
// filled the rest with -1.
constexpr void W905WideLinksReversed(Table6& t) {
  At(t, 0).lpdpLinks[0] = 7;
  At(t, 0).lpdpLinks[1] = 10;
  At(t, 0).lpdpLinks[2] = 9;
}

// Besides the link order, the levels of channels 0 and 2 drop to 300, from 450 and 325.
constexpr Table6 W905P2() {
  Table6 t = kW905P1;
  W905WideLinksReversed(t);
  At(t, 0).hsLevel = 300;
  At(t, 2).hsLevel = 300;
  return t;
}

// Inherits the reversed links and lower levels from P2. Only channels 2 and 4 get the first
// training word 3; the others stay at 1.
constexpr Table6 W905Evt() {
  Table6 t = W905P2();
  for (const size_t channel : {2, 4}) At(t, channel).training[0] = 3;
  return t;
}

// Built on P1, so channel 0 keeps its original link order and its level of 450. Channel 3 trades
// its own probe list for the general one, which channel 1 already has.
constexpr Table6 W905Card1() {
  Table6 t = kW905P1;
  for (const size_t channel : {0, 1, 4}) At(t, channel).training[2] = 13;
  At(t, 2).training[2] = 14;
  At(t, 3).probeList = _sensorArray;
  return t;
}

// Card 1's table with only the wide links reversed. P2's lower levels are not taken over, so
// channel 0 stays at 450.
constexpr Table6 W905Card2() {
  Table6 t = W905Card1();
  W905WideLinksReversed(t);
  return t;
}

// The default table: four unnamed channels.

constexpr std::array<int32_t, 5> kDefaultTail = {0, 1, 2, 3, 0};
// All twelve entries are spelled out because Record fills unnamed links with -1, and the last six
// have to be 0.
constexpr std::initializer_list<int32_t> kDefaultLinks = {0, 1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0};

// Channel numbers are passed by hand here, as Table only builds six-channel tables. Each must
// equal its position, because lookups take the record's index as the channel.
constexpr std::array<sVirtualChannel, 4> kDefault = {
    Record(0, {"",
               0,
               0,
               0,
               0,
               0,
               0,
               {0, 0, 0, 0, 1},
               {0, 1, 2},
               0,
               0,
               _sensorArray,
               300,
               0,
               {0, 0, 0, 0},
               {0, 0, 0, 0, 0}}),
    Record(1, {"",
               2,
               2,
               2,
               2,
               1,
               0,
               {-1, 1, 1, -1, -1},
               kDefaultLinks,
               3,
               -1,
               _sensorArray,
               0,
               0,
               {0, 0, 0, 0},
               kDefaultTail}),
    Record(2, {"",
               2,
               2,
               2,
               2,
               0,
               0,
               {-1, 1, 1, -1, -1},
               kDefaultLinks,
               0,
               -1,
               _sensorArray,
               0,
               0,
               {0, 0, 0, 0},
               kDefaultTail}),
    Record(3, {"",
               3,
               3,
               3,
               3,
               0,
               0,
               {-1, 1, 1, -1, -1},
               kDefaultLinks,
               0,
               -1,
               _sensorArray,
               0,
               0,
               {0, 0, 0, 0},
               kDefaultTail}),
};

// Z7v's constant, and the six tables of each board family as they are selected.
constexpr Table6 kZ7vP2 = Z7vP2(), kZ7vEvt = Z7vEvt(), kZ7vCard2 = Z7vCard2(),
                 kZ7vCard3 = Z7vCard3(), kZ7vCard4 = Z7vCard4();
// Being constexpr, the tables are worked out at compile time, so an edit that writes past an array
// in one of these functions fails the build.
constexpr Table6 kW905P2 = W905P2(), kW905Evt = W905Evt(), kW905Card1 = W905Card1(),
                 kW905Card2 = W905Card2();

// A group's position is the index AssignGroups writes into its members: here 0 for channels 0, 1
// and 4, and 1 for channels 2 and 3. Channel 5 is in neither group and so acts as its own master.
constexpr std::array<sMultiChannelGroup, 2> kZ7vGroups = {Group({0, 1, 4}), Group({2, 3})};
// Channel 1 is left out here, unlike on Z7v, so it stands alone like channel 5.
constexpr std::array<sMultiChannelGroup, 2> kW905Groups = {Group({0, 4}), Group({2, 3})};
constexpr std::array<sMultiChannelGroup, 1> kDefaultGroups = {Group({0, 1})};

}  // namespace

// The spans only refer to the arrays above, which live as long as the program. Their fixed sizes
// make the build fail if a table with another number of channels or groups is put in a slot.
const sConnectivityTables kConnectivityTables = {
    .z7vP1 = kZ7vP1,
    .z7vP2 = kZ7vP2,
    .z7vEvt = kZ7vEvt,
    .z7vCard2 = kZ7vCard2,
    .z7vCard3 = kZ7vCard3,
    .z7vCard4 = kZ7vCard4,
    .w905P1 = kW905P1,
    .w905P2 = kW905P2,
    .w905Evt = kW905Evt,
    .w905Card1 = kW905Card1,
    .w905Card2 = kW905Card2,
    .t8q = kT8QTable,
    .defaults = kDefault,
    .z7vGroups = kZ7vGroups,
    .w905Groups = kW905Groups,
    .t8qGroups = kT8QGroups,
    .defaultGroups = kDefaultGroups,
};

}  // namespace board_tables
