// Steps of the classic capture filter's command path, posting through the capture command
// interface as the channel controller does, from the controller's task. Each answers kBadArgument
// for a channel whose capture filter is not the classic one (qcreal tells).
//
//   qcreal  (ch)                 1 when the channel's capture filter is the front pair's classic
//                                filter ("FrontRGB", "FrontIR"), else 0.
//   qcfree  (ch)                 the channel's capture filter's free command records.
//   qcpend  (ch, count)          posts `count` exposure times to apply at the next trigger; 0.
//   qcsmode (ch, mode)           posts the streaming mode to apply at the next trigger and
//                                answers the post's result once the poster is released.
//   qcdist  (ch, count)          posts the distortion query `count` times; the last result.
//   qciso   (ch, index, iso)     the ISO words of characterisation entry `index`: `iso` first,
//                                the ISO base that code 61 reads, then unity; the result.
//   qcisob  (ch, configuration)  the ISO base of the configuration's entry.
//   qcout   (ch)                 buffers of the capture filter's bound pools that are out of them.
//   qcprop  (ch, property)       the capture filter's property as CICBase reads it (the wrapper's
//                                own properties included), for those the host cannot read.
#include <cstdint>
#include <cstring>

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_classic/classic_controller.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CFifo.h"

namespace {

using classic_test::kBadArgument;

/// An exposure time of no consequence, µs.
constexpr unsigned kExposure = 10'000;
/// The second ISO word of a characterisation entry, 8.8.
constexpr unsigned kUnityGain = 0x100;

CICBase* AnyCaptureOf(uint64_t ch) {
  CDSControllerBase* controller = classic_test::ChannelController();
  if (controller == nullptr || ch >= classic_test::kChannels) return nullptr;
  const sDSCChannelInfo* info = controller->ChannelInfoGet(ch);
  return info != nullptr ? info->captureFilter : nullptr;
}

/// The channel's capture filter when it is the front pair's classic filter, else null.
CICBase* CaptureOf(uint64_t ch) {
  CICBase* capture = AnyCaptureOf(ch);
  if (capture == nullptr || capture->FilterObjectGet() == nullptr) return nullptr;
  const char* name = capture->FilterObjectGet()->NameGet();
  const bool front = std::strcmp(name, classic_test::kFrontRgbName) == 0 ||
                     std::strcmp(name, classic_test::kFrontIrName) == 0;
  return front ? capture : nullptr;
}

uint64_t RealFilter(uint64_t ch, uint64_t, uint64_t) { return CaptureOf(ch) != nullptr ? 1 : 0; }

uint64_t FreeRecords(uint64_t ch, uint64_t, uint64_t) {
  CICBase* capture = CaptureOf(ch);
  if (capture == nullptr) return kBadArgument;
  // Every capture filter of this image is a classic one.
  return static_cast<CImageCaptureQ3*>(capture)->CommandPoolGet()->AvailableGet();
}

uint64_t PendingExposures(uint64_t ch, uint64_t count, uint64_t) {
  CICBase* capture = CaptureOf(ch);
  if (capture == nullptr) return kBadArgument;
  for (uint64_t n = 0; n < count; ++n) (void)capture->ManualExposureTimeSet(ch, kExposure, false);
  return 0;
}

uint64_t StreamingMode(uint64_t ch, uint64_t mode, uint64_t) {
  CICBase* capture = CaptureOf(ch);
  if (capture == nullptr) return kBadArgument;
  return static_cast<uint32_t>(capture->StreamingModeSet(ch, static_cast<uint32_t>(mode), false));
}

uint64_t DistortionQueries(uint64_t ch, uint64_t count, uint64_t) {
  CICBase* capture = CaptureOf(ch);
  if (capture == nullptr) return kBadArgument;
  q6isp::sCICCmdDistortionInfo info{};
  int result = 0;
  for (uint64_t n = 0; n < count; ++n) result = capture->DistortionInfoGet(ch, &info);
  return static_cast<uint32_t>(result);
}

uint64_t IsoSet(uint64_t ch, uint64_t index, uint64_t iso) {
  CICBase* capture = CaptureOf(ch);
  if (capture == nullptr || index > UINT8_MAX) return kBadArgument;
  return static_cast<uint32_t>(capture->ISOChareterizationSet(
      ch, static_cast<uint8_t>(index), static_cast<unsigned>(iso), kUnityGain));
}

uint64_t IsoBase(uint64_t ch, uint64_t configuration, uint64_t) {
  CICBase* capture = CaptureOf(ch);
  if (capture == nullptr) return kBadArgument;
  unsigned int iso = 0;
  if (capture->ISOBaseGet(ch, static_cast<unsigned>(configuration), &iso) != 0) {
    return kBadArgument;
  }
  return iso;
}

uint64_t BuffersOut(uint64_t ch, uint64_t, uint64_t) {
  constexpr size_t kPools = 12;
  CICBase* capture = CaptureOf(ch);
  if (capture == nullptr) return kBadArgument;
  auto* filter = static_cast<CImageCaptureQ3*>(capture);
  uint64_t out = 0;
  for (size_t n = 0; n < kPools; ++n) {
    const CBufferPool* pool = filter->PoolGet(n);
    if (pool != nullptr) out += pool->BufferTotGet() - pool->BufferInPoolGet();
  }
  return out;
}

uint64_t PropertyOf(uint64_t ch, uint64_t property, uint64_t) {
  CICBase* capture = CaptureOf(ch);
  if (capture == nullptr) return kBadArgument;
  unsigned int value = 0;
  if (capture->PropertyRead(ch, static_cast<unsigned>(property), &value) != 0) return kBadArgument;
  return value;
}

constexpr DrvStep kRows[] = {
    {"qcfree", FreeRecords},    {"qcpend", PendingExposures},
    {"qcsmode", StreamingMode}, {"qcdist", DistortionQueries},
    {"qciso", IsoSet},          {"qcisob", IsoBase},
    {"qcout", BuffersOut},      {"qcreal", RealFilter},
    {"qcprop", PropertyOf},
};

}  // namespace

DRV_STEPS(qc, kRows);
