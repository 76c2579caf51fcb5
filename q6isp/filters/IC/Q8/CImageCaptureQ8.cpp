// The classic filter's Q8 hardware layer: construction, the capture-filter face over the classic
// filter's fields, the slots that the hardware component serves and the layer's share of the
// filter's signal processing.
#include "q6isp/filters/IC/Q8/CImageCaptureQ8.h"

#include <cstring>

#include "base/arithmetic.h"
#include "hal/cpu.h"
#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/common/misc/channel_connectivity.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/Q8/CSensorInterfaceQ8.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "q6isp/filters/IC/capture_settings.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/interrupts.h"

namespace {

constexpr char kLogSource[] = "./q6isp/filters/IC/Q8/CImageCaptureQ8";

using q6isp::capture::eICSemaphore;

/// The classic filter's semaphore role of each hardware event; kSpare: the event has none here
/// (the classic line raises no source-done event of its own).
constexpr eICSemaphore kEventRoles[kCaptureEvents] = {
    eICSemaphore::kRvsync,             // frame start
    eICSemaphore::kFvsync,             // frame end
    eICSemaphore::kFrameDone,          // capture DMA done
    eICSemaphore::kSpare,              // source done
    eICSemaphore::kSifNotArmed,        // SIF arm (0x100)
    eICSemaphore::kSifError,           // SIF errors (0xCE0)
    eICSemaphore::kSifGoRequest,       // SIF bit 9 (0x200)
    eICSemaphore::kMipiError,          // MIPI error
    eICSemaphore::kHardware23,         // MIPI non-image data
    eICSemaphore::kSideBandData,       // side-band data
    eICSemaphore::kSideBandWarning,    // side-band output error
    eICSemaphore::kSideBandInError,    // side-band input error
    eICSemaphore::kAxiError,           // AXI error
    eICSemaphore::kStrobeError,        // projector interrupt
    eICSemaphore::kBufferRelease,      // thumbnail release
    eICSemaphore::kTofFrameSyncTimer,  // time-of-flight fake frame sync
};

/// The channel whose frame start triggers the exposure update when no projector is active.
constexpr uint64_t kExposureTriggerChannel = 2;
/// The projector strobe's LED type.
constexpr uint32_t kProjectorLedType = 4;
/// Property write and read, whose property and value follow the channel and apply-now words.
constexpr int kPropertyWrite = 89;
constexpr int kPropertyRead = 90;
// Byte offsets into the command's argument area. The value's four bytes end at byte 24, so 24 is
// the shortest argument length that CmdProcessor accepts for these two codes.
constexpr size_t kPropertyOffset = 16;
constexpr size_t kValueOffset = 20;
/// Bit 0 of the projector options word: its error interrupt is left unchecked.
constexpr uint32_t kProjectorUnchecked = 0x1;
/// ISP time-code ticks a microsecond.
constexpr uint64_t kTicksPerMicrosecond = 6;
/// Capture states the side-band report tells apart.
constexpr uint32_t kCaptureStopping = 3;
constexpr uint32_t kCaptureStopped = 4;

}  // namespace

// The classic base is built first, then the hardware component, which is handed this object while
// it is still under construction. A class derived from this one is not constructed yet while this
// body runs, so if its overrides need its own fields it has to pass `run` as false and start the
// task itself afterwards.
CImageCaptureQ8::CImageCaptureQ8(const char* name, CObject* parent, int debugLevel,
                                 unsigned long channel, bool run)
    : CImageCaptureQ3(parent, name, debugLevel, channel), hw_(*this, kClassicLineRow) {
  CommonInitialization();
  hw_.intCollectDMA = 0;
  hw_.intCollectedDMA = 0;
  hw_.frameDonePending = 0;
  hw_.projectorInterruptRegistered = 0;
  // Comes last, so that the task starts with the completion words and the projector flag already
  // cleared.
  if (run) Run();
}

// The component disables a registered projector interrupt and deletes "RawProxy".
CImageCaptureQ8::~CImageCaptureQ8() = default;

