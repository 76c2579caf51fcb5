// The rear time-of-flight position's sensor table.
#include "q6isp/bases/probe_tables.h"
#include "q6isp/bases/sensor_tuning_classes.h"
#include "q6isp/drivers/SENSOR/IMX590/CImageSensorIMX590.h"

// Pairs the sensor's attach check with its tuning-parameter factory; a row of nulls closes the
// table.
constinit const sSensorProbeRow _sensorArrayZ7vTolvane[2] = {
    {CImageSensorIMX590::IsAttached, CSensorTuningParamIMX590::Create},
    {nullptr, nullptr},
};
