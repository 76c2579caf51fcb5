// The six build-information codes that every calibration parser files into a sensor's module
// record, written in one place so that the parsers of both image layouts file them alike.
#pragma once

#include <cstdint>

#include "q6isp/bases/image_sensor_types.h"

namespace q6isp {

/// The integrator plant goes to the integrator word, the driver code to the focus id and the
/// camera build to the record's build word; `parser` answers through its own getters.
template <typename Parser>
void StoreModuleBuildInfo(Parser& parser, sCImageSensorModuleInfo& info) {
  info.config1 = static_cast<uint16_t>(parser.GetBuildInfoIntegratorPlantCode());
  info.actuator.id = static_cast<uint16_t>(parser.GetBuildInfoActuator());
  info.lens.id = static_cast<uint16_t>(parser.GetBuildInfoLens());
  info.irFilter.id = static_cast<uint16_t>(parser.GetBuildInfoIRCF());
  info.focus.id = static_cast<uint16_t>(parser.GetBuildInfoDriver());
  info.config6 = static_cast<uint16_t>(parser.GetBuildInfoCameraBuild());
}

}  // namespace q6isp
