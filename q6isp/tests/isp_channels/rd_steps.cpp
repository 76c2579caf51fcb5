// Steps of the controller-base scenarios: a notification as a channel's capture filter posts it,
// and the single pipeline's largest front-end output that the two-channel layer keeps.
//   rdnotif  (ch, kind)   posts a notification of `kind` into the pipe bound to output 3 of the
//                         channel's capture stand-in: the post's result.
//   rdfesmax (ch)         the channel's single-pipeline FSCL maximum: width | height << 16.
#include "q6isp/common/imageflow/tests/capture_doubles.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/channels_controller.h"
#include "q6isp/tests/isp_channels/isp_channels.h"
#include "vrn/core/CPipe.h"

namespace {

constexpr uint64_t kNone = ~uint64_t{0};
/// The capture filter's output that carries its notifications.
constexpr size_t kNotificationOutput = 3;

uint64_t Notify(uint64_t ch, uint64_t kind, uint64_t) {
  graph_test::doubles::CaptureDouble* capture =
      ch < channels_test::kChannels ? graph_test::doubles::CaptureOf(ch) : nullptr;
  CPipe* pipe = capture != nullptr ? capture->BoundOutputGet(ch, kNotificationOutput) : nullptr;
  if (pipe == nullptr) return kNone;
  const auto word = static_cast<uint32_t>(kind);
  return static_cast<uint32_t>(pipe->Post(vrnMsg::Data(0, vrn::BytesOf(word)), os::kNoWait));
}

uint64_t FesMaximum(uint64_t ch, uint64_t, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  const sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(ch) : nullptr;
  if (info == nullptr) return kNone;
  return info->zoom.fsclMaxOutput[0] | uint64_t{info->zoom.fsclMaxOutput[1]} << 16;
}

constexpr DrvStep kRows[] = {
    {"rdnotif", &Notify},
    {"rdfesmax", &FesMaximum},
};

}  // namespace

DRV_STEPS(rd, kRows);
