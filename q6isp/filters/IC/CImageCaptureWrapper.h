// The classic line's camera-group wrapper: one task for the capture filters of a group of cameras
// that stream together (two in every group, room for four). The camera filters have no task of
// their own; every command, input message, buffer and signal meant for one of them is received
// here and handed to that camera in this task, so a group can look at both cameras in one handler
// without locks and act on master and slave in the same frame.
//
// Invariants: a camera's index is its host channel minus the group's first channel; its input
// pins are index × 12 to index × 12 + 11 of the wrapper's inputs, and a camera filter sees them as
// pins 0 to 11. Indexes at or past the camera count never reach the four-slot tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/wire/multicam_session_status.h"
#include "vrn/core/message.h"

class CDeviceDriver;
/// The capture filter's device kinds (the hardware face defines them).
enum eDeviceType : uint32_t;

namespace q6isp::ic {

inline constexpr size_t kGroupCameraSlots = 4;  ///< The tables' room.
inline constexpr size_t kCameraInputPins = 12;  ///< Input pins of each camera.
inline constexpr size_t kWrapperStackBytes = 16384;

/// The wrapper's own command kinds; payload word 0 is always the camera.
enum eWrapperCmd : int {
  kWrapperBindInput = -75,
  kWrapperBindBufferPool = -76,
  kWrapperBindOutput = -77,
  kWrapperWaitForAsyncStart = -78,
  kWrapperSessionStatus = -79,
};

/// Bit 31 of a command's camera word: the command is for the whole group.
inline constexpr uint64_t kGroupCameraBit = 1u << 31;
/// A command without a channel has its own arguments from the word's second byte on: its camera
/// filter puts its index in the first byte alone (in place of the command's fixed marker).
inline constexpr uint64_t kNoChannelCameraMask = 0xFF;

/// The seven interface drivers of one camera, in the order the dual wrappers fill them.
struct cameraInterface {
  CDeviceDriver* busController;    ///< Word 0: the sensor's bus controller, device kind 0.
  CDeviceDriver* mipiReceiver;     ///< Word 1: kind 1.
  CDeviceDriver* lpdp;             ///< Word 2: the low-power data-path block, kind 8.
  CDeviceDriver* sensorInterface;  ///< Word 3: kind 2.
  CDeviceDriver* outputDma;        ///< Word 4: the sensor interface's output DMA, kind 4.
  CDeviceDriver* kind9;            ///< Word 5: null in the dual wrappers.
  CDeviceDriver* dmaSource;        ///< Word 6: the sensor-interface DMA source, kind 3; null here.
};
static_assert(sizeof(cameraInterface) == 7 * sizeof(void*));

/// `AttachDevice` kinds of the interface words.
enum eCameraInterfaceKind : uint32_t {
  kAttachBus = 0,
  kAttachMipi = 1,
  kAttachSensorInterface = 2,
  kAttachDmaSource = 3,
  kAttachOutputDma = 4,
  kAttachLpdp = 8,
  kAttachKind9 = 9,
};

using sMultiCamSessionEntry = wire::sMultiCamSessionEntry;

/// What a group wrapper needs of one camera filter. The wrapped capture filter implements it over
/// the classic filter; everything is called in the wrapper's task.
class CWrappedCamera {
 public:
  virtual ~CWrappedCamera() = default;

  virtual CICBase* CaptureChannelGet() = 0;
  /// The camera filter's kernel signals, which the wrapper's task waits for.
  virtual std::span<const os::Semaphore> SignalListGet() const = 0;

  // The camera filter's processors and hooks, with the camera's own pin numbers.
  virtual int CameraCmdProcessor(int kind, size_t length, size_t reply_capacity,
                                 void* arguments) = 0;
  virtual void CameraBufferProcessor(size_t pin, std::span<CBuffer*> buffers,
                                     std::span<std::byte> extra) = 0;
  virtual void CameraDataProcessor(size_t pin, std::span<std::byte> payload) = 0;
  /// 0 when the signal was the camera's own.
  virtual int CameraSignalProcessor(os::Semaphore signal) = 0;
  virtual int CameraConsumers(size_t pin, CPipe* pipe) = 0;
  virtual int CameraBufferPool(size_t pin, CBufferPool* pool) = 0;
  virtual void CameraSetupExecute() = 0;
  virtual void CameraStarted() = 0;
  virtual void CameraStopped() = 0;
  virtual void CameraTearDownExecute() = 0;