// The classic report comes first; the result adds up what it and the two lines below printed.
int CImageCaptureQ8::Info() const {
  int printed = CImageCaptureQ3::Info();
  printed += InfoPrint("  intCollectDMA = 0x%x, intCollectedDMA = 0x%x\n", hw_.intCollectDMA,
                       hw_.intCollectedDMA);
  printed += InfoPrint("  intCollectDMASideBand = 0x%x, intCollectedDMASideBand = 0x%x\n",
                       hw_.intCollectDMASideBand, hw_.intCollectedDMASideBand);
  return printed;
}

// Takes the two property codes itself only when the arguments are present and at least 24 bytes
// long. A shorter or null request with code 89 or 90 goes to the classic processor like any other
// code. A write answers with PropertyAccess's result as the command's own result, while a read
// answers 0 and leaves the value in the argument area.
int CImageCaptureQ8::CmdProcessor(int code, size_t length, size_t replyCapacity, void* arguments) {
  if ((code == kPropertyWrite || code == kPropertyRead) && arguments != nullptr &&
      length >= kValueOffset + sizeof(uint32_t)) {
    auto* area = static_cast<std::byte*>(arguments);
    uint32_t property = 0;
    uint32_t value = 0;
    // Copied bytewise, so the argument area need not be aligned for 32-bit access.
    std::memcpy(&property, area + kPropertyOffset, sizeof(property));
    std::memcpy(&value, area + kValueOffset, sizeof(value));
    if (code == kPropertyWrite) return static_cast<int>(PropertyAccess(property, value, true));
    // The caller's value word goes along with the read and is then replaced in place by the
    // answer.
    value = PropertyAccess(property, value, false);
    std::memcpy(area + kValueOffset, &value, sizeof(value));
    return 0;
  }
  return CImageCaptureQ3::CmdProcessor(code, length, replyCapacity, arguments);
}

// ---- Signal processing ----

int CImageCaptureQ8::SignalProcessor(os::Semaphore semaphore) {
  // The semaphore is first turned into a hardware event. From there a case either returns 0, which
  // keeps the signal from the classic processor, or breaks, which lets the classic processor
  // handle it as well after this layer's share.
  const eCaptureEvent event = hw_.EventOf(semaphore);
  switch (event) {
    case eCaptureEvent::kFrameStart:
      // Runs for each frame start, ahead of both the exposure trigger and the classic frame-start
      // handling at the end.
      hw_.FrameStartPreStep();
      if (ProjectorActive()) {
        ProjectorFrameStart();
      } else if (channel_ == kExposureTriggerChannel) {
        AEUpdateTrigger(true);
      }
      break;
    case eCaptureEvent::kCaptureDmaDone:
      // The classic processor is skipped here, since this call posts the frame-done event to the
      // main machine itself.
      CaptureDmaDoneProcess();
      return 0;
    case eCaptureEvent::kSifBit9:
      // With rearmMode_ at 0 this step is passed over and the event gets the classic handling
      // alone.
      if (rearmMode_ == 1)
        static_cast<void>(hw_.SensorInterfaceGo2(static_cast<int>(SifIndexGet())));
      break;
    case eCaptureEvent::kProjectorInterrupt:
      ProjectorInterruptProcess();
      return 0;
    case eCaptureEvent::kAxiError:
      // Has to precede the classic processor, whose report reads the words that this call moves
      // into the filter.
      AxiErrorsTake();
      break;
    case eCaptureEvent::kTofFakeFrameSync:
      // No classic channel runs a time-of-flight sequence.
      return 0;
    default:
      // The component gets first refusal on the remaining events; true means it has dealt with the
      // event completely.
      if (hw_.EventProcess(event)) return 0;
      // Side-band data: its time-of-flight step has no sequence to run on this line.
      if (event == eCaptureEvent::kSideBandData) return 0;
      break;
  }
  const int result = CImageCaptureQ3::SignalProcessor(semaphore);
  // The component's report follows the classic handling and does not alter the result, which was
  // saved before it.
  if (event == eCaptureEvent::kSifError) hw_.SifErrorReport();
  return result;
}

void CImageCaptureQ8::CaptureDmaDoneProcess() {
  KTraceMarker(KTRACE_EVENT_DMADONE);
  // lineState_.fepDualBankWrite is the copy that LineStateRefresh took of the capture settings at
  // the last raw buffer request. When it is set and singleBank is 0, this completion clears the
  // wait word and posts no frame-done event.
  if (lineState_.fepDualBankWrite != 0 && lineState_.singleBank == 0) {
    // The SIFR wait word; the second bank's frame is the replay's, which does not run here.
    frameSifr_.sifrFrame = 0;
    return;
  }
  CFSM::PostCallback(fsm_, ic_fsm::kFrameDoneEvent);
}

