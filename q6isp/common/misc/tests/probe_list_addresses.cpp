// The positions' sensor probe lists for the board tables' test: each its own address, which the
// tables must point at; the drivers behind them are not the test's.
#include "q6isp/common/misc/Q8/position_probe_lists.h"

const sSensorProbeRow _sensorArray[1] = {};
const sSensorProbeRow _sensorArrayT8QWide[2] = {};
const sSensorProbeRow _sensorArrayT8QFCAM[1] = {};
const sSensorProbeRow _sensorArrayW905Wide[1] = {};
const sSensorProbeRow _sensorArrayW905Front[1] = {};
const sSensorProbeRow _sensorArrayW905SWide[1] = {};
const sSensorProbeRow _sensorArrayW905Cevarn[1] = {};
const sSensorProbeRow _sensorArrayZ7vWide[1] = {};
const sSensorProbeRow _sensorArrayZ7vTele[1] = {};
const sSensorProbeRow _sensorArrayZ7vFront[1] = {};
const sSensorProbeRow _sensorArrayZ7vSWide[1] = {};
const sSensorProbeRow _sensorArrayZ7vCevarn[1] = {};
const sSensorProbeRow _sensorArrayZ7vTolvane[2] = {};
