// The core filter's face for its time-of-flight sequencer.
#include "q6isp/filters/IC/core_tof_host.h"

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX590/imx590_cache.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/tof/CTofSequencer.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/os/os.h"

namespace q6isp::core {
namespace {

constexpr uint32_t kTofLaserType = 12;
/// The time-of-flight section follows the frame's record in its metadata buffer.
constexpr size_t kTofSectionOffset = sizeof(q6isp::sMetaData);

}  // namespace

const char* CoreTofHost::Name() const { return filter_->NameGet(); }
int CoreTofHost::DebugLevel() const { return filter_->DbgLevelGet(); }
uint32_t CoreTofHost::TraceFlags() const { return filter_->traceLevel_; }
void CoreTofHost::RaiseErrorBits(uint32_t bits) {
  filter_->frameErrorFlags_ = static_cast<uint16_t>(filter_->frameErrorFlags_ | bits);
}

void CoreTofHost::SetFrameRateWords(uint32_t rate, uint32_t count) {
  filter_->frameRate_ = static_cast<uint16_t>(rate);
  filter_->counters_.startupCountdown = static_cast<int32_t>(count);
}

void CoreTofHost::SetSequenceActive(bool active) { filter_->tofSequenceActive_ = active ? 1 : 0; }
bool CoreTofHost::SequenceActive() const { return filter_->tofSequenceActive_ != 0; }
uint32_t CoreTofHost::BiasDebugWord() const { return filter_->tofBiasDebug_; }
void CoreTofHost::SetBiasDebugWord(uint32_t word) { filter_->tofBiasDebug_ = word; }
CTOFSensor* CoreTofHost::TofSensor() { return filter_->tofSensor_; }
CStrobeDriver* CoreTofHost::Laser() {
  return filter_->strobeType_ == kTofLaserType ? filter_->strobe_ : nullptr;
}
uint32_t CoreTofHost::LaserType() const { return filter_->strobeType_; }
CNVStorage* CoreTofHost::CalibrationStorage() { return filter_->module_.nvStorage; }

void CoreTofHost::PowerOutputSet(ePowerOutputSrc output, float value) {
  if (CPowerSupply::instance == nullptr) return;
  (void)CPowerSupply::instance->MiscOutputSet(output, value, -1, static_cast<unsigned long>(-1));
}

CISPTimer* CoreTofHost::IspTimer(bool take) {
  if (take && filter_->ispTimer_ == nullptr && CSystemConfigurator::instance != nullptr) {
    filter_->ispTimer_ = CSystemConfigurator::instance->ISPTimerGet();
  }
  return filter_->ispTimer_;
}

uint32_t CoreTofHost::FrameStartCount() const { return filter_->frameTimes_.frameStartCount; }

uint8_t CoreTofHost::SensorTemperatureByte() const { return imx590::dnl.temperatureByte; }

q6isp::tof::FrameMetadata CoreTofHost::FrameMetadataGet() {
  CBuffer* buffer = filter_->held_.metadata;
  if (buffer == nullptr || filter_->currentMeta_ == nullptr) return {};
  const std::span<std::byte> bytes = buffer->DataGet();
  std::byte* section = bytes.size() >= kTofSectionOffset + sizeof(q6isp::tof::sTofMetaSection)
                           ? bytes.data() + kTofSectionOffset
                           : nullptr;
  return {bytes.data(), bytes.size(), section};
}

std::byte* CoreTofHost::HostMetadataSection(uint32_t section) {
  CBuffer* buffer = filter_->held_.hostMetadata;
  if (buffer == nullptr) return nullptr;
  const std::span<std::byte> bytes = buffer->DataGet();
  auto* at = static_cast<std::byte*>(filter_->MetaDataOffsetGet(bytes.data(), section));
  return at == bytes.data() ? nullptr : at;
}

void CoreTofHost::DelayMs(uint32_t milliseconds) { os::Sleep(static_cast<int>(milliseconds)); }

uint64_t CoreTofHost::TimeCode() const { return IspTimeCodeGet(); }

void CoreTofHost::SignalTimerEvent() {
  KS_ISRsignal(filter_->EventSignalGet(eCaptureEvent::kTofFakeFrameSync));
}

}  // namespace q6isp::core