// Works in two stages: the log lines are written for each interrupt, while the driver check, the
// unmasking, the error filter and the event clear happen only if the guard in the middle lets them
// through.
void CImageCaptureQ8::ProjectorInterruptProcess() {
  const uint64_t stamp = CSystemConfigurator::instance != nullptr
                             ? CSystemConfigurator::instance->HalvexIntTimeStamp()
                             : 0;
  // Read once, so both printed forms describe the same instant. At 6 ticks a microsecond,
  // 12,000,000 ticks print as 2,000,000; the last figure is the same count divided by the
  // timestamp frequency.
  const uint64_t now = IspTimeCodeGet();
  CLogger::Print("Strobe ERROR Triggerred %llu (%llu, %zu %f)\n",
                 static_cast<unsigned long long>(stamp),
                 static_cast<unsigned long long>(now / kTicksPerMicrosecond),
                 static_cast<size_t>(hal::Counter().count()),
                 static_cast<double>(now) / static_cast<double>(IspTimestampFrequency()));
  // Unequal counts mean that a frame start has been counted whose processing has not caught up
  // when the projector interrupt arrives.
  if (frameTimes_.processedCount != frameTimes_.frameStartCount) {
    VRN_LOG_AT(DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "%s RVsync(%d) skipped! last %d\n", NameGet(), 0,
               static_cast<int>(frameTimes_.processedCount));
  }
  CStrobeDriver* driver = ProjectorDriverGet();
  if (hw_.projectorInterruptRegistered == 0 || (ProjectorOptionsGet() & kProjectorUnchecked) != 0 ||
      driver == nullptr) {
    return;
  }
  // The error code is fetched before the external interrupt is unmasked, so it is in hand before
  // another interrupt can be let through.
  const auto result = static_cast<uint32_t>(driver->InterruptCheck(driver));
  if (CISRManager::instance != nullptr) {
    CISRManager::instance->ExtIntUnmask(static_cast<int>(capture_source::kProjectorExternal));
  }
  projector.ProjectorErrorFilter(result);
  if (CSystemConfigurator::instance != nullptr) {
    static_cast<void>(CSystemConfigurator::instance->HalvexIntEventClear());
  }
}

// Moves the component's words into the filter's order by rotating them two places. With N words in
// axiErrors_, component words 0 and 1 land at N-2 and N-1, word 2 at 0 and word 3 at 1. axiErrors_
// must be at least as long as the component's array, or the two groups would overlap.
void CImageCaptureQ8::AxiErrorsTake() {
  // The component keeps the status words first, the filter's report lists them last.
  const std::array<uint32_t, CCaptureHardware::kAxiWords>& words = hw_.AxiErrorsGet();
  constexpr size_t kStatusWords = 2;
  for (size_t i = 0; i < words.size(); ++i) {
    const size_t at = i < kStatusWords ? axiErrors_.size() - kStatusWords + i : i - kStatusWords;
    // Only nonzero words are copied, so an error already waiting in the report is not wiped by a
    // later event that lacks it.
    if (words[i] != 0) axiErrors_[at] = words[i];
  }
  // Cleared after the copy, so that the next AXI event does not bring the same words again.
  hw_.AxiErrorsClear();
}

// ---- The capture-filter face ----

uint32_t CImageCaptureQ8::SifIndexGet() const {
  // Looked up on each call rather than cached, because the channel's connectivity can change at
  // run time. Without a configurator or a record the answer is all ones, which becomes -1 where
  // SignalProcessor casts it to int.
  const sChannelConnectivity* connectivity =
      CSystemConfigurator::instance != nullptr
          ? CSystemConfigurator::instance->ConnectivitiesGet(channel_)
          : nullptr;
  return connectivity != nullptr ? static_cast<uint32_t>(connectivity->sif) : 0xFFFF'FFFF;
}