  /// 1 from the start of a sensor boot until initialisation or reset.
  virtual uint32_t SensorBootInProgressGet() const = 0;
  virtual bool StreamingGet() const = 0;
  virtual const sMultiCamSessionEntry& SessionEntryGet() const = 0;
  virtual void ProcessZoomUpdate(const sZoomParam& zoom) = 0;
  virtual int AttachDevice(eDeviceType kind, CDeviceDriver* driver) = 0;
};

/// Attaches the record's drivers to the camera filter in the fixed kind order.
void CameraInterfaceSelect(CWrappedCamera& camera, const cameraInterface& interfaces);

/// What a camera filter calls of its wrapper: its commands and bindings go to the wrapper's task,
/// and the command in process there is the wrapper's.
class CWrapperLink {
 public:
  virtual int GroupCmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) = 0;
  virtual vrn::CmdToken GroupCmdDeferringRequest() = 0;
  virtual void GroupCmdAcknowledge() = 0;
  /// Acknowledges the deferred command that `token` names.
  virtual void GroupCmdAcknowledge(vrn::CmdToken token) = 0;
  virtual int GroupBindInput(size_t camera, size_t port, size_t pin, CPipe* pipe) = 0;
  virtual int GroupBindBufferPool(size_t camera, size_t port, size_t pin, CBufferPool* pool) = 0;
  virtual int GroupBindOutput(size_t camera, size_t port, size_t pin, CPipe* pipe) = 0;
  virtual bool SyncCaptureActiveGet(size_t camera) = 0;
  virtual uint32_t SyncStateGet() const = 0;
  virtual size_t FirstChannelGet() const = 0;
  virtual CObject* GroupObjectGet() = 0;

 protected:
  ~CWrapperLink() = default;
};

/// The four-slot tables of a group and their bookkeeping, apart from the task that serves them.
struct sWrapperCameraSlots {
  std::array<CWrappedCamera*, kGroupCameraSlots> camera{};  ///< Owned; null until installed.
  std::array<os::Semaphore, kGroupCameraSlots> startDone{};
  std::array<sCIOObjectCmd, kGroupCameraSlots> asyncStart{};
  std::array<sZoomParam, kGroupCameraSlots> pendingZoom{};
  std::array<uint8_t, kGroupCameraSlots> zoomPending{};
};

/// The base of the classic line's group wrappers, over the graph's face `Face` of them
/// (::CImageCaptureQ8DualPrime or ::CImageCaptureQ8DualFront).
template <typename Face>
class CImageCaptureWrapper : public Face, public CWrapperLink {
 public:
  CImageCaptureWrapper(const char* name, CObject* parent, int priority, size_t firstChannel,
                       size_t cameraCount);
  ~CImageCaptureWrapper() override;

  // The graph's calls.
  void Run(bool wait) override;
  CICBase* ImageCaptureChannelGet(size_t camera) override;
  int ChannelStartAsync(size_t camera) override;
  int WaitForAsyncStartDone(size_t camera) override;
  void CmdSessionStatusGet(sCIspCmdMultiCamSessionStatus* status) override;

  // The camera filters' bindings, posted to this task.
  int BindInput(size_t camera, size_t port, size_t pin, CPipe* pipe);
  int BindBufferPool(size_t camera, size_t port, size_t pin, CBufferPool* pool);
  int BindOutput(size_t camera, size_t port, size_t pin, CPipe* pipe);

