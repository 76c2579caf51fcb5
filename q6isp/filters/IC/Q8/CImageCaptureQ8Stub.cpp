// The wrapped capture filter: forwarding to the group's task, the slave start, focus frame
// skipping and the exposure updates held while the group is synchronised.
#include "q6isp/filters/IC/Q8/CImageCaptureQ8Stub.h"

#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/IC/CImageCaptureWrapper.h"
#include "q6isp/filters/IC/frame_record.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBuffer.h"

namespace {

using q6isp::ic::CSyncCamera;
using q6isp::ic::CWrapperLink;

// For a command that carries a channel, Cmd replaces these low 16 bits of the first argument word
// with the camera index: 0x12340000 for camera 1 leaves as 0x12340001.
constexpr uint64_t kCameraMask = 0xFFFF;
constexpr uint64_t kSifDmaPrimary = 0x2'2B89'00E8;
constexpr uint64_t kSifDmaSecondary = 0x2'2B99'00E8;
// Step between the replay inputs from either base: input 2 adds 0x90, so its primary window starts
// at 0x22B890178.
constexpr uint64_t kSifDmaStride = 0x48;
constexpr int kReplayInputs = 4;
constexpr uint16_t kStripLines = 8;

}  // namespace

// The wrapper is borrowed and has to outlive the filter. The host channel must not be below the
// wrapper's first channel, because CameraIndex returns the difference unsigned.
CImageCaptureQ8Stub::CImageCaptureQ8Stub(const char* name, CObject* parent, int priority,
                                         unsigned long channel, uint32_t sifIndex,
                                         CWrapperLink* wrapper)
    : CImageCaptureQ8(name, parent, priority, channel, /*run=*/false),
      hostChannel_(channel),
      wrapper_(wrapper) {
  SifIndexSet(sifIndex);
  // A wrapped filter starts without the frame-error mask, and prepares its captures on its own
  // task.
  properties_.sifModeWord = 0;
  capturePrepInTask_ = 1;
}

CImageCaptureQ8Stub::~CImageCaptureQ8Stub() = default;

CSyncCamera* CImageCaptureQ8Stub::Make(const char* name, CWrapperLink* wrapper, int priority,
                                       size_t channel, uint32_t sifIndex) {
  return new CImageCaptureQ8Stub(name, wrapper->GroupObjectGet(), priority, channel, sifIndex,
                                 wrapper);
}

// Forwarding to the wrapper.

int CImageCaptureQ8Stub::Cmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) {
  // The camera word names this camera; a group command keeps its upper bits. A command without a
  // channel keeps its own arguments: only the first byte takes the camera.
  const uint64_t mask = q6isp::CICCommandCarriesChannel(static_cast<q6isp::eCICCmd>(command->kind))
                            ? kCameraMask
                            : q6isp::ic::kNoChannelCameraMask;
  // memcpy works whatever the alignment of the argument storage. It moves eight bytes, so the
  // arguments must hold at least that many, and the caller's command is changed in place.
  uint64_t word = 0;
  std::memcpy(&word, command->arguments, sizeof(word));
  // The index is masked as well, so it can't spill into the bits that the command keeps.
  word = (word & ~mask) | (CameraIndex() & mask);
  std::memcpy(command->arguments, &word, sizeof(word));
  return wrapper_->GroupCmd(command, wait);
}

vrn::CmdToken CImageCaptureQ8Stub::CmdDeferringRequest() {
  return wrapper_->GroupCmdDeferringRequest();
}

void CImageCaptureQ8Stub::CmdAcknowledge() { wrapper_->GroupCmdAcknowledge(); }

void CImageCaptureQ8Stub::TokenAcknowledge(vrn::CmdToken token) {
  wrapper_->GroupCmdAcknowledge(token);
}

int CImageCaptureQ8Stub::Start() { return 0; }
int CImageCaptureQ8Stub::Stop() { return 0; }

// The caller's channel is ignored here and in the two bindings below; the wrapper is given the
// camera's index inside the group instead.
int CImageCaptureQ8Stub::BindInput(size_t, size_t port, size_t pin, CPipe* pipe) {
  return wrapper_->GroupBindInput(CameraIndex(), port, pin, pipe);
}

int CImageCaptureQ8Stub::BindOutput(size_t, size_t port, size_t pin, CPipe* pipe) {
  return wrapper_->GroupBindOutput(CameraIndex(), port, pin, pipe);
}

