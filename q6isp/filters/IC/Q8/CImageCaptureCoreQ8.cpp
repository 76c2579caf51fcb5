// The core filter's Q8 layer: construction, the dump, and what a wrapped filter hands to its group
// wrapper (commands, acknowledgements, bindings), with the slots that the shared hardware
// component serves as they are.
#include "q6isp/filters/IC/Q8/CImageCaptureCoreQ8.h"

#include <cstring>

#include "q6isp/filters/IC/CICCommand.h"

namespace {

/// Property write and read, whose property and value follow the channel and apply-now words.
constexpr int kPropertyWrite = 89;
constexpr int kPropertyRead = 90;
constexpr size_t kPropertyOffset = q6isp::kCICArgumentsOffset;
constexpr size_t kValueOffset = kPropertyOffset + sizeof(uint32_t);

}  // namespace

CImageCaptureCoreQ8::CImageCaptureCoreQ8(const char* name, CObject* parent, int debugLevel,
                                         unsigned long channel, q6isp::ic::CWrapperLink* wrapper,
                                         bool run)
    : CImageCaptureCore(name, parent, debugLevel, channel, /*run=*/false),
      wrapper_(wrapper),
      hw_(*this, kCoreLineRow) {
  runFlag_ = run ? 1 : 0;
  hw_.intCollectDMA = 0;
  hw_.intCollectedDMA = 0;
  hw_.frameDonePending = 0;
  hw_.projectorInterruptRegistered = 0;
  if (run) static_cast<void>(Run());
}

// The component disables a registered projector interrupt and deletes "RawProxy".
CImageCaptureCoreQ8::~CImageCaptureCoreQ8() = default;

int CImageCaptureCoreQ8::Info() const {
  int printed = CImageCaptureCore::Info();
  printed += InfoPrint("  intCollectDMA = 0x%x, intCollectedDMA = 0x%x\n", hw_.intCollectDMA,
                       hw_.intCollectedDMA);
  printed += InfoPrint("  intCollectDMASideBand = 0x%x, intCollectedDMASideBand = 0x%x\n",
                       hw_.intCollectDMASideBand, hw_.intCollectedDMASideBand);
  return printed;
}

// The command's camera word keeps the host channel: the group wrapper turns it into its camera.
// A command without a channel has its own arguments there; its first byte, a fixed marker that no
// handler reads, takes this filter's channel so that the wrapper hands it back here.
int CImageCaptureCoreQ8::Cmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) {
  if (wrapper_ == nullptr) return CImageCaptureCore::Cmd(command, wait);
  if (!q6isp::CICCommandCarriesChannel(static_cast<q6isp::eCICCmd>(command->kind))) {
    command->arguments[0] = static_cast<std::byte>(channel_ & q6isp::ic::kNoChannelCameraMask);
  }
  return wrapper_->GroupCmd(command, wait);
}

int CImageCaptureCoreQ8::CmdProcessor(int code, size_t length, size_t replyCapacity,
                                      void* arguments) {
  if ((code == kPropertyWrite || code == kPropertyRead) && arguments != nullptr &&
      length >= kValueOffset + sizeof(uint32_t)) {
    auto* area = static_cast<std::byte*>(arguments);
    uint32_t property = 0;
    uint32_t value = 0;
    std::memcpy(&property, area + kPropertyOffset, sizeof(property));
    std::memcpy(&value, area + kValueOffset, sizeof(value));
    if (code == kPropertyWrite) {
      static_cast<void>(PropertyAccess(property, value, true));
      return 0;
    }
    value = PropertyAccess(property, value, false);
    std::memcpy(area + kValueOffset, &value, sizeof(value));
    return 0;
  }
  return CImageCaptureCore::CmdProcessor(code, length, replyCapacity, arguments);
}

vrn::CmdToken CImageCaptureCoreQ8::CmdDeferringRequest() {
  return wrapper_ != nullptr ? wrapper_->GroupCmdDeferringRequest()
                             : CImageCaptureCore::CmdDeferringRequest();
}

void CImageCaptureCoreQ8::CmdAcknowledge() {
  if (wrapper_ == nullptr) return CImageCaptureCore::CmdAcknowledge();
  wrapper_->GroupCmdAcknowledge();
}

size_t CImageCaptureCoreQ8::CameraChannelOfGroup() const {
  return static_cast<size_t>(channel_) - wrapper_->FirstChannelGet();
}

int CImageCaptureCoreQ8::BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) {
  if (wrapper_ == nullptr) return CImageCaptureCore::BindInput(channel, port, pin, pipe);
  return wrapper_->GroupBindInput(CameraChannelOfGroup(), port, pin, pipe);
}

int CImageCaptureCoreQ8::BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe) {
  if (wrapper_ == nullptr) return CImageCaptureCore::BindOutput(channel, port, pin, pipe);
  return wrapper_->GroupBindOutput(CameraChannelOfGroup(), port, pin, pipe);
}

int CImageCaptureCoreQ8::BindBufferPool(size_t channel, size_t port, size_t pin,
                                        CBufferPool* pool) {
  if (wrapper_ == nullptr) return CImageCaptureCore::BindBufferPool(channel, port, pin, pool);
  return wrapper_->GroupBindBufferPool(CameraChannelOfGroup(), port, pin, pool);
}

unsigned int CImageCaptureCoreQ8::PropertyAccess(unsigned int property, unsigned int value,
                                                 bool write) {
  return CImageCaptureCore::PropertyAccess(property, value, write);
}

int CImageCaptureCoreQ8::SensorInterfaceUnArm() {
  hw_.SensorInterfaceUnArm();
  return 0;
}

int CImageCaptureCoreQ8::InitSifrBuffer() {
  LineStateRefresh();
  hw_.InitSifrBuffer();
  return 0;
}

int CImageCaptureCoreQ8::InstallDevices() {
  lpdp_ = hw_.InstallDevices();
  return 0;
}

int CImageCaptureCoreQ8::InterruptsRegister() {
  hw_.InterruptsRegister();
  return 0;
}

int CImageCaptureCoreQ8::InterruptsControl(bool mask, int index) {
  hw_.InterruptsControl(mask, index);
  return 0;
}

int CImageCaptureCoreQ8::InterruptsUnregister() {
  hw_.InterruptsUnregister();
  return 0;
}

int CImageCaptureCoreQ8::CaptureDataStop(bool projectorOff) {
  hw_.CaptureDataStop();
  return CImageCaptureCore::CaptureDataStop(projectorOff);
}

int CImageCaptureCoreQ8::PDMGetParams(void* out, unsigned long parts,
                                      const q6isp::wire::sBTRect* crop) {
  return static_cast<int>(
      hw_.PDMGetParams(static_cast<CSensorInterface::PDMParams*>(out), parts, crop));
}
