// The QM and JD modules' serial number, which other sensors' modules share.
#include "q6isp/drivers/SENSOR/IMX303/imx303_serial.h"

#include <cstring>

#include "q6isp/drivers/SENSOR/sensor_serial.h"

uint32_t getSensorSerialNumStringQM(char* out, size_t size, const uint8_t* raw) {
  if (out == nullptr || raw == nullptr || size < sensor_kit::kSerialTextBytes) return 1;
  std::memset(out, 0, size);
  char text[sensor_kit::kSerialTextBytes];
  const uint32_t result = sensor_kit::SerialFromModuleBytes(raw, text);
  std::memcpy(out, text, sizeof text);
  return result;
}
