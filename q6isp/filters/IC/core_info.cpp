// The core filter's status print, through its outputter (the debug agent's while it asks): the
// capture command interface's lines, the counters, the enabled host-metadata sections and the
// devices it holds.
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/update_queue.h"
#include "q6isp/wire/host_metadata.h"

namespace {
// Prints the filter's state as text: the base class's lines first, then the counters and enabled
// metadata sections, then one line for each device that is present. Everything is read from
// members that the input, record and host-metadata code keep up to date, and the printing methods
// are const. The DMA drivers' own reports come from a separate method.
const char* NameOf(const CObject* object) { return object != nullptr ? object->NameGet() : ""; }
}  // namespace

// The base class's result is returned unchanged; the two helpers return nothing, so they cannot
// alter it.
int CImageCaptureCore::Info() const {
  const int result = CMultiFilter::Info();
  InfoCounters();
  InfoDevices();
  return result;
}

void CImageCaptureCore::InfoCounters() const {
  const vrn::Outputter print = InfoOutputterGet();
  print("  Channel = %d SIF %d frameSkippingInterval %d\n", static_cast<int>(channel_),
        static_cast<int>(sifIndex_), static_cast<int>(frameSkippingInterval));
  // A queue that does not exist counts as 0, so three updates waiting in the first queue and no
  // second queue print as "AE 3+0".
  print("  Pending Updates = AE %d+%d\n",
        aeQueues_[0] != nullptr ? aeQueues_[0]->UpdateQueueSize() : 0,
        aeQueues_[1] != nullptr ? aeQueues_[1]->UpdateQueueSize() : 0);
  print("  missedArmCount = %d\n", static_cast<int>(counters_.missedArmCount));
  print("  Current configuration index = %d \n", static_cast<int>(configIndex_));
  // The first number is the frame-start count, the same value the host metadata carries as its
  // frame counter.
  print("  Output frames = %d, droppedFrames = %d\n", static_cast<int>(frameTimes_.frameStartCount),
        static_cast<int>(counters_.droppedFrames));
  print("  lastAEUpdateRequest = 0x%x, lastAEUpdateCounter= %d\n",
        static_cast<unsigned>(counters_.lastAEUpdateRequest),
        static_cast<int>(counters_.lastAEUpdateCounter));
  print("  Config = w(%d), h(%d),  mode(%d)\n", static_cast<int>(outputWidth_),
        static_cast<int>(outputHeight_), static_cast<int>(streamingMode_));
  // A pending value of 1 means the held lens-shading table carries a second reference for its
  // output on pin 4.
  print("  lscCounter %d, lscPending %d\n", static_cast<int>(counters_.lscCounter),
        static_cast<int>(counters_.lscPending));
  print("  ltmCounter %d\n", static_cast<int>(counters_.ltmCounter));
  // The setting is printed as an address only. Without a current record, as after
  // MetaBufferRelease, HRon prints 0.
  print("  currSettingHRLTM %p, HRon %d\n", static_cast<const void*>(held_.highRangeToneSetting),
        currentMeta_ != nullptr ? static_cast<int>(currentMeta_->tail.secondReadoutOn) : 0);
  // Asks the live layout, so sections switched through HostMetaSectionEnable show their present
  // state.
  for (uint32_t section = 0; section < q6isp::wire::kHostMetaDataSectionCount; ++section) {
    if (hostMetaLayout_.Enabled(section)) {
      print("  Meta data section %d enabled.\n", static_cast<int>(section));
    }
  }
}

void CImageCaptureCore::InfoDevices() const {
  const vrn::Outputter print = InfoOutputterGet();
  if (bus_ != nullptr) print("  I2C = %p [%s]\n", static_cast<const void*>(bus_), NameOf(bus_));
  if (lpdp_ != nullptr) print("  LPDP = %p [%s]\n", static_cast<const void*>(lpdp_), NameOf(lpdp_));
  if (mipi_ != nullptr) {
    print("  MIPI driver = %p [%s]\n", static_cast<const void*>(mipi_), NameOf(mipi_));
  }
  if (sensorInterface_ != nullptr) {
    print("  Sensor controller = %p [%s]\n", static_cast<const void*>(sensorInterface_),
          NameOf(sensorInterface_));
  }
  if (sifOutputDma_ != nullptr) {
    print("  DMA out = %p [%s]\n", static_cast<const void*>(sifOutputDma_), NameOf(sifOutputDma_));
  }
  if (sensor_ != nullptr) {
    // The bracketed number is this channel's entry in the global discovery table, not the sensor's
    // ID; the focus and strobe lines follow the same pattern.
    print("  Image sensor = %p [%zu] [%s]\n", static_cast<const void*>(sensor_),
          static_cast<size_t>(discoverIndex.sensorDiscoverIndex[channel_]), NameOf(sensor_));
  }
  if (focus_ != nullptr) {
    print("  Auto Focus = %p [%zu] [%s]\n", static_cast<const void*>(focus_),
          static_cast<size_t>(discoverIndex.autoFocusDiscoverIndex[channel_]), NameOf(focus_));
  }
  if (strobe_ != nullptr) {
    print("  Strobe = %p [%zu] [%s]\n", static_cast<const void*>(strobe_),
          static_cast<size_t>(discoverIndex.strobeDiscoverIndex[channel_]), NameOf(strobe_));
  }
}

// Covers the input DMA too, which InfoDevices does not list. The level is ignored and the drivers'
// results are dropped.
void CImageCaptureCore::DMAInfo(unsigned long /*level*/) const {
  if (sifInputDma_ != nullptr) (void)sifInputDma_->Info();
  if (sifOutputDma_ != nullptr) (void)sifOutputDma_->Info();
}
