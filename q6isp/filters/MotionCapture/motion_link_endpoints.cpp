// Setting up and tearing down the link's endpoints: a reader ring that the always-on processor
// writes, on the shared interrupt line, and a writer ring with its doorbell.
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/MotionCapture/motion_capture_log.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "vrn/core/CLogger.h"
#include "vrn/rtxc/rtxc_port.h"

using namespace motion_capture;

namespace {

constexpr int kLinkInterrupt = 103;
/// Written by the readers' interrupt handler to acknowledge the line.
constexpr uint64_t kInterruptAcknowledge = 0x22B40098C;
constexpr uint32_t kAcknowledgeValue = 128;
/// Bits 28-31 of the doorbell register address.
constexpr uint64_t kDoorbellBits = 0xF0000000;
constexpr uint32_t kNoMotionMs = 3000;

}  // namespace

int CMotionCaptureAOP::CmdAOPRingBufferSet(uint64_t read_address, uint32_t read_length,
                                           uint64_t write_address, uint32_t write_length,
                                           uint64_t notifier_register, uint32_t notifier_value,
                                           uint32_t endpoint) {
  // The host must reset the link before it sets an endpoint up again, and name one of three.
  if (endpoint >= kEndpoints) {
    VRN_ERROR("%s: endPointId %u out of range", NameGet(), endpoint);
    return -1;
  }
  if (pAopRingBuffer[endpoint] != nullptr) {
    VRN_ERROR("NULL == pAopRingBuffer[pCmd->endPointId]");
    return -1;
  }
  if (pAopRingBufferWriterLoop[endpoint] != nullptr) {
    VRN_ERROR("NULL == pAopRingBufferWriterLoop[pCmd->endPointId]");
    return -1;
  }
  // The always-on side lays out the reader; it is read only within the length the host mapped.
  auto* reader =
      new CIOPRingBuffer("IOPRingBufferReader", this,
                         {.memory = hal::Address(read_address),
                          .size = read_length,
                          .reader = true,
                          .interrupt = kLinkInterrupt,
                          .semaphore = endpointSemaphore_[endpoint],
                          .doorbell = {hal::Address(kInterruptAcknowledge), kAcknowledgeValue},
                          .initialize = false,
                          .time_source = IspTimeCodeGet});
  CIOPRingBuffer* writer = nullptr;
  uint64_t doorbell = 0;
  if (write_address != 0 && write_length != 0) {
    CLogger::Log("CmdAOPRingBufferSet(): create writeRingBufferLen with CmdAOPRingBufferSet = %d\n",
                 initedWriteRinbBuffer);
    doorbell = notifier_register | kDoorbellBits;
    writer = new CIOPRingBuffer("IOPRingBufferWriter", this,
                                {.memory = hal::Address(write_address),
                                 .size = write_length,
                                 .reader = false,
                                 .interrupt = kLinkInterrupt,
                                 .semaphore = 0,
                                 .doorbell = {hal::Address(doorbell), notifier_value},
                                 .initialize = initedWriteRinbBuffer != 0});
  }
  // Rings the always-on side has not laid out yet, or whose header makes no sense.
  if (!reader->IsSound() || (writer != nullptr && !writer->IsSound())) {
    VRN_ERROR("%s: endPointId %u: rings not laid out", NameGet(), endpoint);
    delete writer;
    delete reader;
    return -1;
  }
  pAopRingBuffer[endpoint] = reader;
  reader->DiscardAllMessage();
  if (endpoint == CISP_CMD_AOPISP_ENDPOINT_TYPE_MOTIONDATA) {
    receivedReport = 0;
    brokenCounted_[0] = brokenCounted_[1] = 0;
  }
  if (writer != nullptr) {
    pAopRingBufferWriterLoop[endpoint] = writer;
    CLogger::Log("Writer regAddr 0x%lx regValue 0x%x\n", static_cast<unsigned long>(doorbell),
                 notifier_value);
  }
  if (endpoint == CISP_CMD_AOPISP_ENDPOINT_TYPE_MOTIONDATA) RestartNoMotionTimer();
  endpointReady = 1;
  return 0;
}

void CMotionCaptureAOP::CmdAOPRingBufferReset() {
  if (startReceiving > 0) --startReceiving;
  captureStarted = startReceiving > 0 ? 1 : 0;
  if (noMotionTimer_ != nullptr) KS_stop_timer(noMotionTimer_);
  DeleteRings();
}

void CMotionCaptureAOP::DeleteRings() {
  for (uint32_t e = 0; e < kEndpoints; ++e) {
    delete pAopRingBuffer[e];
    pAopRingBuffer[e] = nullptr;
    delete pAopRingBufferWriterLoop[e];
    pAopRingBufferWriterLoop[e] = nullptr;
  }
}

void CMotionCaptureAOP::RestartNoMotionTimer() {
  if (noMotionTimer_ == nullptr || noMotionSemaphore_ == 0) return;
  KS_stop_timer(noMotionTimer_);
  KS_start_timer(noMotionTimer_, static_cast<TICKS>(rtxc_timer_convert_ms_to_ticks(kNoMotionMs)), 0,
                 noMotionSemaphore_);
}
