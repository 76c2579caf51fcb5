// The blur-metric filter's steps: what the video flow does for it (a luma pyramid in host memory
// posted with the frame's metadata on "VFlowBlurMOut"), what the focus filter's input does with
// its result (taken off "BlurM2CAF" and copied where the host can read it), the back channel the
// controller makes, and the channel controller's property calls.
#include <cstdint>
#include <cstring>
#include <span>

#include "hal/memory.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/Algorithm/AF/tests/blurm_harness.h"
#include "q6isp/filters/Algorithm/AF/tests/focus_graph.h"
#include "q6isp/filters/Algorithm/BlurM/CBlurM.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CChannelManager.h"
#include "vrn/link/CSharedMemory.h"

namespace {

using namespace focus_test::blurm;

struct BlurRig {
  CBlurM* filter = nullptr;
  CPipe* input = nullptr;
  CPipe* output = nullptr;
  CBufferPoolStatic* pyramids = nullptr;
  hal::Address pyramidMemory;
  CBufferPoolStatic* metadata = nullptr;
  hal::Address capture;  ///< Where the last result is copied for the host.
  uint32_t width = 0, height = 0;
};

constinit BlurRig rig;
/// The metadata of the next frame, not on the debug agent's stack.
constinit q6isp::sMetaData frameMeta{};

uint64_t DeviceAddress(hal::Address address) {
  const auto device = hal::Translate(address);
  return device ? device->value() : 0;
}

/// a: the mask of the back channel's enable word. Makes the back channel once.
uint64_t RpcStep(uint64_t mask, uint64_t, uint64_t) {
  if (CRPCClient::instance == nullptr) {
    const vrn::ChannelRef channel = vrn::ChannelRef::Named("IO_T2H");
    new CRPCClient("RPCDaemon", CRoot::Instance(), kBackChannelPriority, channel.manager,
                   channel.index, 0);
  }
  CRPCClient::instance->EnableSet(static_cast<uint32_t>(mask));
  return 0;
}

/// a: channel. Binds the channel's filter between the two pipes and starts it; 1 without a filter.
uint64_t SetupStep(uint64_t channel, uint64_t, uint64_t) {
  rig.filter = static_cast<CBlurM*>(focus_test::Graph()->blurM(channel));
  if (rig.filter == nullptr) return 1;
  rig.input = new CPipe("VFlowBlurMOut", focus_test::Graph(), 1);
  rig.output = new CPipe("BlurM2CAF", focus_test::Graph(), 3);
  rig.output->AttachFilter(CPipe::AnonymousConsumer());
  static_cast<void>(rig.filter->BindInput(0, rig.input));
  static_cast<void>(rig.filter->BindOutput(0, rig.output));
  static constexpr vrn::PlaneFormat kMeta{.size = sizeof(q6isp::sMetaData)};
  rig.metadata =
      new CBufferPoolStatic("BlurMTestMeta", focus_test::Graph(), 2, std::span(&kMeta, 1));
  rig.capture = CSharedMemory::instance->Malloc(kOutputBytes, 0);
  static_cast<void>(rig.filter->Setup());
  return static_cast<uint64_t>(rig.filter->Start());
}

/// a: image width, b: image height. One pyramid buffer of levels 0 to 2 in host memory.
uint64_t PyramidStep(uint64_t width, uint64_t height, uint64_t) {
  delete rig.pyramids;
  if (rig.pyramidMemory) CSharedMemory::instance->Free(rig.pyramidMemory);
  rig.width = static_cast<uint32_t>(width);
  rig.height = static_cast<uint32_t>(height);
  vrn::PlaneFormat planes[kLevels];
  for (size_t l = 0; l < kLevels; ++l) {
    const uint32_t stride = StrideOf(LevelSide(rig.width, l));
    planes[l] = {.size = size_t{stride} * LevelSide(rig.height, l), .stride = stride};
  }
  const size_t size = CBufferPoolStatic::PoolSizeGet(kPyramids, planes);
  rig.pyramidMemory = CSharedMemory::instance->Malloc(size, 0);
  rig.pyramids = new CBufferPoolStatic("BlurMTestPyramid", focus_test::Graph(), rig.pyramidMemory,
                                       size, kPyramids, planes);
  return rig.pyramidMemory ? 0 : 1;
}

/// a: level, b: buffer. The device address of the level's plane in that pyramid buffer; 0 while
/// any is out.
uint64_t PlaneStep(uint64_t level, uint64_t index, uint64_t) {
  CBuffer* buffers[kPyramids] = {};
  for (CBuffer*& buffer : buffers) buffer = rig.pyramids->Get(os::kNoWait);
  uint64_t address = 0;
  if (index < kPyramids && buffers[index] != nullptr) {
    address = DeviceAddress(buffers[index]->AddressGet(level));
  }
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
  for (CBuffer* buffer : buffers) {
    if (buffer == nullptr) return 0;
  }
  return address;
}

/// a, b, c: the packed frame fields (blurm_harness.h).
uint64_t MetaStep(uint64_t scene, uint64_t flags, uint64_t counter) {
  auto& focus = frameMeta.focusFrame;
  focus.lux = static_cast<uint16_t>(scene);
  focus.lensPosition = static_cast<uint16_t>(scene >> 16);
  focus.lensUpdate = static_cast<uint8_t>(scene >> 32);
  focus.channel = static_cast<uint8_t>(scene >> 40);
  focus.isDEFAULT = static_cast<uint16_t>(flags);
  focus.isFD = static_cast<uint16_t>(flags >> 16);
  focus.isTTF = static_cast<uint16_t>(flags >> 32);
  frameMeta.head.frameNumber = static_cast<uint32_t>(counter);
  return 0;
}

/// a: window, b: x | y << 16 | width << 32 | height << 48, thousandths.
uint64_t WindowStep(uint64_t window, uint64_t packed, uint64_t) {
  if (window >= q6isp::sMetaDataFocusFrame::kWindows) return 1;
  auto& focus = frameMeta.focusFrame;
  focus.windowX[window] = static_cast<uint16_t>(packed);
  focus.windowY[window] = static_cast<uint16_t>(packed >> 16);
  focus.windowWidth[window] = static_cast<uint16_t>(packed >> 32);
  focus.windowHeight[window] = static_cast<uint16_t>(packed >> 48);
  return 0;
}

/// a: frame number. Posts the pyramid and the metadata as the video flow does; 1 when either
/// buffer is still out.
uint64_t PostStep(uint64_t frameNumber, uint64_t, uint64_t) {
  CBuffer* pyramid = rig.pyramids->Get(os::kNoWait);
  CBuffer* meta = rig.metadata->Get(os::kNoWait);
  if (pyramid == nullptr || meta == nullptr) {
    if (pyramid != nullptr) pyramid->Release();
    if (meta != nullptr) meta->Release();
    return 1;
  }
  std::memcpy(meta->DataGet(0).data(), &frameMeta, sizeof frameMeta);
  sBlurMInputData data{.frameNumber = static_cast<uint32_t>(frameNumber),
                       .width = static_cast<uint16_t>(rig.width),
                       .height = static_cast<uint16_t>(rig.height)};
  CBuffer* const buffers[] = {pyramid, meta};
  const int posted =
      rig.input->Post(vrnMsg::Buffers(0, buffers, std::as_bytes(std::span(&data, 1))), os::kNoWait);
  pyramid->Release();
  meta->Release();
  return posted == 0 ? 0 : 1;
}

/// The device address of the oldest result, copied for the host; 0 when none waits.
uint64_t OutputStep(uint64_t, uint64_t, uint64_t) {
  vrnMsg message;
  if (rig.output->Pend(&message, os::kNoWait) != 0) return 0;
  const auto buffers = message.References();
  if (buffers.empty() || buffers[0] == nullptr) return 0;
  const auto bytes = hal::Resolve(rig.capture, kOutputBytes);
  const auto plane = buffers[0]->DataGet(0);
  std::memcpy(bytes->data(), plane.data(), std::min(plane.size(), kOutputBytes));
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
  return DeviceAddress(rig.capture);
}

/// a: property, b: value, c: 1 to write. The value read, or the write's result.
uint64_t PropertyStep(uint64_t id, uint64_t value, uint64_t write) {
  if (write != 0) {
    return static_cast<uint32_t>(
        rig.filter->PropertyWrite(static_cast<uint32_t>(id), static_cast<uint32_t>(value), -1));
  }
  uint32_t read = kNoValue;
  static_cast<void>(rig.filter->PropertyRead(static_cast<uint32_t>(id), &read));
  return read;
}

/// Stops and starts the filter, as a channel's stop and start do.
uint64_t RestartStep(uint64_t, uint64_t, uint64_t) {
  static_cast<void>(rig.filter->Stop());
  return static_cast<uint32_t>(rig.filter->Start());
}

/// a: count, b: first value. Writes ISP_PROPERTY_BLURM_LOG `count` times without waiting, with
/// the values b, b + 1, ...; answers how many were posted.
uint64_t BurstStep(uint64_t count, uint64_t value, uint64_t) {
  uint64_t posted = 0;
  for (uint64_t i = 0; i < count; ++i) {
    posted += rig.filter->PropertyWrite(q6isp::wire::ISP_PROPERTY_BLURM_LOG,
                                        static_cast<uint32_t>(value + i), 0) == 0;
  }
  return posted;
}

constexpr DrvStep kRows[] = {
    {"bmrpc", &RpcStep},     {"bmsetup", &SetupStep},     {"bmpyr", &PyramidStep},
    {"bmplane", &PlaneStep}, {"bmmeta", &MetaStep},       {"bmwin", &WindowStep},
    {"bmpost", &PostStep},   {"bmout", &OutputStep},      {"bmprop", &PropertyStep},
    {"bmburst", &BurstStep}, {"bmrestart", &RestartStep},
};

}  // namespace

DRV_STEPS(blurm, kRows);
