// Handing a packed defect table to the front end: the cache maintenance, apart from the packing so
// that the packing stays free of the port.
#include "hal/memory.h"
#include "q6isp/drivers/SENSOR/static_defects.h"
#include "vrn/os/os.h"

namespace sensor_kit {

void WriteBackStaticDefects(const sCImageSensorStaticDefecTableInfo& info) {
  if (info.entries == nullptr || info.bytes == 0) return;
  WriteBackDataCacheRange(hal::AddressOf(info.entries), static_cast<size_t>(info.bytes));
}

}  // namespace sensor_kit
