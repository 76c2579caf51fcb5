// The shell's own steps: whether power-on made the channel controller, and what the stand-ins
// recorded and keep, for every package's scenarios.
//   chbuilt                        1 when "MSC" exists.
//   chcount (what, ch)             calls of what (graph_test::What) on ch (kAnyChannel: any).
//   charg   (what, ch, n)          argument n of the last such call; kNoCall without one.
//   chrec   (what, ch, offset)     the 8 bytes at `offset` of what the last such call kept.
//   chrecsz (what, ch)             how many bytes it kept.
//   chclear                        forgets every call.
//   chprop  (ch, property)         the capture property as the stand-in reads it back.
//   chgpcnt (ch)                   messages taken from the channel's general-process pipe.
//   chgpbuf (ch, n, slot)          1 when buffer `slot` of kept message n is there.
//   chgpdat (ch, n, slot | offset << 8)  the 8 bytes at `offset` of that buffer's plane 0.
//   chic    (ch, call, value)      a capture operation on the channel's stand-in (StandInCall).
//   chgps   (type)                 a general-process session from the frame history: its id.
//   chratio (ch)                   the board file's zoom ratios into the channel's record.
//   chnotif (ch)                   1 when output 3 of the channel's stand-in is the controller's
//                                  notification pipe of that channel, 0 when nothing is bound.
#include <cstdio>
#include <cstring>
#include <span>

#include "q6isp/common/imageflow/tests/capture_doubles.h"
#include "q6isp/common/imageflow/tests/chronel_double.h"
#include "q6isp/common/imageflow/tests/graph_doubles.h"
#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/channels_controller.h"
#include "q6isp/tests/isp_channels/isp_channels.h"
#include "q6isp/tests/support/synthetic_camera_modules.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CPipe.h"

