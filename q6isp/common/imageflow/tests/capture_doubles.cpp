// The capture doubles: records, answers from the channel's record, and the frames' start and stop.
#include "q6isp/common/imageflow/tests/capture_doubles.h"

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/imageflow/tests/chronel_double.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"

namespace graph_test::doubles {
namespace {

constexpr size_t kStackSize = 4096;
/// Bit 0 of `sCICHwInfo::focusFlags`: a focus actuator.
constexpr uint32_t kFocusPresent = 1;

constexpr CMultiFilter::Layout kCaptureLayout{
    .input_channels = kChannels,
    .output_channels = kChannels,
    .input_ports = 1,
    .output_ports = 1,
    .input_pins = CaptureDouble::kInputPins,
    .output_pins = CaptureDouble::kOutputPins,
    .pool_pins = CaptureDouble::kPoolPins,
};

/// A wrapper's channels are its cameras, with no pins of their own.
constexpr CMultiFilter::Layout WrapperLayout(size_t cameras) {
  return {.input_channels = cameras,
          .output_channels = cameras,
          .input_ports = 1,
          .output_ports = 1,
          .input_pins = 1,
          .output_pins = 1,
          .pool_pins = 1};
}

constinit std::array<CaptureDouble*, kChannels> captures{};

const ChannelRecord& RecordOf(unsigned long channel) {
  return Doubles().channels[channel < kChannels ? channel : 0];
}

}  // namespace

ModuleDeviceDouble::ModuleDeviceDouble(const char* name, CObject* parent, size_t channel,
                                       ePowerRail group)
    : CDeviceDriverPeripheral(name, parent, kNoId),
      channel_(channel),
      group_(group),
      supply_(CPowerSupply::instance) {
  if (supply_ != nullptr) (void)supply_->RegisterDevice(this, channel_, group_);
}

ModuleDeviceDouble::~ModuleDeviceDouble() {
  if (supply_ != nullptr && supply_ == CPowerSupply::instance) {
    (void)supply_->RegisterDevice(nullptr, channel_, group_);
  }
}

void ModuleDeviceDouble::Switch(bool on) {
  void* rails = nullptr;
  if (supply_ == nullptr || supply_->GetPowerRail(channel_, group_, &rails) == 0) return;
  supply_->ForceTurnOnPowerRail(on, static_cast<const sPowerRailDescr*>(rails));
}

CaptureDouble::CaptureDouble(const char* name, CObject* parent, int priority, size_t channel)
    : CMultiFilter(name, parent, priority, kCaptureLayout), channel_(channel) {
  if (channel_ < kChannels) captures[channel_] = this;
  RegisterTuning();
  // As the capture filter's device discovery registers the module's sensor and focus actuator.
  if (Module() != nullptr) {
    sensor_.emplace(NameAppend("Sensor"), this, channel_, kPowerRailSensor);
    if (RecordOf(channel_).focusCapable != 0) {
      focus_.emplace(NameAppend("AutoFocus"), this, channel_, kPowerRailFocus);
    }
  }
  Spawn(kStackSize);
}

CaptureDouble::~CaptureDouble() {
  EndTask();
  if (tuning_ != nullptr && CTuningParamService::instance != nullptr) {
    CTuningParamService::instance->TuningParamUnregister(static_cast<uint32_t>(channel_));
  }
  if (channel_ < kChannels && captures[channel_] == this) captures[channel_] = nullptr;
}

void CaptureDouble::RegisterTuning() {
  // As a capture filter with a sensor driver registers its sensor's tuning: the board file's
  // modules tune as the default tuning does.
  if (Module() == nullptr || CTuningParamService::instance == nullptr) return;
  tuning_ = CSensorTuningParam::Create(NameAppend("Tuning"), this);
  CTuningParamService::instance->TuningParamRegister(static_cast<uint32_t>(channel_), tuning_);
}

CaptureDouble* CaptureOf(size_t ch) { return ch < kChannels ? captures[ch] : nullptr; }

void CaptureDouble::Note(Op op, uint64_t a, uint64_t b, uint64_t c) const {
  Doubles().log.Record(Target::kCapture, channel_, op, a, b, c);
}

void CaptureDouble::Started() { Note(Op::kStarted); }
void CaptureDouble::Stopped() { Note(Op::kStopped); }

int CaptureDouble::PropertyWrite(unsigned long channel, unsigned int property, unsigned int value) {
  Note(Op::kPropertyWrite, channel, property, value);
  KeptCaptureState& kept = Kept();
  for (size_t n = 0; n < kept.propertyCount; ++n) {
    if (kept.properties[n].property == property) {
      kept.properties[n].value = value;
      return 0;
    }
  }
  if (kept.propertyCount < kept.properties.size()) {
    kept.properties[kept.propertyCount++] = {.property = property, .value = value};
  }
  return 0;
}

int CaptureDouble::PropertyRead(unsigned long channel, unsigned int property, unsigned int* value) {
  Note(Op::kPropertyReadOf, channel, property);
  const KeptCaptureState& kept = Kept();
  for (size_t n = 0; n < kept.propertyCount; ++n) {
    if (kept.properties[n].property == property) {
      *value = kept.properties[n].value;
      return 0;
    }
  }
  *value = 0;
  if (const ModuleAnswers* module = Module()) {
    for (const PropertyDefault& entry : module->properties) {
      if (entry.property == property) *value = entry.value;
    }
  }
  return 0;
}

uint64_t CaptureDouble::SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) {
  Doubles().log.Record(Target::kCapture, channel_, Op::kSpecialFn, {function, a, b},
                       std::as_bytes(std::span(&c, 1)));
  return 0;
}

