// The simulated-sensor table: the IMX303 and the IMX314.
#include "q6isp/drivers/SENSOR/FakeSensors/fake_sensor_array.h"

#include "q6isp/drivers/SENSOR/IMX303/CImageSensorIMX303.h"
#include "q6isp/drivers/SENSOR/IMX314/CImageSensorIMX314.h"

const sFakeSensorProbeRow _fakeSensorArray[kFakeSensorRows] = {
    {CImageSensorIMX303::IsFakeAttached, nullptr},
    {CImageSensorIMX314::IsFakeAttached, nullptr},
    {nullptr, nullptr},
};
