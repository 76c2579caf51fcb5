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

void StaticDefectsOfMode(const CDefectPositionList& list, const DefectWindow& window,
                         CPackedDefectBuffer& buffer, sCImageSensorStaticDefecTableInfo* info,
                         unsigned int* count, sCIspStaticDPCData* data) {
  uint32_t n = 0;
  if (data != nullptr) n = StaticDefectRecords(list, window, data, list.Count());
  if (info != nullptr) {
    n = PackStaticDefects(list, window, buffer, info);
    WriteBackStaticDefects(*info);
  }
  if (data == nullptr && info == nullptr) n = CountStaticDefects(list, window);
  if (count != nullptr) *count = n;
}

}  // namespace sensor_kit
