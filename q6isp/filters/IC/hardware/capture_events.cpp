// The hardware layer's share of a filter's signal processing, on the filter's task: the frame
// start's counting, and the whole of its MIPI non-image, side-band and thumbnail events. The
// filter runs its own steps (projector, time of flight, its base processor) around these.
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/Q8/CSensorInterfaceQ8.h"
#include "q6isp/filters/IC/hardware/capture_hardware.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"

namespace {
// Turns a semaphore signal into a capture event and carries out this layer's part of it, working
// on the counters and times in `times_` and the flags in `line_`. Frame start has its own step,
// which brings the processed count into line with the counted starts; the side-band event uses the
// frame times for its log and may raise the DMA-done event. The size report stands apart and only
// reads the sensor interface.
constexpr char kLogSource[] = "./q6isp/filters/IC/hardware/capture_events";
// Dividing by this drops the remainder: 605 ticks become 100 µs.
constexpr uint64_t kTicksPerMicrosecond = 6;
constexpr uint32_t kSideBandOutputReported = 0x1C;
/// Capture states "stopping" and "stopped".
constexpr uint32_t kCaptureStopping = 3;
constexpr uint32_t kCaptureStopped = 4;
}  // namespace

// Signal 0 matches no slot, so an event whose signal is unset can't be picked by mistake. No match
// gives `kCount`, which `EventProcess` answers with false.
eCaptureEvent CCaptureHardware::EventOf(SEMA signal) const {
  for (size_t event = 0; event < kCaptureEvents; ++event) {
    if (eventSignals_[event] == signal && signal != 0) return static_cast<eCaptureEvent>(event);
  }
  return eCaptureEvent::kCount;
}

void CCaptureHardware::FrameStartPreStep() {
  CObject* self = filter_.FilterObjectGet();
  times_.frameStartTimeUs = times_.frameStartTime / kTicksPerMicrosecond;
  ++times_.processedCount;
  // With the mode bits set, a mismatch is logged and the count resynchronised: 10 processed
  // against 13 starts counts to 11, then jumps to 13, so start 14 matches again. With them clear,
  // the difference is left standing.
  if (times_.processedCount != times_.frameStartCount &&
      (line_.sdpConfig & sdp_config::kMode) != 0) {
    VRN_LOG_AT(self->DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "%s RVsync not match! %d skipped, last %d\n", self->NameGet(),
               static_cast<int>(times_.processedCount - times_.frameStartCount),
               static_cast<int>(times_.frameStartCount));
    times_.processedCount = times_.frameStartCount;
  }
}

