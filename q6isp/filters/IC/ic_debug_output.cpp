// The filter's status print, through its outputter (the debug agent's while it asks), and the
// binding check of its buffer pools.
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/COisDevice.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/update_queue.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureQ3";

/// The metadata pool's port, and the least buffer it takes: one `sMetaData`, in 512-byte units.
constexpr size_t kMetadataPort = 4;
constexpr size_t kPoolSizeUnit = 512;
constexpr size_t kMetadataPoolUnits = 21;

const char* NameOf(const CObject* object) { return object != nullptr ? object->NameGet() : ""; }

}  // namespace

int CImageCaptureQ3::Info() const {
  const int result = CMultiFilter::Info();
  const vrn::Outputter print = InfoOutputterGet();
  print("  Channel = %d SIF %d frameSkippingInterval %d\n", static_cast<int>(position_),
        static_cast<int>(SifIndexGet()), static_cast<int>(frameSkip_.interval));
  print("  Pending Updates = AE %d+%d\n",
        aeQueues_[0] != nullptr ? aeQueues_[0]->UpdateQueueSize() : 0,
        aeQueues_[1] != nullptr ? aeQueues_[1]->UpdateQueueSize() : 0);
  print("  Delayed Updates = AF %d\n",
        pendingFocus_ != nullptr ? static_cast<int>(pendingFocus_->CountGet()) : 0);
  InfoFramePath();
  InfoDevices();
  if (ois_ != nullptr) (void)ois_->Info();
  for (fsm::Machine* machine : {fsm_, fsmFlash_, fsmFocus_, fsmCS_, fsmCSs_, fsmOis_}) {
    if (machine != nullptr) (void)CFSM::Log(machine, print);
  }
  return result;
}

void CImageCaptureQ3::InfoFramePath() const {
  const vrn::Outputter print = InfoOutputterGet();
  print("  missedArmCount = %d\n", static_cast<int>(notArmedCount_));
  print("  Current configuration index = %d \n", static_cast<int>(capture_.configIndex));
  print("  Output frames = %d, droppedFrames = %d\n", static_cast<int>(RvsyncCountGet()),
        static_cast<int>(frame_.droppedFrames));
  print("  lastAEUpdateRequest = 0x%x, lastAEUpdateCounter= %d\n",
        static_cast<unsigned>(schedule_.lastRequestFlags),
        static_cast<int>(schedule_.lastRequestCounter));
  print("  Config = w(%d), h(%d),  mode(%d)\n", static_cast<int>(capture_.captureWidth),
        static_cast<int>(capture_.captureHeight), static_cast<int>(streamingMode_));
  print("  lscCounter %d, lscPending %d\n", static_cast<int>(frame_.lensShadingFrameWord),
        static_cast<int>(held_.lensShadingTwice));
  print("  ltmCounter %d\n", static_cast<int>(frame_.ltmFrameWord));
  const q6isp::sMetaData* record = currentMeta_;
  print("  currSettingHRLTM %p, HRon %d\n", static_cast<const void*>(held_.awbCompanion),
        record != nullptr ? static_cast<int>(record->tail.secondReadoutOn) : 0);
  for (uint32_t id = 0; id < q6isp::capture::kHostMetaSectionCount; ++id) {
    if (HostMetaLayoutGet().Enabled(id))
      print("  Meta data section %d enabled.\n", static_cast<int>(id));
  }
}

void CImageCaptureQ3::InfoDevices() const {
  const vrn::Outputter print = InfoOutputterGet();
  // The probe-index tables have an entry for each of the six camera positions.
  VRN_ASSERT(position_ < q6isp::capture::kPositionCount);
  print("  I2C = %p [%s]\n", static_cast<const void*>(bus_), NameOf(bus_));
  print("  LPDP = %p [%s]\n", static_cast<const void*>(lpdp_), NameOf(lpdp_));
  print("  MIPI driver = %p [%s]\n", static_cast<const void*>(mipi_), NameOf(mipi_));
  print("  Sensor controller = %p [%s]\n", static_cast<const void*>(sensorInterface_),
        NameOf(sensorInterface_));
  print("  DMA out = %p [%s]\n", static_cast<const void*>(sifOutputDma_), NameOf(sifOutputDma_));
  print("  Image sensor = %p [%zu] [%s]\n", static_cast<const void*>(sensor_),
        static_cast<size_t>(discoverIndex.sensorDiscoverIndex[position_]), NameOf(sensor_));
  print("  Auto Focus = %p [%zu] [%s]\n", static_cast<const void*>(focus_),
        static_cast<size_t>(discoverIndex.autoFocusDiscoverIndex[position_]), NameOf(focus_));
  print("  Strobe = %p [%zu] [%s]\n", static_cast<const void*>(strobe_),
        static_cast<size_t>(discoverIndex.strobeDiscoverIndex[position_]), NameOf(strobe_));
}

int CImageCaptureQ3::BufferPool(size_t index, CBufferPool* pool) {
  if (index == kMetadataPort && pool != nullptr) {
    const vrn::Geometry geometry = pool->GeometryGet();
    const size_t bytes = geometry.empty() ? 0 : geometry[0].size;
    if (bytes / kPoolSizeUnit < kMetadataPoolUnits) return -1;
  }
  if (index >= BufferPoolTot()) return -1;
  const CBufferPool* previous = BufferPoolGet(index);
  if (CMultiFilter::BufferPool(index, pool) != 0) return -1;
  if (previous != nullptr) --boundPools_;
  if (pool != nullptr) ++boundPools_;
  return 0;
}
