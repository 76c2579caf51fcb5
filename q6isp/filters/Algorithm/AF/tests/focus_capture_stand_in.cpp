#include "q6isp/filters/Algorithm/AF/tests/focus_capture_stand_in.h"

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/probe_tables.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_board.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

namespace focus_test {

namespace {

FocusCaptureStandIn* capture = nullptr;

/// Wake-up polls of the actuator before it counts as dead.
constexpr unsigned kWakePolls = 100;
constexpr uint32_t kNanosecondsPerMillisecond = 1'000'000;
constexpr uint64_t kMicrosecondsPerSecond = 1'000'000;

}  // namespace

FocusCaptureStandIn* Capture() { return capture; }
void CaptureSet(FocusCaptureStandIn* stand_in) { capture = stand_in; }

uint32_t FocusCaptureStandIn::AttachActuator() {
  if (actuator_ != nullptr) return actuator_->IDGet();
  sCImageSensorInfo sensor{};
  sensor.module.focus.id = board::kFocusId;
  CSMBusController* bus = CSystemConfigurator::instance->SMBInstanceGet(board::kFocusBus);
  for (const AutoFocusProbe* row = _focusArray; *row != nullptr && actuator_ == nullptr; ++row) {
    actuator_ = (*row)(bus, "AFDrv", parent_, &sensor, 0);
  }
  if (actuator_ == nullptr) return 0;
  for (unsigned poll = 0; poll < kWakePolls; ++poll) {
    unsigned delay = 0;
    if (actuator_->StandbyToInfinity(&delay) != 0) break;
    os::Sleep(static_cast<int>(delay / kNanosecondsPerMillisecond) + 1);
  }
  return actuator_->IDGet();
}

void FocusCaptureStandIn::Apply(const q6isp::sAFMetaData& result) {
  if (actuator_ == nullptr || result.lensRequest == 0) return;
  if (result.position == applied_.position && !outstanding_) return;
  (void)actuator_->MoveToPosition(result.position);
  applied_ = result;
  applied_.focusRequestWord = 1;
  outstanding_ = true;
  const uint64_t settling =
      uint64_t{actuator_->SettlingTimeGet()} * IspTimestampFrequency() / kMicrosecondsPerSecond;
  settledAt_ = IspTimeCodeGet() + settling;
}

void FocusCaptureStandIn::FillFrame(q6isp::sMetaData& meta, uint64_t exposureStart) {
  if (outstanding_ && exposureStart >= settledAt_) {
    outstanding_ = false;
    applied_.focusRequestWord = 0;
  }
  q6isp::sAFMetaData& echo = meta.focus.result;
  echo = applied_;
  echo.lensMoving = outstanding_ ? 1 : 0;
  echo.lensSettle = outstanding_ ? 1 : 0;
  meta.focus.logicalFocusPosition = static_cast<int32_t>(applied_.position);
  meta.focusFrame.channel = static_cast<uint8_t>(board::kChannel);
  meta.focusFrame.lensPosition = applied_.position;
  meta.focusFrame.lensUpdate = outstanding_ ? 1 : 0;
}

}  // namespace focus_test