  // The camera filters' link.
  int GroupCmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) override {
    return this->Cmd(command, wait);
  }
  vrn::CmdToken GroupCmdDeferringRequest() override { return this->CmdDeferringRequest(); }
  void GroupCmdAcknowledge() override { this->CmdAcknowledge(); }
  void GroupCmdAcknowledge(vrn::CmdToken token) override { this->CmdAcknowledge(token); }
  int GroupBindInput(size_t camera, size_t port, size_t pin, CPipe* pipe) override {
    return BindInput(camera, port, pin, pipe);
  }
  int GroupBindBufferPool(size_t camera, size_t port, size_t pin, CBufferPool* pool) override {
    return BindBufferPool(camera, port, pin, pool);
  }
  int GroupBindOutput(size_t camera, size_t port, size_t pin, CPipe* pipe) override {
    return BindOutput(camera, port, pin, pipe);
  }
  bool SyncCaptureActiveGet(size_t camera) override;
  uint32_t SyncStateGet() const override { return syncState_; }
  size_t FirstChannelGet() const override { return firstChannel_; }
  CObject* GroupObjectGet() override { return this; }

  virtual void AllChannelsReady() {}
  size_t CameraCountGet() const { return cameraCount_; }

  /// Applies every pending zoom in camera order, for the synchronised frame.
  void ApplySynchronizedZoom();

 protected:
  /// Creates the camera filters and fills the camera table.
  virtual void InstallDevices() = 0;

  CWrappedCamera* CameraGet(size_t camera) const {
    return camera < cameraCount_ ? slots_.camera[camera] : nullptr;
  }
  void CameraSet(size_t camera, CWrappedCamera* filter);
  /// The camera that owns a flat input index; the count for one outside the table.
  size_t CameraOfInput(size_t index) const { return this->ChannelOfIndex(index); }

  void ChannelStarted(size_t camera) override;
  void ChannelStopped(size_t camera) override;
  void BufferProcessor(size_t index, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  void DataProcessor(size_t index, std::span<std::byte> payload) override;
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  int SignalProcessor(os::Semaphore signal) override;

  /// Hands a command to the camera filter that its camera word names.
  int CameraCommand(int kind, size_t length, size_t reply_capacity, void* arguments);
  /// Code 96.
  int MultiCamZoomUpdate(const void* arguments);
  void ZoomPendingClear(size_t camera) {
    if (camera < cameraCount_) slots_.zoomPending[camera] = 0;
  }

  /// The camera of a command's camera word, a binding's camera or a wait's camera: the low 16
  /// bits here, where the camera filters put their index; a line that keeps host channels in
  /// those places maps them.
  virtual size_t CameraOfChannel(uint64_t word) const { return static_cast<size_t>(word & 0xFFFF); }
  /// The camera word of a command without a channel, as its camera filter left it.
  virtual uint64_t NoChannelCameraWord(uint64_t word) const { return word & kNoChannelCameraMask; }
  /// The host channel of a camera (a zoom entry names one).
  virtual size_t ChannelOfCamera(size_t camera) const { return firstChannel_ + camera; }
  /// Told of a command, binding or wait that no camera of the group takes (`word` as given).
  virtual void Refused(const char* /*what*/, uint64_t /*word*/) {}

  uint32_t syncFrameCount_ = 0;  ///< Its low 24 bits tag each synchronised frame.
  uint32_t syncState_ = 0;       ///< 0 while unsynchronised.
  CBuffer* pendingBracketing_ = nullptr;

 private:
  int PostAndWait(int kind, std::span<std::byte> payload);
  int Bind(int kind, void* record);
  /// A command without a camera filter: refused and acknowledged.
  static int CommandRefused(void* arguments);
  void SessionStatusAppend(sCIspCmdMultiCamSessionStatus& status) const;
  void WaitForStartDone(size_t camera);

  const size_t firstChannel_;
  const size_t cameraCount_;
  sWrapperCameraSlots slots_;
  /// Set by ChannelStartAsync, consumed by the wait for its end.
  std::array<bool, kGroupCameraSlots> startPosted_{};
  size_t reservedSignals_ = 0;
};

extern template class CImageCaptureWrapper<::CImageCaptureQ8DualPrime>;
extern template class CImageCaptureWrapper<::CImageCaptureQ8DualFront>;
extern template class CImageCaptureWrapper<::CImageCaptureQ8MultiSyncCams>;

}  // namespace q6isp::ic