void CaptureDouble::RailFlagSet(unsigned long channel, bool on) {
  Note(Op::kRailFlagSet, channel, on);
  Kept().railOn = on;
}

int CaptureDouble::BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) {
  return CMultiFilter::BindInput(channel, port, pin, pipe);
}

int CaptureDouble::BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe) {
  return CMultiFilter::BindOutput(channel, port, pin, pipe);
}

int CaptureDouble::BindBufferPool(size_t channel, size_t port, size_t pin, CBufferPool* pool) {
  return CMultiFilter::BindBufferPool(channel, port, pin, pool);
}

int CaptureDouble::HwInfoGet(unsigned long channel, q6isp::sCICHwInfo* info, bool flag) {
  Note(Op::kHwInfoGet, channel, flag);
  if (const ModuleAnswers* module = Module(); module != nullptr && module->hwInfo != nullptr) {
    *info = *module->hwInfo;
    return 0;
  }
  const ChannelRecord& record = RecordOf(channel);
  *info = {};
  info->sensorPresent = record.sensorPresent;
  info->sensorDriverWord = record.attribute;
  info->focusFlags = record.focusCapable != 0 ? kFocusPresent : 0;
  info->splitReadout[0] = record.splitPDMaxSize;
  return 0;
}

int CaptureDouble::SensorInfoGet(unsigned long channel, q6isp::sCICSensorInfo* info) {
  Note(Op::kSensorInfoGet, channel);
  if (const ModuleAnswers* module = Module(); module != nullptr && module->sensorInfo != nullptr) {
    *info = *module->sensorInfo;
    return 0;
  }
  const ChannelRecord& record = RecordOf(channel);
  *info = {};
  if (record.sensorPresent == 0) return 0;
  info->present = 1;
  info->flagA = record.focusCapable;
  info->flagB = record.sensorFlagA;
  info->sensorType = record.sensorKind;
  info->flagC = record.sensorFlagB;
  return 0;
}

int CaptureDouble::ConfigurationGet(unsigned long channel, unsigned int configuration,
                                    sCICConfigurationGet* record,
                                    eContextSwitchConfiguration context) {
  Note(Op::kConfigurationGet, channel, configuration, context);
  if (const ModuleAnswers* module = Module()) {
    // A mode that the sensor does not have fails, as the capture filter's does.
    if (configuration >= module->configurations.size()) return -1;
    *record = module->configurations[configuration];
    return 0;
  }
  *record = {.afeBufferSize = RecordOf(channel).afeBufferSize};
  return 0;
}

int CaptureDouble::ConfigurationCurrentGet(unsigned long channel, unsigned int* index) {
  Note(Op::kConfigurationCurrentGet, channel);
  *index = RecordOf(channel).configuration;
  return 0;
}

int CaptureDouble::CaptureStop(unsigned long channel, unsigned int timeoutMs) {
  Note(Op::kCaptureStop, channel, timeoutMs);
  StopFrames(channel);
  return 0;
}

