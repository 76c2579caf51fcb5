// The core filter's flash sequence "FSMFlashCore": the machine and actions that both capture
// lines run (capture_flash_sequence.h), with the core line's steps: the lens controller hears of
// the stabiliser's flash mode by message, and the general timer times the sequence.
#include "base/wire.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/capture_flash_sequence.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"
#include "vrn/os/os.h"

namespace {

constexpr char kLogSource[] = "./q6isp/filters/IC/CImageCaptureCoreFlash";

/// The lens controller's stabiliser flash-mode message: the mode, then whether to enter it. The
/// receiver reads the mode only when entering.
struct sStabiliserFlashMode {
  base::Le<uint32_t> mode;
  uint8_t enter;
  std::byte pad[3];
};
static_assert(sizeof(sStabiliserFlashMode) == 8);

}  // namespace

const sCFSMElem* const CImageCaptureCore::icFSMDefinitionFlash =
    capture_flash::FlashSequence<CImageCaptureCore>::kMachine;

void CImageCaptureCore::FlashTimerStart(uint32_t ms) {
  if (generalTimer_ == nullptr) return;
  KS_start_timer(generalTimer_, static_cast<TICKS>(os::Milliseconds(static_cast<int>(ms))), 0,
                 EventGet(eCoreEvent::kFlashStep));
}

void CImageCaptureCore::FlashStabiliserSwitch(uint32_t mode, bool enter) {
  CPipe* pipe = OutputPipeGet(q6isp::core::core_output::kLensController);
  if (!StreamingGet() || pipe == nullptr) return;
  const sStabiliserFlashMode body{.mode = mode, .enter = static_cast<uint8_t>(enter ? 1 : 0)};
  if (pipe->Post(vrnMsg::Data(++counters_.outputSequence, vrn::BytesOf(body)), os::kNoWait) != 0) {
    VRN_WARNING("%s: Not able to send message to LensController!\n", NameGet());
  }
}
