// Steps of the controller-base scenarios: a notification as a channel's capture filter posts it,
// the single pipeline's largest front-end output that the two-channel layer keeps, what a channel
// holds, and the command filter that no generation calls yet.
//   rdnotif  (ch, kind)   posts a notification of `kind` into the pipe bound to output 3 of the
//                         channel's capture stand-in: the post's result.
//   rdfesmax (ch)         the channel's single-pipeline FSCL maximum: width | height << 16.
//   rdslots  (ch)         what the channel holds: its pools | the metadata pool << 8 | its pipes
//                         << 16.
//   rdpre    (id, quiet)  the controller's command filter for command `id`: its answer | the
//                         detail word << 8 (which starts as all ones).
#include "q6isp/common/imageflow/tests/capture_doubles.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/channels_controller.h"
#include "q6isp/tests/isp_channels/isp_channels.h"
#include "q6isp/wire/command.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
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

uint64_t Holdings(uint64_t ch, uint64_t, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  const sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(ch) : nullptr;
  if (info == nullptr) return kNone;
  uint64_t pools = 0;
  for (const CBufferPoolDynamic* pool : info->pools.slot) pools += pool != nullptr ? 1 : 0;
  uint64_t pipes = 0;
  for (const CPipe* pipe : {info->reprocessPipe, info->offlineFDPipe, info->generalProcessPipe,
                            info->userAgentPipe, info->offlineFDDcnPipe}) {
    pipes += pipe != nullptr ? 1 : 0;
  }
  return pools | uint64_t{info->pools.metaPool != nullptr} << 8 | pipes << 16;
}

uint64_t Preprocess(uint64_t id, uint64_t quiet, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  if (controller == nullptr) return kNone;
  q6isp::wire::uCIspCmd command{};
  command.id = static_cast<uint16_t>(id);
  uint32_t replyLength = 0;
  uint32_t detail = ~uint32_t{0};
  const int result = controller->ChannelCommandPreprocess(0, &command, sizeof command, &replyLength,
                                                          &detail, quiet != 0);
  return static_cast<uint8_t>(result) | uint64_t{detail} << 8;
}

constexpr DrvStep kRows[] = {
    {"rdnotif", &Notify},
    {"rdfesmax", &FesMaximum},
    {"rdslots", &Holdings},
    {"rdpre", &Preprocess},
};

}  // namespace

DRV_STEPS(rd, kRows);
