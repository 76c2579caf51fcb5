// The records that cross between the sensor base, the sensor drivers, the phase-detection filters
// and the module storage are checked together here, so that a layout change fails this build.
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
