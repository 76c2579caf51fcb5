// The property commands. Both wait in the command queue until the state machine runs them, so that
// none lands while a frame is measured. A read keeps its sender waiting meanwhile and, when it
// runs, writes the value into the sender's own record before releasing it; a queue that is full
// drops the command with an error naming it.
#include <cstring>

#include "q6isp/filters/Algorithm/BlurM/CBlurM.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Algorithm/BlurM/CBlurM_properties";

using q6isp::wire::ISP_PROPERTY_BLURM_LOG;
using q6isp::wire::ISP_PROPERTY_BLURM_RPC_MODE;
using q6isp::wire::ISP_PROPERTY_BLURM_WRITE;

/// A queued read: the body, and the sender's record that waits for the answer.
struct sQueuedRead {
  sBlurMPropertyCmd body;
  vrn::CmdToken token;       ///< None when the sender does not wait.
  sBlurMPropertyCmd* reply;  ///< The sender's record while `token` is owed; else null.
};

constexpr uint32_t kLastRpcMode = CBlurM::kRemoteAnswered;

}  // namespace

int CBlurM::QueueCommand(int code, size_t length, void* body) {
  sBlurMPropertyCmd request{};
  std::memcpy(&request, body, std::min(length, sizeof request));
  int queued = 0;
  if (code == kPropertyWrite) {
    queued = cmdQueue.Put(code, sizeof request, &request, &CmdPropertyWrite);
  } else {
    const vrn::CmdToken token = CmdDeferringRequest();
    const sQueuedRead read{.body = request,
                           .token = token,
                           .reply = token ? static_cast<sBlurMPropertyCmd*>(body) : nullptr};
    queued = cmdQueue.Put(code, sizeof read, &read, &CmdPropertyRead);
    if (queued != 0 && token) {
      read.reply->posted = 0;  // Tells the reader that nothing was read.
      CmdAcknowledge(token);
    }
  }
  if (queued != 0) {
    VRN_ERROR("command queue full: property %s of 0x%08X dropped\n",
              code == kPropertyWrite ? "write" : "read", request.id);
    return -1;
  }
  PostEvent(kCommandQueued);
  return 0;
}

void CBlurM::CmdPropertyWrite(void* filter, int, size_t, const void* body) {
  sBlurMPropertyCmd request;
  std::memcpy(&request, body, sizeof request);
  static_cast<CBlurM*>(filter)->PropertySet(request.id, request.value);
}

void CBlurM::CmdPropertyRead(void* filter, int, size_t, const void* body) {
  auto& self = *static_cast<CBlurM*>(filter);
  sQueuedRead read;
  std::memcpy(&read, body, sizeof read);
  uint32_t value = 0;
  const bool known = self.PropertyGet(read.body.id, &value);
  // A stop may have released the reader meanwhile: its record is no longer ours to write.
  if (read.reply == nullptr || !self.CmdIsDeferred(read.token)) return;
  if (known) read.reply->value = value;
  self.CmdAcknowledge(read.token);
}

void CBlurM::PropertySet(uint32_t id, uint32_t value) {
  switch (id) {
    case ISP_PROPERTY_BLURM_WRITE:
      CLogger::Print("BlurM: set ISP_PROPERTY_BLURM_WRITE = %d\n", static_cast<int>(value));
      writeCount = value;
      return;
    case ISP_PROPERTY_BLURM_LOG:
      CLogger::Print("BlurM: set ISP_PROPERTY_BLURM_LOG = 0x%08X\n", value);
      logMask = value;
      return;
    case ISP_PROPERTY_BLURM_RPC_MODE:
      CLogger::Print("BlurM: set ISP_PROPERTY_BLURM_RPC_MODE = %d\n", static_cast<int>(value));
      if (value <= kLastRpcMode) {
        rpcMode = value;
      } else {
        CLogger::Print(
            "BlurM: invalid RPC mode (%d), property ISP_PROPERTY_BLURM_RPC_MODE not set\n",
            static_cast<int>(value));
      }
      return;
    default:
      VRN_ERROR("unexpected property with id = 0x%08X\n", id);
  }
}

bool CBlurM::PropertyGet(uint32_t id, uint32_t* value) const {
  switch (id) {
    case ISP_PROPERTY_BLURM_WRITE:
      *value = writeCount;
      CLogger::Print("BlurM: get ISP_PROPERTY_BLURM_WRITE = %d\n", static_cast<int>(*value));
      return true;
    case ISP_PROPERTY_BLURM_LOG:
      *value = logMask;
      CLogger::Print("BlurM: get ISP_PROPERTY_BLURM_LOG = 0x%08X\n", *value);
      return true;
    case ISP_PROPERTY_BLURM_RPC_MODE:
      *value = rpcMode;
      CLogger::Print("BlurM: get ISP_PROPERTY_BLURM_RPC_MODE = %d\n", static_cast<int>(*value));
      return true;
    default:
      VRN_ERROR("unexpected property with id = 0x%08X\n", id);
      return false;
  }
}
