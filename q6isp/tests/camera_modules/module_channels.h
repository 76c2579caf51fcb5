// What the camera-module test image sets up for the sensor drivers in place of the configurator,
// the capture filters and the power supply: the board's channel records and buses, the probe walk
// over a channel's sensor table, the sensors it found, and the vertical-blank margin that the
// capture filter would register with a bus. Shared by the image's step groups.
#pragma once

#include <cstdint>

#include "q6isp/bases/probe_tables.h"

class CImageSensor;
class CSMBusController;
class CSystemConfiguratorDouble;
struct sSensorModuleDeviceData;

namespace modules_test {

inline constexpr unsigned kChannels = 6;

/// The ISP's I2C master behind logical bus `bus` on this board, or -1 when none. Boards 175 and
/// 172 name buses that the rig's four masters carry (synthetic: bus 6 rides master 2, bus 9
/// master 1).
int MasterOfBus(uint32_t board, unsigned bus);

/// The board's channel records, as the configurator's tables give them, without probe lists.
void ConnectivityFill(CSystemConfiguratorDouble& configurator);

/// The sensor table of `channel`'s position; a sensor's step group sets its own before probing.
void ProbeListSet(unsigned channel, const sSensorProbeRow* rows);

/// Walks the channel's sensor table from the row that matched last time, wrapping, until a probe
/// answers a driver or the walk is back at its start. The driver found is kept as the channel's;
/// when none answers, the walk says so in the log, as the capture filter does.
CImageSensor* ProbeWalk(unsigned channel, const sSensorModuleDeviceData* data,
                        unsigned char configuration);
CImageSensor* SensorOf(unsigned channel);
/// Deletes the channel's driver.
void SensorDelete(unsigned channel);

/// From now on the channel's sensor bus reports `microseconds` left in the blank for every update.
void MarginSet(unsigned channel, uint32_t microseconds);

/// The controller of the channel's sensor bus.
CSMBusController* SensorBus(unsigned channel);

}  // namespace modules_test