int CImageCaptureQ8Stub::BindBufferPool(size_t, size_t port, size_t pin, CBufferPool* pool) {
  return wrapper_->GroupBindBufferPool(CameraIndex(), port, pin, pool);
}

// The slave start and the held exposure.

int CImageCaptureQ8Stub::StartStreamingSlave(unsigned int frameLength, unsigned int exposure,
                                             unsigned int gain) {
  // Both are needed before anything is written, so a -1 from here leaves the rate, the metadata
  // and the timer as they were.
  if (sensor_ == nullptr || currentMeta_ == nullptr) return -1;
  const sCImageSensorConfig* const config =
      sensor_->ConfigGet(static_cast<unsigned long>(capture_.configIndex));
  const uint64_t clock = config != nullptr ? config->pixelClock : 0;
  const uint64_t lineLength = config != nullptr ? config->lineLength : 0;
  // Frames per second in 8.8 fixed point. A 480 MHz clock with 4,000 clocks per line and 4,000
  // lines gives 30 frames, stored as 7,680. The 64-bit operands keep the shifted clock and the
  // product from overflowing.
  const auto rate = static_cast<uint32_t>(base::DivideOrZero(clock << 8, lineLength * frameLength));
  capture_.frameRate = rate;
  capture_.lastStartFrameRate = rate;
  currentMeta_->head.frameRate = static_cast<uint16_t>(rate);
  q6isp::sAEMetaData working = q6isp::AERecordOf(currentMeta_->exposure);
  working.exposure = exposure;
  working.analogGain = static_cast<uint16_t>(gain);
  working.vFrameSize = frameLength;
  q6isp::AERecordSet(currentMeta_->exposure, working);
  q6isp::capture::sAECaptureBlock block = q6isp::capture::CaptureExposureOf(*currentMeta_);
  // Clock ticks to microseconds: 4,800,000 ticks at 480 MHz are 10,000 µs. The product is widened
  // because it would pass 32 bits from 4,295 ticks on.
  block.exposureUs =
      static_cast<uint32_t>(base::DivideOrZero(uint64_t{exposure} * 1'000'000, clock));
  q6isp::capture::CaptureExposureSet(*currentMeta_, block);
  working = q6isp::AERecordOf(currentMeta_->exposure);
  UpdaetAEParameters(&storedAE_, &working);
  const int result = StartDeviceStreaming(frameLength, exposure, static_cast<uint16_t>(gain));
  // A rate of 0 restarts the watchdog with 0 ms.
  const auto ms = static_cast<int>(watchdogFrames_ * base::DivideOrZero(256000u, rate));
  // 256,000 is 1,000 ms in the rate's 8.8 scale: at 7,680 one frame is 33 ms after truncation, so
  // four watchdog frames would give 132 ms. The timer restarts even when the streaming start
  // failed.
  KS_restart_timer(frameDoneTimer_, static_cast<TICKS>(os::Milliseconds(ms)), 0);
  return result;
}

int CImageCaptureQ8Stub::CaptureDataStartExecute(unsigned int argument, bool restart) {
  const int result = CImageCaptureQ3::CaptureDataStartExecute(argument, restart);
  if (currentMeta_ != nullptr) {
    const q6isp::sAEMetaData working = q6isp::AERecordOf(currentMeta_->exposure);
    UpdaetAEParameters(&storedAE_, &working);
  }
  // Cleared last and even without metadata, so an update held before this start is not taken for a
  // pending one; only the status goes, the copied exposure stays.
  storedAE_.status = 0;  // Nothing held.
  return result;
}

// Passes the update on at once when the group isn't synchronised or the caller forces it.
// Otherwise storedAE_ keeps the record, a newer one replaces it whole, and the three unit pointers
// are left alone. A held, empty or null update also answers 0 then.
int CImageCaptureQ8Stub::AEUpdateSplitAndEnque(q6isp::sAEMetaData* result, bool force,
                                               sUpdateUnit* projectorUnit,
                                               unsigned int* projectorExposure,
                                               sUpdateUnit* settingsUnit) {
  if (wrapper_->SyncStateGet() == 0 || force) {
    return CImageCaptureQ8::AEUpdateSplitAndEnque(result, force, projectorUnit, projectorExposure,
                                                  settingsUnit);
  }
  // Held for the next synchronised frame; the wrapper enqueues it. An empty update changes
  // nothing.
  if (result != nullptr && result->status != 0) storedAE_ = *result;
  return 0;
}

