// The remote measurement: request 18 on the back channel with the context and the three levels.
// Mode 1 waits for the host on the filter's task; mode 2 returns at once and the host's answer
// arrives through the callback on the back channel's task, which only records the status and wakes
// the filter. A request goes only where the host has enabled it and only with addresses that a
// 32-bit descriptor can carry; otherwise the frame is measured here.
#include <cstdint>
#include <optional>

#include "hal/memory.h"
#include "q6isp/filters/Algorithm/BlurM/CBlurM.h"
#include "q6isp/filters/Algorithm/BlurM/blur_frame.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/host_memory.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Algorithm/BlurM/CBlurM_remote";

using q6isp::wire::BlurM::Context;
using Request = CRPCClient::_sRPCUserRequestCmd;
namespace blur = q6isp::blur_frame;

constexpr uint32_t kBlurMRequestEnable = 1u << 18;
constexpr uint32_t kContextFlag = 0;
constexpr uint32_t kLevelFlag = 1;

/// The 32-bit device address of `length` bytes of host memory at `address`, if there is one.
std::optional<uint32_t> DeviceAddress32(hal::Address address, uint64_t length) {
  if (!address || !vrn::InHostWindow(address, length)) return std::nullopt;
  const auto device = hal::Translate(address);
  if (!device || device->value() > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(device->value());
}

}  // namespace

CRPCClient* CBlurM::RemoteClient() {
  if (rpcClient != nullptr) return rpcClient;
  CRPCClient* client = CRPCClient::instance;
  if (client != nullptr && (client->EnableGet() & kBlurMRequestEnable) != 0) rpcClient = client;
  return rpcClient;
}

bool CBlurM::SendRemote(sBlurMTask& frame) {
  Request& request = frame.rpcRequest;
  request = {};
  request.sub_command = q6isp::wire::kBlurMRemoteRequest;
  request.entry_count = 1 + q6isp::wire::BlurM::kLevels;
  const auto context = DeviceAddress32(hal::Address(frame.contextAddress), sizeof(Context));
  if (!context) return false;
  request.entries[0] = {*context, sizeof(Context), kContextFlag};
  for (size_t l = 0; l < q6isp::wire::BlurM::kLevels; ++l) {
    const vrn::Plane plane = frame.pyramidBuffer->PlaneGet(l);
    const uint32_t size = frame.pContext->inputs[l].size;
    const auto level = DeviceAddress32(plane.address, size);
    if (!level) return false;
    request.entries[1 + l] = {*level, size, kLevelFlag};
  }
  blur::CleanContext(frame.contextAddress);
  if (rpcMode == kRemoteWaited) {
    request.mode = 0;
    request.semaphore = static_cast<uint64_t>(syncSemaphore);
    static_cast<void>(rpcClient->SendUserRequest(&request));
    frame.rpcStatus = 0;
    PostEvent(kProcessingDone);
    return true;
  }
  request.mode = 1;
  request.callback = &RemoteAnswered;
  request.context = this;
  request.tag = frame.data.frameNumber;
  static_cast<void>(rpcClient->SendUserRequest(&request));
  return true;
}

void CBlurM::RemoteAnswered(Request* request, uint32_t status) {
  auto& self = *static_cast<CBlurM*>(request->context);
  self.task.rpcStatus = status;
  if (status == blur::kOtherError) {
    VRN_LOG_AT(self.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "RPC ERROR: BLURM RPC_STATUS=%s!!!\n", blur::StatusName(static_cast<int>(status)));
  }
  os::Signal(self.doneSemaphore);
}