int32_t CImageCaptureQ8::MipiLinkGet() const {
  // Same lookup as SifIndexGet, with -1 when there is no configurator or no record for the
  // channel.
  const sChannelConnectivity* connectivity =
      CSystemConfigurator::instance != nullptr
          ? CSystemConfigurator::instance->ConnectivitiesGet(channel_)
          : nullptr;
  return connectivity != nullptr ? connectivity->mipi : -1;
}

// Hands out the filter's own pointers without passing on ownership; a type outside the list gives
// null.
CDeviceDriver* CImageCaptureQ8::DeviceGet(eDeviceType type) const {
  switch (type) {
    case kDeviceI2C:
      return bus_;
    case kDeviceMipi:
      return mipi_;
    case kDeviceSensorController:
      return sensorInterface_;
    case kDeviceSifDmaIn:
      return sifInputDma_;
    case kDeviceDmaOut:
      return sifOutputDma_;
    case kDeviceImageSensor:
      return sensor_;
    case kDeviceFocus:
      return focus_;
    case kDeviceStrobe:
      return strobe_;
    case kDeviceLpdp:
      return lpdp_;
    case kDeviceFurther:
      return frontEndDevice_;
    default:
      return nullptr;
  }
}

// Folds the main machine's many states into three answers: 3 for each stopping state listed, 4 for
// stopped and 0 for everything else. A filter without a machine counts as not set up and so
// answers 4.
uint32_t CImageCaptureQ8::CaptureStateGet() const {
  switch (fsm_ != nullptr ? CFSM::Get(fsm_) : ic_fsm::kNotSetUp) {
    case ic_fsm::kStopping:
    case ic_fsm::kStoppingParkLens:
    case ic_fsm::kStoppingLastFrame:
    case ic_fsm::kStoppingFromIdle:
    case ic_fsm::kStoppingOTF:
    case ic_fsm::kStoppingModeChange:
    case ic_fsm::kStoppingReplay:
    case ic_fsm::kStoppingChannel3:
      return kCaptureStopping;
    case ic_fsm::kNotSetUp:
    // Started is grouped with not set up, so it reports as stopped and not as 0.
    case ic_fsm::kStarted:
      return kCaptureStopped;
    default:
      return 0;
  }
}

CBufferPool* CImageCaptureQ8::PoolGet(size_t index) { return BufferPoolGet(0, 0, index); }

CPipe* CImageCaptureQ8::OutputPipeGet(size_t port) { return OutputGet(0, port, 0); }

// The list is the filter's own storage, not a copy, and is ordered by semaphore role, not by
// hardware event; EventSignalGet translates between the two. `count` may be null.
const SEMA* CImageCaptureQ8::SignalListGet(uint32_t* count) const {
  if (count != nullptr) *count = static_cast<uint32_t>(q6isp::capture::kWaitSemaphoreCount);
  return semaphores_.data();
}

// Goes from event to role through kEventRoles and from role to semaphore, so the table's rows must
// stay in the order of eCaptureEvent. An event out of range or with the spare role gives 0: source
// done, row 3, is one of those.
SEMA CImageCaptureQ8::EventSignalGet(eCaptureEvent event) const {
  const size_t index = static_cast<size_t>(event);
  if (index >= kCaptureEvents || kEventRoles[index] == eICSemaphore::kSpare) return 0;
  return semaphores_[static_cast<size_t>(kEventRoles[index])];
}

bool CImageCaptureQ8::ProjectorActive() {
  // The strobe's type, 4 or 5: the projector control then plays its frames and triggers the
  // exposure update itself, from before its first pulse on.
  return StrobeIsProjector();
}

CStrobeDriver* CImageCaptureQ8::ProjectorDriverGet() {
  // Narrower than ProjectorActive, which also accepts type 5. With a type 5 strobe this returns
  // null, so ProjectorInterruptProcess logs the interrupt but does not go on to the driver check.
  return strobe_ != nullptr && strobe_->GetLEDType() == kProjectorLedType ? strobe_ : nullptr;
}

// ---- The slots the hardware component serves ----

bool CImageCaptureQ8::IsSifrFrameDisableInDMA() { return hw_.IsSifrFrameDisableInDMA() != 0; }

CDMADrv* CImageCaptureQ8::GetThumbOutputDMA() { return hw_.GetThumbOutputDMA(); }