// Goes through the same hold test, so during synchronisation a caller needs `force` to get a held
// record enqueued; without it the record only lands in storedAE_ again.
int CImageCaptureQ8Stub::AEUpdateSplitAndEnque(q6isp::sAEMetaData* record, bool force) {
  return AEUpdateSplitAndEnque(record, force, nullptr, nullptr, nullptr);
}

void CImageCaptureQ8Stub::UpdaetAEParameters(q6isp::sAEMetaData* destination,
                                             const q6isp::sAEMetaData* source) {
  CImageCaptureQ8::UpdaetAEParameters(destination, source);
}

// Saturates rather than wraps: 300 is stored as 255, not 44.
void CImageCaptureQ8Stub::StoredSifrSkipSet(uint32_t skip) {
  storedAE_.sifrSkip = base::SaturateCast<uint8_t>(skip);
}

void CImageCaptureQ8Stub::WorkingSifrSkipSet(uint32_t skip) {
  if (currentMeta_ == nullptr) return;
  q6isp::sAEMetaData working = q6isp::AERecordOf(currentMeta_->exposure);
  working.sifrSkip = base::SaturateCast<uint8_t>(skip);
  q6isp::AERecordSet(currentMeta_->exposure, working);
}

// Focus frame skipping.

void CImageCaptureQ8Stub::NewFrameProcessing(uint32_t mode) {
  q6isp::ic::sGroupSyncFields& sync = groupSync_;
  const bool active = wrapper_->SyncCaptureActiveGet(CameraIndex());
  sync.syncActive = active ? 1 : 0;
  // A synchronised capture gets the full mode and resets the phase, so the skip count starts again
  // from it. With a period of 3, the two inactive frames that follow have phases 1 and 2.
  if (active) {
    CImageCaptureQ8::NewFrameProcessing(mode);
    sync.afSkipPhase = 0;
  } else {
    // An inactive camera gets the caller's mode only at phase 0 of a non-zero period: a period of
    // 3 gives one such frame, then two with mode 0. A period of 0 gives mode 0 throughout.
    const bool full = sync.afSkipPhase == 0 && sync.afSkipPeriod != 0;
    CImageCaptureQ8::NewFrameProcessing(full ? mode : 0);
  }
  // Has to come before the phase advances below, so that the readout uses the phase this frame's
  // mode was chosen by.
  if (wrapper_->SyncStateGet() != 0) SyncReadoutSet(sync.afSkipPhase);
  if (sensor_ != nullptr) sensor_->UpdateQuietTime();
  sync.afSkipPreviousPhase = sync.afSkipPhase;
  // Counts from 0 to the period less one and wraps. With a period of 0 the comparison never
  // matches, so the phase runs on to 65,535 before the 16-bit cast brings it back to 0.
  sync.afSkipPhase =
      static_cast<uint16_t>(sync.afSkipPhase + 1 == sync.afSkipPeriod ? 0 : sync.afSkipPhase + 1);
}

void CImageCaptureQ8Stub::SyncReadoutSet(uint16_t phase) {
  if (sensor_ == nullptr) return;
  unsigned short x = 0;
  unsigned short y = 0;
  sensor_->ReadOutOffsetGet(&x, &y, static_cast<unsigned long>(-1));
  unsigned short cx = 0;
  unsigned short cy = 0;
  sensor_->SensorDigitalCropGet(&cx, &cy);
  if (phase == 0) {
    // The crop is relative to the readout offset, and the end coordinates are inclusive: crop x
    // 100, offset 8 and width 4,000 give a left edge of 108 and a last column of 4,107.
    const q6isp::wire::sBTRect& crop = capture_.captureConfigCrop;
    const auto left = static_cast<unsigned short>(crop.x.get() + x);
    const auto top = static_cast<unsigned short>(crop.y.get() + y);
    sensor_->ReadOutSizeSet(true, static_cast<unsigned short>(left - cx),
                            static_cast<unsigned short>(left + crop.width.get() - 1),
                            static_cast<unsigned short>(top - cy),
                            static_cast<unsigned short>(top + crop.height.get() - 1), false);
    return;
  }
  // Only an eight-line strip is read, and nothing goes out.
  if (sensorInterface_ != nullptr) sensorInterface_->Enable(false, true);
  const sCImageSensorConfig* const config =
      sensor_->ConfigGet(static_cast<unsigned long>(capture_.configIndex));
  const unsigned short width = config != nullptr ? config->width : 0;
  sensor_->ReadOutSizeSet(true, 0, static_cast<unsigned short>(width - 1), y,
                          static_cast<unsigned short>(y + kStripLines - 1), true);
}

