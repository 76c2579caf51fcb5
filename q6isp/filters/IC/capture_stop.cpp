// The classic capture filter's capture stop: the watchdog, the sensor interface, its DMA, the
// receiver, the strobe and the sensor are stopped, the last frame is sent, and with the
// keep-values option the last record's white balance and exposure become the warm-start store.
#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"

using namespace q6isp;
using namespace q6isp::capture;

namespace {

constexpr uint32_t kInterfaceMipi = 0;
constexpr uint32_t kInterfaceLpdp = 1;
constexpr uint32_t kSplitPDOn = 0x4000;

}  // namespace

int CImageCaptureQ3::CaptureDataStop(bool keepQuadraMode) {
  // Steps 1 and 2.
  KS_stop_timer(frameDoneTimer_);
  SensorInterfaceUnArm();
  DisarmOutputDma();
  // Step 3.
  const uint32_t kind = sensor_ != nullptr ? sensor_->InterfaceType() : kInterfaceMipi;
  if (kind == kInterfaceMipi && mipi_ != nullptr) {
    mipi_->InterruptDisable(static_cast<eCSI2IntSrc>(0));
    mipi_->OnOff(false);
    mipi_->Reset();
  } else if (kind == kInterfaceLpdp && lpdp_ != nullptr) {
    lpdp_->PowerOnOff(false, static_cast<int>(position_),
                      static_cast<uint16_t>(capture_.configIndex));
  }
  // Step 4.
  if (strobe_ != nullptr) {
    projector.ProjectorStop(true);
    strobe_->PowerOff();
  }
  // Step 5.
  if (sensor_ != nullptr) {
    if (lpdp_ != nullptr) SideBandStop();
    CLogger::Print("Sensor frm cnt: %d\n", sensor_->GetFrameCount());
    sensor_->StreamingStop();
    sensor_->StreamingStopSimulate();
  }
  // Step 6.
  if (lineState_.rawBuffer != nullptr && held_.metadata != nullptr) CaptureDataSend(held_.metadata);
  // Step 7.
  capture_.firstFrame.strobeSequenceWord = 0;
  capture_.frameRateOverride = 0;
  capture_.frameRateOverrideNext = 0;
  frame_.ltmFrameWord = 0;
  zoomStaging_.DropSecondStage();
  if (!keepQuadraMode) frame_.quadraMode = 0;
  capture_.streamingStarted = 0;
  capture_.fsclCrop = {};
  capture_.fsclScaledWidth = 0;
  capture_.fsclScaledHeight = 0;
  frame_.frameTag = 0;
  // Step 8.
  if (capture_.keepValues != 0 && templateRecord_ != nullptr) {
    WarmStartStoreFrom(capture_.warmStart, *templateRecord_);
  }
  // Step 9.
  capture_.firstFrame.strobeWord = 0xFFFFFFFF;
  return 0;
}

void CImageCaptureQ3::SideBandStop() {
  const CImageSensor::StreamInfo* info =
      sensor_->StreamInfoGet(static_cast<unsigned>(capture_.configIndex));
  if (info == nullptr) return;
  // The first enabled of streams 3, 1 and 2; stream 3 carries the split phase detection.
  const size_t order[3] = {3, 1, 2};
  for (const size_t k : order) {
    const CImageSensor::StreamEntry& entry = info->entries[k];
    if (entry.enabled == 0) continue;
    if (k == 3) lineState_.sdpConfig &= ~kSplitPDOn;
    const uint32_t type = k == 2 ? 1 : 0;
    const auto position = static_cast<int>(position_);
    if (entry.sideBandWord != 0) {
      lpdp_->SidebandDataConfigure(position, capture_.configIndex, type, entry.sideBandWord, false);
    } else if (entry.selection != nullptr && entry.selectionCount != 0) {
      lpdp_->SidebandDataConfigure(position, false, type,
                                   static_cast<const sStreamIDSel*>(entry.selection),
                                   entry.selectionCount);
    }
    return;
  }
}
