// The noise model that the test images' filters and drivers ask, until the services are built: it
// answers a flat noise of 4.0 (16.16) at every level. The tuning service's double is
// CTuningParamServiceDouble.cpp. The images create the instances.
#include "q6isp/service/NoiseModel/CNoiseModel.h"

void CNoiseModel::GetStdTable(uint8_t, bool, bool, bool, bool, bool, uint16_t, uint16_t, uint16_t,
                              uint16_t, uint16_t, const uint16_t*, uint8_t count, uint32_t* out,
                              bool) {
  for (uint8_t i = 0; i < count; ++i) out[i] = 4u << 16;
}

void CNoiseModel::GetStdTableByID(uint32_t, bool a, bool b, bool c, bool d, bool e, uint16_t v1,
                                  uint16_t v2, uint16_t v3, uint16_t v4, uint16_t v5,
                                  const uint16_t* levels, uint8_t count, uint32_t* out, bool f) {
  GetStdTable(0, a, b, c, d, e, v1, v2, v3, v4, v5, levels, count, out, f);
}
