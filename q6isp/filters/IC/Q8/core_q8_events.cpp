// The core Q8 layer's share of the filter's signal processing, in the wrapper's task: the frame
// start's pre-step, the projector's error interrupt, the shared component's own events (MIPI
// non-image data, side-band data and errors, the thumbnail release), the time-of-flight fake frame
// sync, and the LPDP size report after a SIF error. Everything else is the base's frame path.
#include "hal/cpu.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/IC/Q8/CImageCaptureCoreQ8.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/interrupts.h"

namespace {

constexpr char kLogSource[] = "./q6isp/filters/IC/Q8/CImageCaptureCoreQ8";
/// ISP time-code ticks a microsecond.
constexpr uint64_t kTicksPerMicrosecond = 6;
/// Bit 0 of the projector options word: its error interrupt is left unchecked.
constexpr uint32_t kProjectorUnchecked = 0x1;

}  // namespace

int CImageCaptureCoreQ8::SignalProcessor(os::Semaphore semaphore) {
  const eCaptureEvent event = hw_.EventOf(semaphore);
  switch (event) {
    case eCaptureEvent::kFrameStart:
      FrameStartPreStep();
      break;
    case eCaptureEvent::kProjectorInterrupt:
      ProjectorInterruptProcess();
      return 0;
    case eCaptureEvent::kSideBandData:
      static_cast<void>(hw_.EventProcess(event));
      if (TofFrameSeqActiveGet()) TofFrameSeqOnFrameDone();
      return 0;
    case eCaptureEvent::kTofFakeFrameSync:
      TofOnFakeFSyncTimer();
      return 0;
    case eCaptureEvent::kAxiError:
      AxiErrorsTake();
      break;
    case eCaptureEvent::kSifError:
      // The state handling reports the status bits that the routine kept.
      errors_.sifErrorCode = hw_.SifStatusGet();
      break;
    default:
      if (hw_.EventProcess(event)) return 0;
      break;
  }
  const int result = CImageCaptureCore::SignalProcessor(semaphore);
  if (event == eCaptureEvent::kSifError) hw_.SifErrorReport();
  return result;
}

// The LPDP receiver's driver offers no first-frame operation on this generation: the first
// frame of a stream asks nothing of it.
void CImageCaptureCoreQ8::FrameStartPreStep() { hw_.FrameStartPreStep(); }

void CImageCaptureCoreQ8::ProjectorInterruptProcess() {
  const uint64_t stamp = CSystemConfigurator::instance != nullptr
                             ? CSystemConfigurator::instance->HalvexIntTimeStamp()
                             : 0;
  const uint64_t now = IspTimeCodeGet();
  CLogger::Print("Strobe ERROR Triggerred %llu (%llu, %zu %f)\n",
                 static_cast<unsigned long long>(stamp),
                 static_cast<unsigned long long>(now / kTicksPerMicrosecond),
                 static_cast<size_t>(hal::Counter().count()),
                 static_cast<double>(now) / static_cast<double>(IspTimestampFrequency()));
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
  static_cast<void>(driver->InterruptCheck(driver));
  if (CISRManager::instance != nullptr) {
    CISRManager::instance->ExtIntUnmask(static_cast<int>(capture_source::kProjectorExternal));
  }
  if (CSystemConfigurator::instance != nullptr) {
    static_cast<void>(CSystemConfigurator::instance->HalvexIntEventClear());
  }
}

void CImageCaptureCoreQ8::AxiErrorsTake() {
  const std::array<uint32_t, CCaptureHardware::kAxiWords>& words = hw_.AxiErrorsGet();
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] != 0) axiErrors_[i] = words[i];
  }
  hw_.AxiErrorsClear();
}
