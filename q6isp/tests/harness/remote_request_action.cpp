#include "q6isp/tests/harness/remote_request_action.h"

#include <cstring>

#include "hal/memory.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/wire/back_channel.h"
#include "q6isp/wire/blur_metric.h"
#include "q6isp/wire/pdaf_pixel_engine.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/owned.h"

namespace harness_remote {
namespace {

using namespace q6isp::wire;
using Request = CRPCClient::_sRPCUserRequestCmd;

constexpr uint32_t kPlane = 64;
constexpr uint32_t kNoStatus = 0xFFFF'FFFF;

struct Layout {
  uint32_t inputs;
  uint32_t record_size;
  uint32_t output_offset;
  bool record_first;
};

Layout LayoutOf(uint32_t sub_command) {
  using PixelContext = PDAF::PixelEngine::Context;
  const Layout pixel{0, sizeof(PixelContext), offsetof(PixelContext, output), false};
  switch (sub_command) {
    case kRPCPixelEngineOneInput:
      return {1, pixel.record_size, pixel.output_offset, false};
    case kRPCPixelEngineTwoInputs:
      return {2, pixel.record_size, pixel.output_offset, false};
    case kRPCPixelEngineFourInputs:
      return {4, pixel.record_size, pixel.output_offset, false};
    default:
      return {BlurM::kLevels, sizeof(BlurM::Context), offsetof(BlurM::Context, output), true};
  }
}

/// What the completion routine hands back to the sender.
struct Completion {
  os::Semaphore done;
  uint32_t status = kNoStatus;
};

void Completed(Request* request, uint32_t status) {
  auto& completion = *static_cast<Completion*>(request->context);
  completion.status = status;
  os::Signal(completion.done);
}

}  // namespace

int Run(CRPCClient& rpc, uint32_t sub_command, bool asynchronous) {
  const Layout layout = LayoutOf(sub_command);
  const size_t size = layout.record_size + layout.inputs * kPlane;
  const hal::Address block = CSharedMemory::instance->Malloc(size, 0);
  const auto bytes = vrn::ResolveHostMemory(block, size);
  const auto device = hal::Translate(block);
  if (!bytes || !device) return -1;
  std::memset(bytes->data(), 0, size);
  vrn::CleanHostMemory(block, size);

  const auto at = [&](uint32_t offset) { return static_cast<uint32_t>(device->value() + offset); };
  const uint32_t record = layout.record_first ? 0 : layout.inputs * kPlane;
  const uint32_t planes = layout.record_first ? layout.record_size : 0;
  Request request{};
  request.sub_command = sub_command;
  request.entry_count = layout.inputs + 1;
  uint32_t entry = 0;
  if (layout.record_first) request.entries[entry++] = {at(record), layout.record_size, 0};
  for (uint32_t i = 0; i < layout.inputs; ++i) {
    request.entries[entry++] = {at(planes + i * kPlane), kPlane, 1};
  }
  if (!layout.record_first) request.entries[entry++] = {at(record), layout.record_size, 0};

  const os::OwnedSemaphore done;
  Completion completion{done};
  request.mode = asynchronous ? 1 : 0;
  if (asynchronous) {
    request.callback = Completed;
    request.context = &completion;
    request.tag = 0x1234;
  } else {
    request.semaphore = static_cast<uint64_t>(static_cast<os::Semaphore>(done));
  }
  const int result = rpc.SendUserRequest(&request);
  if (asynchronous) os::Wait(done);

  vrn::InvalidateHostMemory(block + record + layout.output_offset, sizeof(uint32_t));
  uint32_t output = 0;
  std::memcpy(&output, bytes->data() + record + layout.output_offset, sizeof output);
  CLogger::Log("REC RemoteRequest %u status %d output %#x\n", sub_command,
               asynchronous ? static_cast<int>(completion.status) : result, output);
  CSharedMemory::instance->Free(block);
  return 0;
}

}  // namespace harness_remote
