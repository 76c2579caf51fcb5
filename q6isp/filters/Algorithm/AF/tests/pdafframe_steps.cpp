// Frames into the phase-detection filter, as the capture line posts them: a metadata record and
// data slots on one of a channel's three inputs, and what comes back besides the result (the focus
// rectangle on its second output, the overlay of its focus rectangles, its objects' ring).
#include <cstdint>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDervoAETracking.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/focus_services_double.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"

namespace {

constexpr size_t kSlots = 5;
/// Bytes of a data slot; the frames posted here carry no measurement in them.
constexpr size_t kDataBytes = 64;

struct FrameRig {
  CPipe* inputs[CPDAF::kInputPorts] = {};
  CPipe* focusRect = nullptr;
  CBufferPool* metadata = nullptr;
  CBufferPool* data = nullptr;
  q6isp::sMetaData frame;
};
constinit FrameRig* rig = nullptr;

CPDAF* Filter() {
  return focus_test::Graph() != nullptr ? static_cast<CPDAF*>(focus_test::Graph()->pdaf())
                                        : nullptr;
}

q6isp::wire::sBTRect Unpacked(uint64_t packed) {
  q6isp::wire::sBTRect rect{};
  rect.x = static_cast<int32_t>(packed & 0xFFFF);
  rect.y = static_cast<int32_t>(packed >> 16 & 0xFFFF);
  rect.width = static_cast<uint32_t>(packed >> 32 & 0xFFFF);
  rect.height = static_cast<uint32_t>(packed >> 48);
  return rect;
}

/// Binds an input pipe to each of channel 0's three inputs and a pipe to its second output, then
/// starts the filter and the channel.
uint64_t InputStep(uint64_t, uint64_t, uint64_t) {
  CPDAF* pdaf = Filter();
  if (pdaf == nullptr) return ~uint64_t{0};
  if (rig == nullptr) {
    rig = new FrameRig{};
    static constexpr vrn::PlaneFormat kMeta{.size = sizeof(q6isp::sMetaData)};
    static constexpr vrn::PlaneFormat kData{.size = kDataBytes};
    rig->metadata = new CBufferPoolStatic("PDAFTestMeta", pdaf, 2, {&kMeta, 1});
    rig->data = new CBufferPoolStatic("PDAFTestData", pdaf, 2 * (kSlots - 1), {&kData, 1});
    rig->focusRect = new CPipe("PDAFFocusRect", pdaf, 4);
    rig->focusRect->AttachFilter(CPipe::AnonymousConsumer());
    for (size_t port = 0; port < CPDAF::kInputPorts; ++port) {
      rig->inputs[port] = new CPipe("PDAFTestIn", pdaf, 2);
    }
  }
  int bound = pdaf->BindOutput(0, 0, 1, rig->focusRect);
  for (size_t port = 0; port < CPDAF::kInputPorts; ++port) {
    bound |= pdaf->BindInput(0, 0, port, rig->inputs[port]);
  }
  if (bound == 0 && !pdaf->IsStarted()) bound = pdaf->Start();
  if (bound == 0) bound = pdaf->ChannelStart(0);
  return static_cast<uint64_t>(static_cast<int64_t>(bound));
}

/// a: frame number, b: lens position | lux << 16 | master << 32 | flash sequence << 40, c: AFE
/// window 0 (x | y << 16 | width << 32 | height << 48; 0: none).
uint64_t MetaStep(uint64_t frameNumber, uint64_t scene, uint64_t afe) {
  if (rig == nullptr) return 1;
  q6isp::sMetaData& m = rig->frame;
  m.head.frameNumber = static_cast<uint32_t>(frameNumber);
  m.head.timestamp = IspTimeCodeGet();
  m.focusFrame.lensPosition = static_cast<uint16_t>(scene);
  m.focusFrame.lux = static_cast<uint16_t>(scene >> 16);
  m.pdafFrame.master = static_cast<uint8_t>(scene >> 32);
  m.pdafFrame.flashSequence = static_cast<uint32_t>(scene >> 40 & 0xFF);
  m.pdafFrame.afeWindow[0] = Unpacked(afe);
  m.pdafFrame.regionWindow[0] = Unpacked(afe);
  return 0;
}

/// a: input port, b: the slots that carry a buffer (bit k: slot k), slot `metadata` (c) taking the
/// metadata record. 1 when a buffer is short or the post fails.
uint64_t PostStep(uint64_t port, uint64_t slots, uint64_t metadataSlot) {
  if (rig == nullptr || port >= CPDAF::kInputPorts) return 1;
  CBuffer* buffers[kSlots] = {};
  bool short_ = false;
  for (size_t k = 0; k < kSlots; ++k) {
    if ((slots >> k & 1) == 0) continue;
    buffers[k] = (k == metadataSlot ? rig->metadata : rig->data)->Get(os::kNoWait);
    short_ |= buffers[k] == nullptr;
  }
  if (!short_ && buffers[metadataSlot] != nullptr) {
    std::memcpy(buffers[metadataSlot]->DataGet(0).data(), &rig->frame, sizeof(rig->frame));
  }
  const int posted =
      short_ ? 1
             : rig->inputs[port]->Post(vrnMsg::Buffers(rig->frame.head.frameNumber.get(), buffers),
                                       os::kNoWait);
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
  return posted == 0 ? 0 : 1;
}

/// The oldest focus-rectangle message: x | y << 16 | width << 32 | vertical mode << 48, with bit
/// 63 set; 0 when none waits.
uint64_t FocusRectStep(uint64_t, uint64_t, uint64_t) {
  vrnMsg message{};
  if (rig == nullptr || rig->focusRect->Pend(&message, os::kNoWait) != 0) return 0;
  struct [[gnu::packed]] Rect {
    uint32_t x, y, width, height;
    uint16_t verticalMode;
  } rect{};
  std::memcpy(&rect, message.data, sizeof(rect));
  return uint64_t{1} << 63 | uint64_t{rect.x & 0xFFFF} | uint64_t{rect.y & 0xFFFF} << 16 |
         uint64_t{rect.width & 0xFFFF} << 32 | (uint64_t{rect.verticalMode} & 0x7FFF) << 48;
}

/// a: display. Nodes posted to channel 0's display | the last node's entries << 32.
uint64_t DisplayStep(uint64_t display, uint64_t, uint64_t) {
  const auto d = static_cast<uint32_t>(display);
  const sROIDisplayNode* last = focus_services::roi::LastDisplayNode(0, d);
  return focus_services::roi::DisplayNodes(0, d) |
         (last != nullptr ? uint64_t{last->count} << 32 : 0);
}

/// a: camera, b: face (x | y << 16 | width << 32 | height << 48, thousandths). Adds a node of one
/// tracked face, stamped now, to the camera's neural ring; 0 when added.
uint64_t FaceStep(uint64_t camera, uint64_t face, uint64_t) {
  static _sROIInfoNode node{};
  node = {};
  node.timestamp = IspTimeCodeGet();
  node.faceCount = 1;
  node.faces[0].identifier = 5;
  node.faces[0].engaged = 1;
  const q6isp::wire::sBTRect r = Unpacked(face);
  node.faces[0].face = {static_cast<float>(r.x.get()) / 1000, static_cast<float>(r.y.get()) / 1000,
                        static_cast<float>(r.width.get()) / 1000,
                        static_cast<float>(r.height.get()) / 1000};
  return focus_services::roi::NeuralNodeAdd(static_cast<uint32_t>(camera), node) ? 0 : 1;
}

/// a: start | target << 16 of a move that began b microseconds before the frame's time stamp,
/// c: its duration in microseconds | valid << 32. Adds it to channel 0's lens history, with the
/// focus fields the capture filters carry; 0 when added.
uint64_t LensStep(uint64_t positions, uint64_t beforeUs, uint64_t duration) {
  if (rig == nullptr) return 1;
  _sLenPositionZ entry{};
  entry.startPosition = static_cast<uint16_t>(positions);
  entry.targetPosition = static_cast<uint16_t>(positions >> 16);
  entry.moveKind = 1;
  entry.timestamp =
      rig->frame.head.timestamp.get() - beforeUs * IspTimestampFrequency() / 1'000'000;
  entry.moveDurationUs = static_cast<uint32_t>(duration);
  sLenPositionZFocus focus{};
  focus.valid = static_cast<uint8_t>(duration >> 32);
  std::memcpy(entry.carried, &focus, sizeof(focus));
  return focus_services::lens::AddZ(0, entry) ? 0 : 1;
}

/// a: camera. Gives it a noise model of 1.0 in each of its three words.
uint64_t NoiseStep(uint64_t camera, uint64_t, uint64_t) {
  focus_services::noise::ModelSet(static_cast<uint8_t>(camera), {0, 1u << 16, 1u << 16, 1u << 16});
  return 0;
}

constexpr DrvStep kRows[] = {
    {"pdafin", &InputStep},       {"pdafmeta", &MetaStep},    {"pdafpost", &PostStep},
    {"pdafrect", &FocusRectStep}, {"pdafdisp", &DisplayStep}, {"pdafface", &FaceStep},
    {"pdaflens", &LensStep},      {"pdafnoise", &NoiseStep},
};

}  // namespace

DRV_STEPS(pdafframe, kRows);