int CImageCaptureQ8::RawBufferRequest(bool request) {
  // Must come before the request, because the component reads the raw output's form from
  // lineState_ and frameSifr_; without it, the request would work with the previous frame's
  // settings.
  LineStateRefresh();
  return static_cast<int>(hw_.RawBufferRequest(request));
}

void CImageCaptureQ8::LineStateRefresh() {
  // One packed word carries the pixel format, the packing and the compression flag, which are
  // extracted separately below.
  const uint64_t stream = capture_.streamWord;
  const uint32_t format =
      q6isp::capture::DmaPixelFormatOf(q6isp::stream_word::kPixelFormat.in(stream));
  lineState_.rawWidth = capture_.outputWidth;
  lineState_.rawHeight = capture_.outputHeight;
  // 0 stands for the 8-bit raw format and 1 for every other format.
  lineState_.rawSampleSize = format != kDMARaw8 ? 1 : 0;
  lineState_.rawPacking = static_cast<uint8_t>(q6isp::stream_word::kPackType.in(stream));
  lineState_.rawCompression = q6isp::stream_word::kCompressedOutput.in(stream) ? 1 : 0;
  lineState_.fepDualBankWrite = capture_.sifrDualBank;
  lineState_.configIndex = static_cast<uint32_t>(capture_.configIndex);
  lineState_.crop = capture_.sifCrop;
  lineState_.sifrControl = properties_.rawQuadraMode;
  lineState_.property1396 = properties_.rawBinningOverride;
  // The processed size starts out equal to the raw output size set above.
  frameSifr_.processedWidth = capture_.outputWidth;
  frameSifr_.processedHeight = capture_.outputHeight;
}

int CImageCaptureQ8::ReplayGetDMAInputIndex() {
  // Channels 0 to 5 use the classic row's table; the bound keeps larger channel numbers from
  // indexing past it, and they get input 3.
  return channel_ < 6 ? kClassicLineRow.replayDmaInputs[channel_] : 3;
}

int CImageCaptureQ8::SensorInterfaceGo(int index) { return hw_.SensorInterfaceGo(index) ? 1 : 0; }

int CImageCaptureQ8::SensorInterfaceGo2(int index) { return hw_.SensorInterfaceGo2(index) ? 1 : 0; }

int CImageCaptureQ8::SensorInterfaceUnArm() {
  // The slot's signature demands an int, so 0 is returned whatever the component did; the same
  // holds for the other slots below that end in a plain `return 0`.
  hw_.SensorInterfaceUnArm();
  return 0;
}

int CImageCaptureQ8::InputSourceGet(int mode) {
  return static_cast<int>(CCaptureHardware::InputSourceGet(mode));
}

uint32_t CImageCaptureQ8::RawHeightGet(uint32_t height) { return hw_.RawHeightGet(height); }

int CImageCaptureQ8::InitSifrBuffer() {
  hw_.InitSifrBuffer();
  return 0;
}

int CImageCaptureQ8::InstallDevices() {
  hw_.InstallDevices();
  return 0;
}

int CImageCaptureQ8::InterruptsRegister() {
  hw_.InterruptsRegister();
  return 0;
}

int CImageCaptureQ8::InterruptsControl(bool mask, int index) {
  hw_.InterruptsControl(mask, index);
  return 0;
}

int CImageCaptureQ8::InterruptsUnregister() {
  hw_.InterruptsUnregister();
  return 0;
}

int CImageCaptureQ8::CheckDestinations(unsigned tries) {
  // Turns the component's yes or no into the slot's 1 or 0.
  return hw_.CheckDestinations(tries) ? 1 : 0;
}

bool CImageCaptureQ8::CheckBusySource() { return hw_.CheckBusySource(); }

int CImageCaptureQ8::CaptureDataStop(bool projectorOff) {
  // The component stops its share before the classic stop runs, and the slot's result is that of
  // the classic stop alone.
  hw_.CaptureDataStop();
  return CImageCaptureQ3::CaptureDataStop(projectorOff);
}

// The slot passes `out` untyped, and the cast relies on the caller supplying a
// CSensorInterface::PDMParams.
int CImageCaptureQ8::PDMGetParams(void* out, unsigned long parts,
                                  const q6isp::wire::sBTRect* crop) {
  return static_cast<int>(
      hw_.PDMGetParams(static_cast<CSensorInterface::PDMParams*>(out), parts, crop));
}
