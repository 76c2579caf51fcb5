// The factories of the sensor tuning objects, for the test images that make one of each: the base
// object first, whose records are the defaults, then the chip classes.
#pragma once

#include <iterator>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/sensor_tuning_classes.h"

namespace test_support {

using SensorTuningFactory = CSensorTuningParam* (*)(const char*, CObject*);

inline constexpr SensorTuningFactory kSensorTuningFactories[] = {
    &CSensorTuningParam::Create,       &CSensorTuningParamIMX229::Create,
    &CSensorTuningParamOV9762::Create, &CSensorTuningParamIMX303::Create,
    &CSensorTuningParamIMX314::Create, &CSensorTuningParamIMX343::Create,
    &CSensorTuningParamIMX353::Create, &CSensorTuningParamIMX354::Create,
    &CSensorTuningParamIMX356::Create, &CSensorTuningParamIMX372::Create,
    &CSensorTuningParamIMX403::Create, &CSensorTuningParamIMX405::Create,
    &CSensorTuningParamIMX414::Create, &CSensorTuningParamIMX503::Create,
    &CSensorTuningParamIMX505::Create, &CSensorTuningParamIMX514::Create,
    &CSensorTuningParamIMX590::Create, &CSensorTuningParamVD56G0::Create,
};
inline constexpr size_t kSensorTuningCount = std::size(kSensorTuningFactories);

}  // namespace test_support
