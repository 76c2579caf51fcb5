// The group wrapper's life, its task's routing to the camera filters, and its own commands.
#include "q6isp/filters/IC/CImageCaptureWrapper.h"

#include <cstring>

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/heap_array.h"
#include "vrn/os/pools.h"

namespace q6isp::ic {
namespace {

constexpr char kLogSource[] = "./q6isp/filters/IC/CImageCaptureWrapper";

constexpr CMultiFilter::Layout GroupLayout(size_t cameras) {
  return {.input_channels = cameras,
          .output_channels = cameras,
          .input_ports = 1,
          .output_ports = 0,
          .input_pins = kCameraInputPins,
          .output_pins = 0,
          .pool_pins = 0};
}

/// The framework's channel-start arguments: the channel and its block of inputs.
struct ChannelStartArguments {
  size_t channel;
  size_t firstInput;
  size_t inputCount;
};
static_assert(sizeof(int32_t) + sizeof(ChannelStartArguments) == 28);

/// Codes -75 to -77: 44 bytes with the kind.
struct BindArguments {
  uint64_t camera;
  uint64_t pin;
  uint64_t port;
  void* pipeOrPool;
  int64_t result;
};
static_assert(sizeof(int32_t) + sizeof(BindArguments) == 44);

/// Code -78: 20 bytes with the kind.
struct WaitArguments {
  uint64_t camera;
  int64_t result;
};
static_assert(sizeof(int32_t) + sizeof(WaitArguments) == 20);

/// Code -79: 28 bytes with the kind.
struct SessionArguments {
  uint64_t camera;
  sCIspCmdMultiCamSessionStatus* status;
  int64_t result;
};
static_assert(sizeof(int32_t) + sizeof(SessionArguments) == 28);

/// Code 96's payload: the entry count at 16, the entries at 24.
struct ZoomArguments {
  uint64_t camera;
  uint64_t applyNow;
  uint8_t count;
  std::byte pad17[7];
  const sMultiCamZoomCmdParam* entries;
};
static_assert(offsetof(ZoomArguments, count) == 16 && offsetof(ZoomArguments, entries) == 24);

constexpr int kZoomUpdateCode = 96;

template <typename T>
T& ArgumentsAs(void* arguments) {
  return *static_cast<T*>(arguments);
}

uint64_t CameraWordOf(const void* arguments) {
  uint64_t word = 0;
  std::memcpy(&word, arguments, sizeof(word));
  return word;
}

}  // namespace

template <typename Face>
CImageCaptureWrapper<Face>::CImageCaptureWrapper(const char* name, CObject* parent, int priority,
                                                 size_t firstChannel, size_t cameraCount)
    : Face(name, parent, priority, GroupLayout(cameraCount)),
      firstChannel_(firstChannel),
      cameraCount_(cameraCount < kGroupCameraSlots ? cameraCount : kGroupCameraSlots) {
  for (size_t k = 0; k < cameraCount_; ++k) {
    slots_.startDone[k] = os::AcquireSemaphore();
    VRN_ASSERT(slots_.startDone[k] != 0);
    if (CSignalPool::instance != nullptr && CSignalPool::instance->Acquire()) ++reservedSignals_;
  }
}

template <typename Face>
CImageCaptureWrapper<Face>::~CImageCaptureWrapper() {
  if (this->TaskGet() != 0) {
    (void)this->Stop();
    (void)this->TearDown();
  }
  this->EndTask();
  for (size_t k = 0; k < cameraCount_; ++k) {
    os::Reset(slots_.startDone[k]);
    os::ReturnSemaphore(slots_.startDone[k]);
    if (reservedSignals_ > 0 && CSignalPool::instance != nullptr) {
      CSignalPool::instance->Return();
      --reservedSignals_;
    }
    delete slots_.camera[k];
    slots_.camera[k] = nullptr;
  }
}

template <typename Face>
void CImageCaptureWrapper<Face>::CameraSet(size_t camera, CWrappedCamera* filter) {
  if (camera < cameraCount_) slots_.camera[camera] = filter;
}

template <typename Face>
void CImageCaptureWrapper<Face>::Run(bool /*wait*/) {
  InstallDevices();
  size_t total = 0;
  for (size_t k = 0; k < cameraCount_; ++k) {
    if (slots_.camera[k] != nullptr) total += slots_.camera[k]->SignalListGet().size();
  }
  {
    // Every camera's signals wake this one task.
    vrn::HeapArray<os::Semaphore> signals(total);
    size_t at = 0;
    for (size_t k = 0; k < cameraCount_; ++k) {
      if (slots_.camera[k] == nullptr) continue;
      for (const os::Semaphore signal : slots_.camera[k]->SignalListGet()) signals[at++] = signal;
    }
    this->Spawn(kWrapperStackBytes, signals.span());
  }
  (void)this->Setup();
  (void)CIOObject::Start();
  KTraceMarker(KTRACE_EVENT_IC_SETUP);
}

template <typename Face>
CICBase* CImageCaptureWrapper<Face>::ImageCaptureChannelGet(size_t camera) {
  CWrappedCamera* const filter = CameraGet(camera);
  return filter != nullptr ? filter->CaptureChannelGet() : nullptr;
}

template <typename Face>
int CImageCaptureWrapper<Face>::ChannelStartAsync(size_t camera) {
  if (camera >= cameraCount_) return -1;
  const ChannelStartArguments arguments{camera, camera * kCameraInputPins, kCameraInputPins};
  sCIOObjectCmd& record = slots_.asyncStart[camera];
  record = sCIOObjectCmd::With(this->NextCommandSequence(), CIOObject::kChannelStart, arguments);
  startPosted_[camera] = true;
  return this->Cmd(&record, os::kNoWait);
}

template <typename Face>
int CImageCaptureWrapper<Face>::PostAndWait(int kind, std::span<std::byte> payload) {
  sCIOObjectCmd command(this->NextCommandSequence(), kind, payload.size());
  std::memcpy(command.arguments, payload.data(), payload.size());
  const int posted = this->Cmd(&command, os::kForever);
  std::memcpy(payload.data(), command.arguments, payload.size());
  return posted;
}

template <typename Face>
int CImageCaptureWrapper<Face>::WaitForAsyncStartDone(size_t camera) {
  WaitArguments arguments{.camera = camera, .result = 0};
  const int posted =
      PostAndWait(kWrapperWaitForAsyncStart, std::as_writable_bytes(std::span(&arguments, 1)));
  return posted != 0 ? posted : static_cast<int>(arguments.result);
}

template <typename Face>
void CImageCaptureWrapper<Face>::CmdSessionStatusGet(sCIspCmdMultiCamSessionStatus* status) {
  SessionArguments arguments{.camera = 0, .status = status, .result = 0};
  (void)PostAndWait(kWrapperSessionStatus, std::as_writable_bytes(std::span(&arguments, 1)));
}

template <typename Face>
int CImageCaptureWrapper<Face>::BindInput(size_t camera, size_t port, size_t pin, CPipe* pipe) {
  BindArguments arguments{camera, pin, port, pipe, 0};
  const int posted =
      PostAndWait(kWrapperBindInput, std::as_writable_bytes(std::span(&arguments, 1)));
  return posted != 0 ? posted : static_cast<int>(arguments.result);
}

template <typename Face>
int CImageCaptureWrapper<Face>::BindBufferPool(size_t camera, size_t port, size_t pin,
                                               CBufferPool* pool) {
  BindArguments arguments{camera, pin, port, pool, 0};
  const int posted =
      PostAndWait(kWrapperBindBufferPool, std::as_writable_bytes(std::span(&arguments, 1)));
  return posted != 0 ? posted : static_cast<int>(arguments.result);
}

template <typename Face>
int CImageCaptureWrapper<Face>::BindOutput(size_t camera, size_t port, size_t pin, CPipe* pipe) {
  BindArguments arguments{camera, pin, port, pipe, 0};
  const int posted =
      PostAndWait(kWrapperBindOutput, std::as_writable_bytes(std::span(&arguments, 1)));
  return posted != 0 ? posted : static_cast<int>(arguments.result);
}

template <typename Face>
bool CImageCaptureWrapper<Face>::SyncCaptureActiveGet(size_t /*camera*/) {
  return false;
}

// The task's side.

template <typename Face>
void CImageCaptureWrapper<Face>::ChannelStarted(size_t camera) {
  KTraceMarker(KTRACE_EVENT_ICWRAPPER_CH_STARTED);
  CWrappedCamera* const filter = CameraGet(camera);
  if (filter != nullptr) {
    filter->CameraSetupExecute();
    filter->CameraStarted();
  }
  if (camera < cameraCount_) os::Signal(slots_.startDone[camera]);
  for (size_t k = 0; k < cameraCount_; ++k) {
    if (!this->IsChannelStarted(k)) return;
  }
  AllChannelsReady();
}

template <typename Face>
void CImageCaptureWrapper<Face>::ChannelStopped(size_t camera) {
  CWrappedCamera* const filter = CameraGet(camera);
  if (filter == nullptr) return;
  filter->CameraStopped();
  filter->CameraTearDownExecute();
}

template <typename Face>
void CImageCaptureWrapper<Face>::BufferProcessor(size_t index, std::span<CBuffer*> buffers,
                                                 std::span<std::byte> extra) {
  CWrappedCamera* const filter = CameraGet(CameraOfInput(index));
  if (filter == nullptr) {
    Face::BufferProcessor(index, buffers, extra);  // Releases them.
    return;
  }
  filter->CameraBufferProcessor(index % kCameraInputPins, buffers, extra);
}

template <typename Face>
void CImageCaptureWrapper<Face>::DataProcessor(size_t index, std::span<std::byte> payload) {
  CWrappedCamera* const filter = CameraGet(CameraOfInput(index));
  if (filter != nullptr) filter->CameraDataProcessor(index % kCameraInputPins, payload);
}

template <typename Face>
int CImageCaptureWrapper<Face>::SignalProcessor(os::Semaphore signal) {
  int result = -1;
  for (size_t k = 0; k < cameraCount_; ++k) {
    if (slots_.camera[k] == nullptr) continue;
    result = slots_.camera[k]->CameraSignalProcessor(signal);
    if (result == 0) break;
  }
  return result;
}

template <typename Face>
void CImageCaptureWrapper<Face>::WaitForStartDone(size_t camera) {
  os::Wait(slots_.startDone[camera]);
  CWrappedCamera* const filter = slots_.camera[camera];
  // The caller stays blocked until the booting camera filter acknowledges.
  if (filter != nullptr && filter->SensorBootInProgressGet() == 1)
    (void)this->CmdDeferringRequest();
}

template <typename Face>
int CImageCaptureWrapper<Face>::CmdProcessor(int kind, size_t length, size_t reply_capacity,
                                             void* arguments) {
  switch (kind) {
    case kWrapperSessionStatus: {
      auto& session = ArgumentsAs<SessionArguments>(arguments);
      if (session.status != nullptr) SessionStatusAppend(*session.status);
      return 0;
    }
    case kWrapperWaitForAsyncStart: {
      auto& wait = ArgumentsAs<WaitArguments>(arguments);
      const size_t camera = CameraOfChannel(wait.camera);
      // A start that was never posted would block this task for ever.
      if (camera >= cameraCount_ || !startPosted_[camera]) {
        Refused(camera >= cameraCount_ ? "a wait for no camera of the group"
                                       : "a wait for a start never posted",
                wait.camera);
        wait.result = -1;
        return 0;
      }
      startPosted_[camera] = false;
      wait.result = 0;
      WaitForStartDone(camera);
      return 0;
    }
    case kWrapperBindOutput:
    case kWrapperBindBufferPool:
    case kWrapperBindInput:
      return Bind(kind, arguments);
    case kZoomUpdateCode:
      return MultiCamZoomUpdate(arguments);
    default:
      return CameraCommand(kind, length, reply_capacity, arguments);
  }
}

template <typename Face>
int CImageCaptureWrapper<Face>::Bind(int kind, void* record) {
  auto& bind = *static_cast<BindArguments*>(record);
  const size_t camera = CameraOfChannel(bind.camera);
  CWrappedCamera* const filter = CameraGet(camera);
  if (filter == nullptr) {
    Refused("a binding for no camera of the group", bind.camera);
    bind.result = -1;
    return 0;
  }
  switch (kind) {
    case kWrapperBindOutput:
      bind.result = filter->CameraConsumers(bind.pin, static_cast<CPipe*>(bind.pipeOrPool));
      break;
    case kWrapperBindBufferPool:
      bind.result = filter->CameraBufferPool(bind.pin, static_cast<CBufferPool*>(bind.pipeOrPool));
      break;
    default:
      // Input pipes belong to this task.
      bind.result = this->Sources(this->PipeIndexGet(camera, bind.port, bind.pin),
                                  static_cast<CPipe*>(bind.pipeOrPool));
      break;
  }
  return 0;
}

template <typename Face>
int CImageCaptureWrapper<Face>::CameraCommand(int kind, size_t length, size_t reply_capacity,
                                              void* arguments) {
  uint64_t word = CameraWordOf(arguments);
  if (!q6isp::CICCommandCarriesChannel(static_cast<q6isp::eCICCmd>(kind))) {
    word = NoChannelCameraWord(word);
  }
  // A group command that no subclass took, or a camera outside the group, has no filter.
  CWrappedCamera* const filter =
      (word & kGroupCameraBit) != 0 ? nullptr : CameraGet(CameraOfChannel(word));
  if (filter == nullptr) {
    Refused("a command for no camera of the group", word);
    return CommandRefused(arguments);
  }
  return filter->CameraCmdProcessor(kind, length, reply_capacity, arguments);
}

template <typename Face>
int CImageCaptureWrapper<Face>::CommandRefused(void* /*arguments*/) {
  return -1;
}

template <typename Face>
int CImageCaptureWrapper<Face>::MultiCamZoomUpdate(const void* arguments) {
  ZoomArguments zoom;
  std::memcpy(&zoom, arguments, sizeof(zoom));
  if (zoom.entries == nullptr) return 0;
  for (size_t e = 0; e < zoom.count; ++e) {
    const sMultiCamZoomCmdParam& entry = zoom.entries[e];
    for (size_t k = 0; k < cameraCount_; ++k) {
      if (slots_.camera[k] == nullptr || ChannelOfCamera(k) != entry.channel) continue;
      if (entry.zoom.configApply == 0 && syncState_ != 0) {
        // The change waits for the synchronised frame.
        slots_.pendingZoom[k] = entry.zoom;
        slots_.zoomPending[k] = 1;
      } else {
        slots_.camera[k]->ProcessZoomUpdate(entry.zoom);
      }
    }
  }
  return 0;
}

template <typename Face>
void CImageCaptureWrapper<Face>::ApplySynchronizedZoom() {
  for (size_t k = 0; k < cameraCount_; ++k) {
    if (slots_.zoomPending[k] == 0 || slots_.camera[k] == nullptr) continue;
    slots_.camera[k]->ProcessZoomUpdate(slots_.pendingZoom[k]);
    slots_.zoomPending[k] = 0;
  }
}

template <typename Face>
void CImageCaptureWrapper<Face>::SessionStatusAppend(sCIspCmdMultiCamSessionStatus& status) const {
  for (size_t k = 0; k < cameraCount_; ++k) {
    const CWrappedCamera* const filter = slots_.camera[k];
    if (filter == nullptr || !filter->StreamingGet()) continue;
    const uint16_t count = status.count.get();
    // The record holds six entries; a count from elsewhere is not trusted past them.
    if (count >= wire::kMultiCamSessionEntries) return;
    status.entry[count] = filter->SessionEntryGet();
    status.count = static_cast<uint16_t>(count + 1);
  }
}

void CameraInterfaceSelect(CWrappedCamera& camera, const cameraInterface& interfaces) {
  (void)camera.AttachDevice(static_cast<eDeviceType>(kAttachBus), interfaces.busController);
  (void)camera.AttachDevice(static_cast<eDeviceType>(kAttachSensorInterface),
                            interfaces.sensorInterface);
  (void)camera.AttachDevice(static_cast<eDeviceType>(kAttachLpdp), interfaces.lpdp);
  (void)camera.AttachDevice(static_cast<eDeviceType>(kAttachMipi), interfaces.mipiReceiver);
  (void)camera.AttachDevice(static_cast<eDeviceType>(kAttachDmaSource), interfaces.dmaSource);
  (void)camera.AttachDevice(static_cast<eDeviceType>(kAttachOutputDma), interfaces.outputDma);
  (void)camera.AttachDevice(static_cast<eDeviceType>(kAttachKind9), interfaces.kind9);
}

template class CImageCaptureWrapper<::CImageCaptureQ8DualPrime>;
template class CImageCaptureWrapper<::CImageCaptureQ8DualFront>;
template class CImageCaptureWrapper<::CImageCaptureQ8MultiSyncCams>;

}  // namespace q6isp::ic