namespace {

using graph_test::kBadArgument;
using graph_test::kNoCall;
using graph_test::doubles::Call;
using graph_test::doubles::CallLog;
using graph_test::doubles::Doubles;

uint64_t Built(uint64_t, uint64_t, uint64_t) {
  const CDSControllerBase* controller = channels_test::ChannelController();
  return controller != nullptr &&
                 std::strcmp(controller->NameGet(), channels_test::kControllerName) == 0
             ? 1
             : 0;
}

size_t ChannelOf(uint64_t ch) {
  return ch == graph_test::kAnyChannel ? CallLog::kAny : static_cast<size_t>(ch);
}

const Call* LastOf(uint64_t what, uint64_t ch) {
  return Doubles().log.Last(graph_test::TargetOf(what), graph_test::OpOf(what), ChannelOf(ch));
}

/// The 8 bytes at `offset` of `bytes`, zeros past its end.
uint64_t WordAt(std::span<const std::byte> bytes, uint64_t offset) {
  uint64_t word = 0;
  if (offset >= bytes.size()) return 0;
  const size_t size = bytes.size() - offset < sizeof(word) ? bytes.size() - offset : sizeof(word);
  std::memcpy(&word, bytes.data() + offset, size);
  return word;
}

uint64_t Count(uint64_t what, uint64_t ch, uint64_t) {
  return Doubles().log.Count(graph_test::TargetOf(what), graph_test::OpOf(what), ChannelOf(ch));
}

uint64_t LastArgument(uint64_t what, uint64_t ch, uint64_t n) {
  const Call* call = LastOf(what, ch);
  if (call == nullptr) return kNoCall;
  return n < call->args.size() ? call->args[n] : kBadArgument;
}

uint64_t RecordWord(uint64_t what, uint64_t ch, uint64_t offset) {
  const Call* call = LastOf(what, ch);
  return call != nullptr ? WordAt(Doubles().log.RecordOf(*call), offset) : kNoCall;
}

uint64_t RecordSize(uint64_t what, uint64_t ch, uint64_t) {
  const Call* call = LastOf(what, ch);
  return call != nullptr ? Doubles().log.RecordOf(*call).size() : kNoCall;
}

uint64_t Clear(uint64_t, uint64_t, uint64_t) {
  Doubles().log.Clear();
  return 0;
}

uint64_t Property(uint64_t ch, uint64_t property, uint64_t) {
  if (ch >= channels_test::kChannels) return kBadArgument;
  const graph_test::doubles::KeptCaptureState& kept = Doubles().kept[ch];
  for (size_t n = 0; n < kept.propertyCount; ++n) {
    if (kept.properties[n].property == property) return kept.properties[n].value;
  }
  if (const graph_test::doubles::ModuleAnswers* module = Doubles().modules[ch]) {
    for (const graph_test::doubles::PropertyDefault& entry : module->properties) {
      if (entry.property == property) return entry.value;
    }
  }
  return 0;
}

const graph_test::doubles::ChronelDouble::GeneralProcessMessage* MessageOf(uint64_t ch,
                                                                           uint64_t n) {
  const graph_test::doubles::ChronelDouble* chronel = graph_test::doubles::Chronel();
  if (chronel == nullptr || ch >= channels_test::kChannels) return nullptr;
  return chronel->GeneralProcessMessageGet(ch, n);
}

uint64_t MessageCount(uint64_t ch, uint64_t, uint64_t) {
  const graph_test::doubles::ChronelDouble* chronel = graph_test::doubles::Chronel();
  if (chronel == nullptr || ch >= channels_test::kChannels) return kBadArgument;
  return chronel->GeneralProcessMessageCount(ch);
}

CBuffer* MessageBuffer(uint64_t ch, uint64_t n, uint64_t slot) {
  const auto* message = MessageOf(ch, n);
  if (message == nullptr || slot >= message->bufferCount || slot >= message->buffers.size()) {
    return nullptr;
  }
  return message->buffers[slot];
}

uint64_t MessageHasBuffer(uint64_t ch, uint64_t n, uint64_t slot) {
  if (MessageOf(ch, n) == nullptr) return kNoCall;
  return MessageBuffer(ch, n, slot) != nullptr ? 1 : 0;
}

uint64_t MessageData(uint64_t ch, uint64_t n, uint64_t where) {
  constexpr uint64_t kSlotBits = 8;
  CBuffer* buffer = MessageBuffer(ch, n, where & ((1u << kSlotBits) - 1));
  if (buffer == nullptr) return kNoCall;
  return WordAt(buffer->DataGet(0), where >> kSlotBits);
}

uint64_t NotificationBound(uint64_t ch, uint64_t, uint64_t) {
  constexpr size_t kNotificationOutput = 3;
  const graph_test::doubles::CaptureDouble* capture =
      ch < channels_test::kChannels ? graph_test::doubles::CaptureOf(ch) : nullptr;
  if (capture == nullptr) return kBadArgument;
  const CPipe* pipe = capture->BoundOutputGet(ch, kNotificationOutput);
  if (pipe == nullptr) return 0;
  char name[24];
  std::snprintf(name, sizeof name, "ISPNotifCh%02u", static_cast<unsigned>(ch));
  return std::strcmp(pipe->NameGet(), name) == 0 ? 1 : kBadArgument;
}

uint64_t Answer(int result, uint64_t value) {
  return result == 0 ? value : static_cast<uint64_t>(static_cast<int64_t>(result));
}

uint64_t CallStandIn(uint64_t ch, uint64_t call, uint64_t value) {
  using channels_test::StandInCall;
  graph_test::doubles::CaptureDouble* ic = graph_test::doubles::CaptureOf(ch);
  if (ic == nullptr) return kBadArgument;
  switch (static_cast<StandInCall>(call)) {
    case StandInCall::kPropertyRead: {
      unsigned int read = 0;
      return Answer(ic->PropertyRead(ch, static_cast<unsigned>(value), &read), read);
    }
    case StandInCall::kFocusPosition: {
      q6isp::sCICFocusConfig focus{};
      int result = ic->FocusLimitsSet(ch, 100, 900, true);
      result |= ic->FocusPositionSet(ch, static_cast<uint32_t>(value), 0, true);
      result |= ic->FocusConfigGet(ch, &focus);
      return Answer(result, uint64_t{focus.nearLimit} | uint64_t{focus.farLimit} << 16 |
                                uint64_t{focus.position} << 32);
    }
    case StandInCall::kMetaDataSize:
      return ic->MetaDataSizeGet(ch);
    case StandInCall::kStreamingMode: {
      uint32_t mode = 0;
      int result = ic->StreamingModeSet(ch, static_cast<uint32_t>(value), true);
      result |= ic->StreamingModeGet(ch, &mode);
      return Answer(result, mode);
    }
    case StandInCall::kZoomUpdate: {
      q6isp::sZoomParam zoom{};
      zoom.zoomUpdateSeq = static_cast<uint32_t>(value);
      zoom.fsclCrop = {.x = 1000, .y = 750, .width = 2000, .height = 1500};
      return Answer(ic->ZoomUpdate(ch, &zoom), 0);
    }
    case StandInCall::kPowerSupply: {
      q6isp::sCICPowerSupplyInfo info{};
      info.request = static_cast<uint32_t>(value);
      const int result = ic->PowerSupplyInfoGet(ch, &info);
      return Answer(result, info.request.get() |
                                static_cast<uint64_t>(info.temperature[0].get() * 100.0f) << 32);
    }
    case StandInCall::kConfiguration: {
      sCICConfigurationGet mode{};
      const int result = ic->ConfigurationGet(ch, static_cast<unsigned>(value), &mode,
                                              static_cast<eContextSwitchConfiguration>(-1));
      return Answer(result, mode.frameSizeWords[1] | uint64_t{mode.width} << 32);
    }
  }
  return kBadArgument;
}

uint64_t StartSession(uint64_t type, uint64_t, uint64_t) {
  graph_test::doubles::ChronelDouble* chronel = graph_test::doubles::Chronel();
  if (chronel == nullptr) return kBadArgument;
  uint16_t session = 0xFFFF;
  return Answer(chronel->GeneralProcessSessionStart(static_cast<unsigned>(type), &session),
                session);
}

/// The board file's zoom ratios into the channel's record, as a set-up that read them would.
uint64_t ApplyRatios(uint64_t ch, uint64_t, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(ch) : nullptr;
  if (info == nullptr) return kBadArgument;
  const synthetic_modules::ZoomRatios ratios = ch < synthetic_modules::kModules
                                                   ? synthetic_modules::kZoomRatios[ch]
                                                   : synthetic_modules::ZoomRatios{};
  info->zoom.teleRatio = ratios.teleRatio;
  info->zoom.wideRatio = ratios.wideRatio;
  info->zoom.secondRatio = ratios.secondRatio;
  return 0;
}

constexpr DrvStep kRows[] = {
    {"chratio", &ApplyRatios},  {"chic", &CallStandIn},
    {"chgps", &StartSession},   {"chbuilt", &Built},
    {"chcount", &Count},        {"charg", &LastArgument},
    {"chrec", &RecordWord},     {"chrecsz", &RecordSize},
    {"chclear", &Clear},        {"chprop", &Property},
    {"chgpcnt", &MessageCount}, {"chgpbuf", &MessageHasBuffer},
    {"chgpdat", &MessageData},  {"chnotif", &NotificationBound},
};

}  // namespace

DRV_STEPS(ch, kRows);