// Attaches the input device once: a repeated call finds the slot filled, and a replay input
// outside 0 to 3 attaches none. The base installation runs in each case and its result is the one
// returned.
int CImageCaptureQ8Stub::InstallDevices() {
  const int input = ReplayGetDMAInputIndex();
  if (DeviceGet(kDeviceSifDmaIn) == nullptr && input >= 0 && input < kReplayInputs) {
    const uint64_t first = kSifDmaPrimary + kSifDmaStride * static_cast<uint64_t>(input);
    const uint64_t second = kSifDmaSecondary + kSifDmaStride * static_cast<uint64_t>(input);
    // Host channels 0 and 3 have the primary window first, the others the secondary one. Channel 1
    // with input 1 gets 0x22B990130, then 0x22B890130.
    const bool firstIsPrimary = hostChannel_ == 0 || hostChannel_ == 3;
    (void)AttachDevice(
        kDeviceSifDmaIn,
        new CDMADrvQ8Src("SIFDMAIn", this,
                         hal::Window(hal::Address(firstIsPrimary ? first : second)),
                         hal::Window(hal::Address(firstIsPrimary ? second : first))));
  }
  return CImageCaptureQ8::InstallDevices();
}

// What the wrapper calls of this camera.

std::span<const os::Semaphore> CImageCaptureQ8Stub::SignalListGet() const {
  return WaitSemaphoresGet();
}

int CImageCaptureQ8Stub::CameraCmdProcessor(int kind, size_t length, size_t reply_capacity,
                                            void* arguments) {
  return CmdProcessor(kind, length, reply_capacity, arguments);
}

void CImageCaptureQ8Stub::CameraBufferProcessor(size_t pin, std::span<CBuffer*> buffers,
                                                std::span<std::byte> extra) {
  BufferProcessor(pin, buffers, extra);
}

void CImageCaptureQ8Stub::CameraDataProcessor(size_t pin, std::span<std::byte> payload) {
  DataProcessor(pin, payload);
}

int CImageCaptureQ8Stub::CameraSignalProcessor(os::Semaphore signal) {
  return SignalProcessor(signal);
}

int CImageCaptureQ8Stub::CameraConsumers(size_t pin, CPipe* pipe) { return Consumers(pin, pipe); }

int CImageCaptureQ8Stub::CameraBufferPool(size_t pin, CBufferPool* pool) {
  return BufferPool(pin, pool);
}

void CImageCaptureQ8Stub::CameraSetupExecute() { SetupExecute(); }
void CImageCaptureQ8Stub::CameraStarted() { Started(); }
void CImageCaptureQ8Stub::CameraStopped() { Stopped(); }
void CImageCaptureQ8Stub::CameraTearDownExecute() { TearDownExecute(); }

uint32_t CImageCaptureQ8Stub::SensorBootInProgressGet() const {
  return sensorBoot_ == q6isp::capture::eSensorBoot::kBooting ? 1 : 0;
}

bool CImageCaptureQ8Stub::StreamingGet() const { return CImageCaptureQ8::StreamingGet(); }

void CImageCaptureQ8Stub::ProcessZoomUpdate(const q6isp::sZoomParam& zoom) {
  CImageCaptureQ3::ProcessZoomUpdate(&zoom);
}

int CImageCaptureQ8Stub::AttachDevice(eDeviceType kind, CDeviceDriver* driver) {
  return CImageCaptureQ8::AttachDevice(kind, driver);
}

CImageSensor* CImageCaptureQ8Stub::SensorGet() const { return sensor_; }

bool CImageCaptureQ8Stub::SensorStreamingGet() {
  return sensor_ != nullptr && sensor_->IsStreamingGet() != 0;
}

int CImageCaptureQ8Stub::SensorDiscover() { return CImageCaptureQ8::SensorDiscover(); }

int CImageCaptureQ8Stub::CameraChannelReset() { return ChannelReset(); }