int CaptureDouble::StreamingModeSet(unsigned long channel, uint32_t mode, bool flag) {
  Note(Op::kStreamingModeSet, channel, mode, flag);
  Kept().streamingMode = mode;
  return 0;
}

int CaptureDouble::StreamingStart(unsigned long channel) {
  Note(Op::kStreamingStart, channel);
  StartFrames(channel);
  return 0;
}

int CaptureDouble::PostStreamingStart(unsigned long channel) {
  Note(Op::kPostStreamingStart, channel);
  return 0;
}

int CaptureDouble::RegisterBankOpModeSet(unsigned long channel, eBankOpMode mode) {
  Note(Op::kRegisterBankOpModeSet, channel, mode);
  return 0;
}

int CaptureDouble::PDAFInfoGet(unsigned long channel, int index, PDAF::Sensor*) {
  Note(Op::kPDAFInfoGet, channel, static_cast<uint64_t>(index));
  return 0;
}

template <typename Wrapper>
WrapperDouble<Wrapper>::WrapperDouble(const char* name, CObject* parent, int priority,
                                      std::array<size_t, kMostCameras> channels, size_t count)
    : Wrapper(name, parent, priority, WrapperLayout(count)), channels_(channels), count_(count) {
  for (size_t k = 0; k < count_; ++k) {
    cameras_[k] = new CaptureDouble(this->NameAppend("IC", static_cast<int>(k)), this, priority,
                                    channels_[k]);
  }
  this->Spawn(kStackSize);
}

template <typename Wrapper>
WrapperDouble<Wrapper>::~WrapperDouble() {
  this->EndTask();
  for (CaptureDouble* camera : cameras_) delete camera;
}

template <typename Wrapper>
void WrapperDouble<Wrapper>::Note(Op op, uint64_t a, uint64_t b) const {
  Doubles().log.Record(Target::kWrapper, channels_[0], op, a, b);
}

template <typename Wrapper>
void WrapperDouble<Wrapper>::Run(bool wait) {
  Note(Op::kRun, wait);
}

template <typename Wrapper>
CICBase* WrapperDouble<Wrapper>::ImageCaptureChannelGet(size_t subIndex) {
  return subIndex < count_ ? cameras_[subIndex] : nullptr;
}

template <typename Wrapper>
int WrapperDouble<Wrapper>::ChannelStartAsync(size_t subIndex) {
  Note(Op::kChannelStartAsync, subIndex);
  return 0;
}

template <typename Wrapper>
int WrapperDouble<Wrapper>::WaitForAsyncStartDone(size_t index) {
  Note(Op::kWaitForAsyncStartDone, index);
  return 0;
}

template <typename Wrapper>
void WrapperDouble<Wrapper>::CmdSessionStatusGet(sCIspCmdMultiCamSessionStatus*) {
  Note(Op::kCmdSessionStatusGet);
}

DualPrimeDouble::DualPrimeDouble(const char* name, CObject* parent, int priority, size_t first,
                                 size_t count)
    : WrapperDouble(name, parent, priority, {first, first + 1}, count) {}

void DualPrimeDouble::GetSensorHandles(CImageSensor** first, CImageSensor** second) {
  Note(Op::kGetSensorHandles);
  if (first != nullptr) *first = nullptr;
  if (second != nullptr) *second = nullptr;
}

DualFrontDouble::DualFrontDouble(const char* name, CObject* parent, int priority, size_t first,
                                 size_t count)
    : WrapperDouble(name, parent, priority, {first, first + 1}, count) {}

int DualFrontDouble::ChannelReset(size_t channel) {
  Note(Op::kChannelReset, channel);
  return 0;
}

MultiSyncCamsDouble::MultiSyncCamsDouble(const char* name, CObject* parent, int priority,
                                         size_t first, size_t count)
    : WrapperDouble(name, parent, priority, {first, first + 1, first + 4, first + 5}, count) {}

int MultiSyncCamsDouble::ChannelReset(size_t channel) {
  Note(Op::kChannelReset, channel);
  return 0;
}

template class WrapperDouble<CImageCaptureQ8DualPrime>;
template class WrapperDouble<CImageCaptureQ8DualFront>;
template class WrapperDouble<CImageCaptureQ8MultiSyncCams>;

}  // namespace graph_test::doubles
