// The driver's module-memory image: see sensor_nvm.h.
#include "q6isp/drivers/SENSOR/sensor_nvm.h"

#include <algorithm>
#include <cstring>

#include "q6isp/drivers/SENSOR/sensor_records.h"

namespace sensor_kit {

uint8_t* NewNvmImage(uint32_t bytes, const sSensorModuleDeviceData* module) {
  auto* image = new uint8_t[bytes];
  if (image == nullptr) return nullptr;
  std::memset(image, 0, bytes);
  if (module != nullptr && module->nvmImage != nullptr) {
    std::memcpy(image, module->nvmImage, std::min(bytes, module->nvmImageBytes));
  }
  return image;
}

}  // namespace sensor_kit
