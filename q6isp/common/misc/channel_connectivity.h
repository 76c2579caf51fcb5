// The board's wiring of each camera channel and its multi-camera groups: the records that the
// system configurator copies from the board tables at construction and hands out by channel.
// Words are -1 where the board has nothing. Readers (capture filters, sensor drivers, the LPDP
// receiver) read them without a lock; at run time only the SIF, AUX and the group masters change,
// each a single 32-bit store by the controller.
#pragma once

#include <cstddef>
#include <cstdint>

struct sSensorProbeRow;

/// What the board's connectivity table holds for one channel, from its sensor bus on.
struct sChannelConnectivity {
  int32_t sensorBus;  ///< I2C bus of the sensor, 0 to 15.
  int32_t focusBus;
  int32_t strobeABus;  ///< First strobe (flash, projector).
  int32_t strobeBBus;
  int32_t sif;  ///< Sensor-interface unit; changed by SifInterfaceUpdate.
  int32_t mipi;
  /// [0] the time-of-flight link training's unit, [1] a further unit, [2] the side-band input
  /// unit (configuration-block source 8 + 2 unit), [3] and [4] side-band units (sources 9 + 2
  /// unit).
  int32_t units[5];
  int32_t lpdpLinks[12];  ///< LPDP links 0-11 the channel's receiver uses, in order.
  int32_t reserved0[5];
  int32_t linkWord;  ///< Read by the capture start, the links' training and initial settings.
  uint8_t linkFlag;
  int32_t aux;                       ///< Auxiliary port; the debug agent may set it.
  const sSensorProbeRow* probeList;  ///< The position's null-terminated sensor probe list.
  int32_t hsLevel;                   ///< Sensor high-speed output level.
  uint64_t linkRate;                 ///< Bit/s.
  int32_t training[4];               ///< The LPDP link training's two pairs.
  char name[32];
  /// The low word of the record's last 64 bits, 0 on every board table. When every bit of
  /// kPowerRedirectMarker is set, the low 12 bits name the camera position whose rails power this
  /// one.
  uint32_t powerRedirect;
  uint32_t reserved1;
};
static_assert(sizeof(sChannelConnectivity) == 208 && offsetof(sChannelConnectivity, sif) == 16 &&
              offsetof(sChannelConnectivity, units) == 24 &&
              offsetof(sChannelConnectivity, lpdpLinks) == 44 &&
              offsetof(sChannelConnectivity, reserved0) == 92 &&
              offsetof(sChannelConnectivity, linkWord) == 28 * 4 &&
              offsetof(sChannelConnectivity, linkFlag) == 116 &&
              offsetof(sChannelConnectivity, aux) == 120 &&
              offsetof(sChannelConnectivity, probeList) == 128 &&
              offsetof(sChannelConnectivity, hsLevel) == 34 * 4 &&
              offsetof(sChannelConnectivity, linkRate) == 144 &&
              offsetof(sChannelConnectivity, training) == 152 &&
              offsetof(sChannelConnectivity, name) == 168 &&
              offsetof(sChannelConnectivity, powerRedirect) == 200);

inline constexpr uint32_t kPowerRedirectMarker = 0x0D1A'C000;
inline constexpr uint32_t kPowerRedirectPositionMask = 0xFFF;

/// One camera channel of the board: its number, its group and its wiring.
struct sVirtualChannel {
  int32_t channel;  ///< Equal to the record's index.
  int32_t group;    ///< Multi-channel group, -1 when none; filled by ChannelMappingInit.
  sChannelConnectivity connectivity;
};
static_assert(sizeof(sVirtualChannel) == 216 && offsetof(sVirtualChannel, group) == 4 &&
              offsetof(sVirtualChannel, connectivity) == 8);

/// A multi-camera group: up to three channels with a master and a 3A master.
struct sMultiChannelGroup {
  int32_t master;    ///< -1 none.
  int32_t master3A;  ///< Exposure, focus and white-balance master; -1 none.
  uint64_t count;    ///< Members, at most kMembers.
  uint32_t members[3];

  static constexpr uint64_t kMembers = 3;
};
static_assert(sizeof(sMultiChannelGroup) == 32 && offsetof(sMultiChannelGroup, count) == 8 &&
              offsetof(sMultiChannelGroup, members) == 16);
