// The sensor probe lists of the boards' camera positions, as the connectivity tables point at
// them. Each ends with its null row. A position's chips whose drivers this image does not have
// yet are left out of its list, which then may hold the null row alone.
#pragma once

#include "q6isp/bases/probe_tables.h"

extern const sSensorProbeRow _sensorArray[];
extern const sSensorProbeRow _sensorArrayT8QWide[2];
extern const sSensorProbeRow _sensorArrayT8QFCAM[];
extern const sSensorProbeRow _sensorArrayW905Wide[];
extern const sSensorProbeRow _sensorArrayW905Front[];
extern const sSensorProbeRow _sensorArrayW905SWide[];
extern const sSensorProbeRow _sensorArrayW905Cevarn[];
extern const sSensorProbeRow _sensorArrayZ7vWide[];
extern const sSensorProbeRow _sensorArrayZ7vTele[];
extern const sSensorProbeRow _sensorArrayZ7vFront[];
extern const sSensorProbeRow _sensorArrayZ7vSWide[];
extern const sSensorProbeRow _sensorArrayZ7vCevarn[];
extern const sSensorProbeRow _sensorArrayZ7vTolvane[2];