// True means that the event is finished here; false leaves the filter to go on with it, as for
// side-band data and events not listed.
bool CCaptureHardware::EventProcess(eCaptureEvent event) {
  CObject* self = filter_.FilterObjectGet();
  const int level = self->DbgLevelGet();
  switch (event) {
    case eCaptureEvent::kMipiNonImage:
      VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError,
                 "IC: pSensorNonImageData has been repurposed for HR\n");
      return true;
    case eCaptureEvent::kSideBandData: {
      const uint64_t now = IspTimeCodeGet();
      // Only the low 32 bits decide; a value with bits in the upper half alone counts as no data.
      // The flag is set or cleared on each such event, so it never carries over from an earlier
      // frame.
      if (static_cast<uint32_t>(sdpData_) != 0) {
        line_.sdpConfig |= sdp_config::kFrameHasData;
      } else {
        VRN_LOG_AT(level, vrn::kWarningLevel, vrn::prefix::kWarning,
                   "%s frm %d has no SDP data: %016llx int %016llx @ %llu", self->NameGet(),
                   static_cast<int>(times_.frameStartCount),
                   static_cast<unsigned long long>(sdpData_),
                   static_cast<unsigned long long>(sdpInterruptStatus_),
                   static_cast<unsigned long long>(sdpTime_));
        line_.sdpConfig &= ~sdp_config::kFrameHasData;
      }
      if ((line_.debugPrintFlags & 0x1) != 0) {
        CLogger::Print("%s: SDP(%d) %016llx @%llu rv %llu fv %llu\n", self->NameGet(),
                       static_cast<int>(times_.frameStartCount),
                       static_cast<unsigned long long>(sdpData_),
                       static_cast<unsigned long long>(sdpTime_),
                       static_cast<unsigned long long>(times_.frameStartTimeUs),
                       static_cast<unsigned long long>(times_.frameEndTime / kTicksPerMicrosecond));
      } else if ((line_.debugPrintFlags & (1u << 11)) != 0) {
        // The frame record's first word, and its low byte.
        uint32_t firstWord = 0;
        // Without a record the word prints as 0.
        if (const q6isp::sMetaData* meta = filter_.FrameRecordGet(); meta != nullptr) {
          std::memcpy(&firstWord, meta, sizeof(firstWord));
        }
        CLogger::Print("%s: SDP %016llx %u %x %llu - %llu\n", self->NameGet(),
                       static_cast<unsigned long long>(sdpData_), firstWord, firstWord & 0xFF,
                       static_cast<unsigned long long>(now),
                       static_cast<unsigned long long>(sdpTime_));
      }
      if ((line_.sdpConfig & sdp_config::kMode) == 0) times_.lastHardwareTime = now;
      // The wanted mask is cleared before the event is raised, so the same nonzero collected bits
      // don't match again at the next side-band event.
      if (intCollectedDMA == intCollectDMA) {
        intCollectDMA = 0;
        Raise(eCaptureEvent::kCaptureDmaDone);
      }
      return false;  // The filter then runs the time-of-flight step.
    }
    case eCaptureEvent::kSideBandError:
    case eCaptureEvent::kSideBandInError: {
      // The flag works once: it swallows the next error event of either kind and is used up by it.
      if ((line_.sdpConfig & sdp_config::kIgnoreNextError) != 0) {
        line_.sdpConfig &= ~sdp_config::kIgnoreNextError;
        return true;
      }
      const uint32_t state = filter_.CaptureStateGet();
      if (!row_.sideBandLogWhileStopping &&
          (state == kCaptureStopping || state == kCaptureStopped)) {
        return true;
      }
      for (size_t k = 0; k < kSideBands; ++k) {
        // A band is logged for any input bit, or for output bits 2 to 4: output 0x03 alone is
        // skipped, 0x04 is reported.
        if (sideBandInStatus_[k] == 0 && (sideBandOutStatus_[k] & kSideBandOutputReported) == 0) {
          continue;
        }
        // Both wordings must take the same arguments in the same order, since one list serves
        // them.
        VRN_LOG_AT(
            level, row_.sideBandLogLevel,
            row_.sideBandLogLevel <= vrn::kErrorLevel ? vrn::prefix::kError : vrn::prefix::kWarning,
            row_.sideBandLogWhileStopping ? "%s: Sideband%d error %x %x {%x %x} @%llu\n"
                                          : "%s: Sideband%d irq in %x out %x {%x %x} @%llu\n",
            self->NameGet(), static_cast<int>(k), sideBandInStatus_[k], sideBandOutStatus_[k],
            intCollectedDMA, intCollectDMA,
            static_cast<unsigned long long>(sideBandInTime_[k] / kTicksPerMicrosecond));
      }
      return true;
    }
    case eCaptureEvent::kThumbnailRelease:
      if (line_.thumbnailBuffer != nullptr) {
        line_.thumbnailBuffer->Release();
        // Cleared after the release so that a repeated event doesn't release the buffer twice.
        line_.thumbnailBuffer = nullptr;
      }
      return true;
    default:
      return false;
  }
}

void CCaptureHardware::SifErrorReport() {
  if (sif_ == nullptr) return;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t c = 0;
  uint32_t d = 0;
  sif_->GetConfigInfo(&width, &height, &c, &d);
  CObject* self = filter_.FilterObjectGet();
  // Both sizes are 14-bit fields, the height in the upper half of its word: 0x0BD00000 gives 3024.
  const uint32_t sifWidth = width & 0x3FFF;
  const uint32_t sifHeight = (height >> 16) & 0x3FFF;
  // The LPDP receiver keeps no received-size report on this generation: its side reads 0.
  const int sifr = line_.sifrControl != 0 ? 1 : 0;
  const int32_t link = filter_.MipiLinkGet();
  // The row's format string expects the link as either `size_t` or `int`; the argument's type must
  // match it, as a variadic call doesn't convert between them.
  if (row_.lpdpLinkWide) {
    VRN_LOG_AT(self->DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError, row_.lpdpSizeFormat,
               static_cast<size_t>(link), 0u, sifWidth, 0u, sifHeight, sifr);
  } else {
    VRN_LOG_AT(self->DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError, row_.lpdpSizeFormat,
               static_cast<int>(link), 0u, sifWidth, 0u, sifHeight, sifr);
  }
}