// The 8.8 rate that StartStreamingSlave records, for example 7,680 for 30 frames per second; 16
// bits hold rates below 256.
uint16_t CImageCaptureQ8Stub::StreamingFrameRateGet() const {
  return static_cast<uint16_t>(capture_.lastStartFrameRate);
}

uint32_t CImageCaptureQ8Stub::ConfigIndexGet() const {
  return static_cast<uint32_t>(capture_.configIndex);
}

uint32_t CImageCaptureQ8Stub::SensorFrameLengthGet() {
  return sensor_ != nullptr ? sensor_->TotalVSizeGet() : 0;
}

int64_t CImageCaptureQ8Stub::FrameCountGet() const { return frameCount_; }

uint64_t CImageCaptureQ8Stub::CountedCaptureFramesGet() const { return captureNowCount_; }

q6isp::ic::sFrameSignals CImageCaptureQ8Stub::FrameSignalsGet() const {
  // Filled by position, so the order has to follow the fields of sFrameSignals.
  return {SemaphoreGet(eICSemaphore::kRvsync), SemaphoreGet(eICSemaphore::kFvsync),
          SemaphoreGet(eICSemaphore::kFrameDone), SemaphoreGet(eICSemaphore::kFrameDoneTimeout)};
}

void CImageCaptureQ8Stub::SensorEventLogDump() {
  if (sensor_ != nullptr) sensor_->EventDump();
}

int CImageCaptureQ8Stub::StartStreamingSlaveVUpdate(uint32_t frameRate) {
  return CImageCaptureQ8::StartStreamingSlaveVUpdate(frameRate);
}

int CImageCaptureQ8Stub::AEUpdateRepeatingIRVsize(q6isp::sAEMetaData* record) {
  if (record == nullptr) return -1;
  // Reset first, so that no other field of an earlier call stays beside the new core record. As a
  // member it remains valid after the return, until the next call overwrites it.
  scratchIR_ = {};
  scratchIR_.record.core = *record;
  return CImageCaptureQ8::AEUpdateRepeatingIRVsize(&scratchIR_);
}

// Leaves the status alone, so setting the mode doesn't by itself mark an update as held.
void CImageCaptureQ8Stub::StoredIRModeSet(uint16_t mode) { storedAE_.manualValue = mode; }

void CImageCaptureQ8Stub::MetaSyncTagStamp() {
  if (currentMeta_ != nullptr) currentMeta_->sensor.frameTag = groupSync_.syncTag;
}

void CImageCaptureQ8Stub::OutOfSyncErrorRecoverStart() {
  CImageCaptureQ8::OutOfSyncErrorRecoverStart();
}

void CImageCaptureQ8Stub::SignalFlashAFDone(uint32_t value) {
  CImageCaptureQ8::SignalFlashAFDone(value != 0);
}

// A null request and one with no data both answer -1. AeControl is given the buffer's own storage,
// which must stay valid during the call.
int CImageCaptureQ8Stub::AeControlRequest(CBuffer* request) {
  const std::span<std::byte> data =
      request != nullptr ? request->DataGet(0) : std::span<std::byte>{};
  if (data.empty()) return -1;
  return AeControl(data.size(), data.data(), true);
}

void CImageCaptureQ8Stub::EitParamsGet(q6isp::sAEMetaDataExt* result,
                                       const q6isp::EITUpdateParams& step) {
  const unsigned int focus = focus_ != nullptr ? focus_->CurrentPositionGet() : 0;
  GetEitParams(result, &step, focus, nullptr, nullptr);
}

void CImageCaptureQ8Stub::ConfiguredSensorSizeGet(uint16_t* width, uint16_t* height) const {
  if (width != nullptr) *width = static_cast<uint16_t>(capture_.captureWidth);
  if (height != nullptr) *height = static_cast<uint16_t>(capture_.captureHeight);
}

// Returns a copy, so changes to it reach the frame only through AERecordSet. Without current
// metadata the caller gets a default-initialised record.
q6isp::sAEMetaData CImageCaptureQ8Stub::WorkingExposureGet() const {
  return currentMeta_ != nullptr ? q6isp::AERecordOf(currentMeta_->exposure) : q6isp::sAEMetaData{};
}

uint32_t CImageCaptureQ8Stub::ExposureCapGet() const { return properties_.exposureCapUs; }

uint32_t CImageCaptureQ8Stub::GainCapGet() const { return properties_.gainCap; }
