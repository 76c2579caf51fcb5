// Output of a motion record: into the motion service always, and to every consumer pipe while a
// channel captures and output is not paused. Buffers are taken and posted without waiting, so a
// slow consumer loses samples (counted) instead of stalling the motion path.
#include <cstring>

#include "q6isp/filters/MotionCapture/motion_capture_log.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"

using namespace motion_capture;

namespace {

constexpr uint32_t kLogPosts = 1u << 3;
/// The consumers whose failed posts are not logged: the last four.
constexpr uint32_t kQuietConsumers = 4;

}  // namespace

void CMotionCaptureAOP::procOutput(const sMotionDataMeta& record, uint32_t sequence) {
  if (CMotionService::instance != nullptr) (void)CMotionService::instance->AddMotionData(record);
  if (startReceiving == 0 || postPaused != 0) return;
  CBufferPool* pool = BufferPoolGet(0);
  CBuffer* buffer = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
  if (buffer != nullptr && buffer->DataGet().size() < sizeof(sMotionDataMeta)) {
    buffer->Release();  // A pool whose buffers cannot hold the record has none to give.
    buffer = nullptr;
  }
  if (buffer == nullptr) {
    for (uint32_t n = 0; n < consumerCount && failedSendReport != nullptr; ++n) {
      ++failedSendReport[n];
    }
    return;
  }
  sMotionDataMeta copy = record;
  copy.errorCount = packetErrStat;
  std::memcpy(buffer->DataGet().data(), &copy, sizeof copy);
  buffer->PayloadSet(sizeof copy);
  buffer->WriteBack();

  CBuffer* const references[] = {buffer};
  const vrnMsg message = vrnMsg::Buffers(NextMessageSequence(), references);
  for (uint32_t n = 0; n < consumerCount; ++n) {
    CPipe* pipe = OutputGet(n);
    if (pipe == nullptr) continue;
    if ((logFlag & kLogPosts) != 0 && sequence % 16 == 0) {
      CLogger::Log("%s: %s Sending out the pool %i type %u\n", NameGet(), "procOutput",
                   static_cast<int>(mcOutPackType), n);
    }
    if (pipe->Post(message, os::kNoWait) != 0) {
      if (failedSendReport != nullptr) ++failedSendReport[n];
      if (n + kQuietConsumers < consumerCount) {
        VRN_ERROR("%s: %s Failed Post: %u\n", NameGet(), "procOutput", n);
      }
    }
  }
  buffer->Release();
}
