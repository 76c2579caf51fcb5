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
  (void)read_length;  // The reader takes its size from the header that the always-on side wrote.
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
  pAopRingBuffer[endpoint] =
      new CIOPRingBuffer("IOPRingBufferReader", this,
                         {.memory = hal::Address(read_address),
                          .size = 0,
                          .reader = true,
                          .interrupt = kLinkInterrupt,
                          .semaphore = endpointSemaphore_[endpoint],
                          .doorbell = {hal::Address(kInterruptAcknowledge), kAcknowledgeValue},
                          .initialize = false,
                          .time_source = IspTimeCodeGet});
  pAopRingBuffer[endpoint]->DiscardAllMessage();
  if (endpoint == CISP_CMD_AOPISP_ENDPOINT_TYPE_MOTIONDATA) receivedReport = 0;

  if (write_address != 0 && write_length != 0) {
    CLogger::Log("CmdAOPRingBufferSet(): create writeRingBufferLen with CmdAOPRingBufferSet = %d\n",
                 initedWriteRinbBuffer);
    const uint64_t doorbell = notifier_register | kDoorbellBits;
    pAopRingBufferWriterLoop[endpoint] =
        new CIOPRingBuffer("IOPRingBufferWriter", this,
                           {.memory = hal::Address(write_address),
                            .size = write_length,
                            .reader = false,
                            .interrupt = kLinkInterrupt,
                            .semaphore = 0,
                            .doorbell = {hal::Address(doorbell), notifier_value},
                            .initialize = initedWriteRinbBuffer != 0});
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
