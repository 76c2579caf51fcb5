// The sensor probe lists of the boards' positions, a probe and its tuning class a row.
#include "q6isp/common/misc/Q8/position_probe_lists.h"

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/sensor_tuning_classes.h"
#include "q6isp/drivers/SENSOR/IMX229/CImageSensorIMX229.h"
#include "q6isp/drivers/SENSOR/IMX257/CImageSensorIMX257.h"
#include "q6isp/drivers/SENSOR/IMX314/CImageSensorIMX314.h"
#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"
#include "q6isp/drivers/SENSOR/IMX353/CImageSensorIMX353.h"
#include "q6isp/drivers/SENSOR/IMX356/CImageSensorIMX356.h"
#include "q6isp/drivers/SENSOR/IMX356A/CImageSensorIMX356A.h"
// ---- s2: the IMX403 and IMX503 rows.
#include "q6isp/drivers/SENSOR/IMX372/CImageSensorIMX372.h"
#include "q6isp/drivers/SENSOR/IMX403/CImageSensorIMX403.h"
#include "q6isp/drivers/SENSOR/IMX503/CImageSensorIMX503.h"
// ---- s2 end.
#include "q6isp/drivers/SENSOR/IMX405/CImageSensorIMX405.h"
#include "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414.h"
#include "q6isp/drivers/SENSOR/IMX505/CImageSensorIMX505.h"
#include "q6isp/drivers/SENSOR/IMX514/CImageSensorIMX514.h"
#include "q6isp/drivers/SENSOR/OV7739/CImageSensorOV7739.h"
#include "q6isp/drivers/SENSOR/OV9762/CImageSensorOV9762.h"
#include "q6isp/drivers/SENSOR/VD56G0/CImageSensorVD56G0.h"

namespace {

/// The probe of a chip whose class has a second, shorter IsAttached.
template <class Sensor>
constexpr SensorProbe kProbe = static_cast<SensorProbe>(&Sensor::IsAttached);

constexpr sSensorProbeRow kEnd = {nullptr, nullptr};

}  // namespace

constinit const sSensorProbeRow _sensorArray[] = {
    {CImageSensorIMX343::IsAttached, CSensorTuningParamIMX343::Create},
    // ---- The IMX353 family: the IMX356 first (it takes an IMX353 die of its own modules), then
    // the IMX353T of platform 164 before the IMX353.
    {CImageSensorIMX356::IsAttached, CSensorTuningParamIMX356::Create},
    {CImageSensorIMX353T::IsAttached, CSensorTuningParamIMX353::Create},
    {kProbe<CImageSensorIMX353>, CSensorTuningParamIMX353::Create},
    // ---- End of the IMX353 family.
    {CImageSensorIMX354::IsAttached, CSensorTuningParamIMX354::Create},
    // ---- s2: the IMX403 row.
    {CImageSensorIMX403::IsAttached, CSensorTuningParamIMX403::Create},
    // ---- s2 end.
    {CImageSensorIMX414::IsAttached, CSensorTuningParamIMX414::Create},
    {CImageSensorIMX514::IsAttached, CSensorTuningParamIMX514::Create},
    {CImageSensorVD56G0::IsAttached, CSensorTuningParamVD56G0::Create},
    {CImageSensorIMX405::IsAttached, CSensorTuningParamIMX405::Create},
    {CImageSensorIMX505::IsAttached, CSensorTuningParamIMX505::Create},
    {CImageSensorIMX229::IsAttached, CSensorTuningParamIMX229::Create},
    {CImageSensorOV9762::IsAttached, CSensorTuningParamOV9762::Create},
    {kProbe<CImageSensorOV7736>, CSensorTuningParam::Create},
    {kProbe<CImageSensorOV7739>, CSensorTuningParam::Create},
    {kProbe<CImageSensorIMX257>, CSensorTuningParam::Create},
    kEnd,
};
constinit const sSensorProbeRow _sensorArrayT8QFCAM[] = {
    {CImageSensorIMX354::IsAttached, CSensorTuningParamIMX354::Create},
    kEnd,
};
// ---- s2: the wide positions' IMX503 and IMX403 rows.
constinit const sSensorProbeRow _sensorArrayW905Wide[] = {
    {CImageSensorIMX503::IsAttached, CSensorTuningParamIMX503::Create},
    {CImageSensorIMX403::IsAttached, CSensorTuningParamIMX403::Create},
    kEnd,
};
// ---- s2 end.
constinit const sSensorProbeRow _sensorArrayW905Front[] = {
    {CImageSensorIMX514::IsAttached, CSensorTuningParamIMX514::Create},
    {CImageSensorIMX414::IsAttached, CSensorTuningParamIMX414::Create},
    kEnd,
};
// ---- s2: the super-wide positions' IMX372 rows (the IMX372X probe makes an IMX372 driver).
constinit const sSensorProbeRow _sensorArrayW905SWide[] = {
    {kProbe<CImageSensorIMX372>, CSensorTuningParamIMX372::Create},
    {kProbe<CImageSensorIMX372X>, CSensorTuningParamIMX372::Create},
    kEnd,
};
// ---- s2 end.
constinit const sSensorProbeRow _sensorArrayW905Cevarn[] = {
    {CImageSensorVD56G0::IsAttached, CSensorTuningParamVD56G0::Create},
    kEnd,
};
// ---- s2: the wide positions' IMX503 and IMX403 rows.
constinit const sSensorProbeRow _sensorArrayZ7vWide[] = {
    {CImageSensorIMX503::IsAttached, CSensorTuningParamIMX503::Create},
    {CImageSensorIMX403::IsAttached, CSensorTuningParamIMX403::Create},
    kEnd,
};
// ---- s2 end.
constinit const sSensorProbeRow _sensorArrayZ7vTele[] = {
    {CImageSensorIMX356A::IsAttached, CSensorTuningParamIMX356::Create},
    kEnd,
};
constinit const sSensorProbeRow _sensorArrayZ7vFront[] = {
    {CImageSensorIMX514::IsAttached, CSensorTuningParamIMX514::Create},
    kEnd,
};
// ---- s2: the super-wide positions' IMX372 rows (the IMX372X probe makes an IMX372 driver).
constinit const sSensorProbeRow _sensorArrayZ7vSWide[] = {
    {kProbe<CImageSensorIMX372>, CSensorTuningParamIMX372::Create},
    kEnd,
};
// ---- s2 end.
constinit const sSensorProbeRow _sensorArrayZ7vCevarn[] = {
    {CImageSensorVD56G0::IsAttached, CSensorTuningParamVD56G0::Create},
    kEnd,
};
