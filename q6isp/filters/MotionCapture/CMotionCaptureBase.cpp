// The motion-capture filter's public operations: each posts its command to the filter's task and
// waits without limit for it; the result comes back in the record. The base class's link
// operations answer 0 and do nothing.
#include "q6isp/filters/LensController/CMotionCaptureBase.h"

#include "q6isp/filters/MotionCapture/motion_capture_records.h"

namespace {

/// One input, the consumers, one output pool.
constexpr size_t kInputs = 1, kPools = 1;

}  // namespace

using namespace motion_capture;

CMotionCaptureBase::CMotionCaptureBase(const char* name, CObject* parent, int priority,
                                       size_t consumers)
    : CFilter(name, parent, priority, kInputs, consumers, kPools) {
  pInstance = this;
}

CMotionCaptureBase::~CMotionCaptureBase() {
  if (pInstance == this) pInstance = nullptr;
}

namespace {

template <typename Record>
int Post(CMotionCaptureBase& filter, int command, Record& record) {
  record.result = 0;
  if (filter.Call(command, record) != 0) return -1;
  return record.result;
}

}  // namespace

int CMotionCaptureBase::StartCapture() {
  Plain record{};
  return Post(*this, kStartCapture, record);
}

int CMotionCaptureBase::StopCapture() {
  Plain record{};
  return Post(*this, kStopCapture, record);
}

int CMotionCaptureBase::PropertyWrite(uint32_t id, uint32_t value) {
  if (id >= kFirstCallerProperty && id <= kLastCallerProperty) {
    return PropertyOnCallerTask(id, value);
  }
  Property record{.result = 0, .id = id, .value = value};
  return Post(*this, kPropertyWrite, record);
}

int CMotionCaptureBase::PropertyRead(uint32_t id, uint32_t* value) {
  Property record{.result = 0, .id = id, .value = 0};
  const int result = Post(*this, kPropertyRead, record);
  if (value != nullptr) *value = record.value;
  return result;
}

int CMotionCaptureBase::AccelerateSet(uint64_t value, int32_t x, int32_t y, int32_t z) {
  Accelerate record{.result = 0, .x = x, .y = y, .z = z, .time = value};
  return Post(*this, kAccelerateSet, record);
}

int CMotionCaptureBase::AOPRingBufferSet(uint64_t read_address, uint32_t read_length,
                                         uint64_t write_address, uint32_t write_length,
                                         uint64_t notifier_register, uint32_t notifier_value,
                                         uint32_t endpoint) {
  RingSet record{.result = 0,
                 .readLength = read_length,
                 .readAddress = read_address,
                 .writeAddress = write_address,
                 .writeLength = write_length,
                 .notifierValue = notifier_value,
                 .notifierRegister = notifier_register,
                 .endpoint = endpoint};
  return Post(*this, kRingBufferSet, record);
}

int CMotionCaptureBase::AOPRingBufferReset() {
  Plain record{};
  return Post(*this, kRingBufferReset, record);
}

int CMotionCaptureBase::motionDataRateSet(uint32_t* rate) {
  Rate record{.result = 0, .rate = rate != nullptr ? *rate : 0};
  return Post(*this, kRateSet, record);
}

int CMotionCaptureBase::motionDataRateGet(uint32_t* rate) {
  Rate record{.result = 0, .rate = 0};
  const int result = Post(*this, kRateGet, record);
  if (rate != nullptr) *rate = record.rate;
  return result;
}

int CMotionCaptureBase::MotionDataPostPause() {
  Pause record{.result = 0, .paused = 1};
  return Post(*this, kPostPause, record);
}

int CMotionCaptureBase::MotionDataPostUnpause() {
  Pause record{.result = 0, .paused = 0};
  return Post(*this, kPostPause, record);
}

int CMotionCaptureBase::SendI2CReadMsgToAOP(uint32_t, uint8_t, uint8_t, uint16_t, uint8_t,
                                            uint8_t*) {
  return 0;
}
int CMotionCaptureBase::SendI2CWriteMsgToAOP(uint32_t, uint8_t, uint8_t, uint16_t, uint8_t,
                                             const uint8_t*) {
  return 0;
}
int CMotionCaptureBase::SubscribeBrevantReport() { return 0; }
int CMotionCaptureBase::UnsubscribeBrevantReport() { return 0; }
int CMotionCaptureBase::SubscribeBrevantDetectionMode() { return 0; }
int CMotionCaptureBase::UnsubscribeBrevantDetectionMode() { return 0; }
int CMotionCaptureBase::SetMotionDataRate(uint32_t*) { return 0; }
int CMotionCaptureBase::GetMotionDataRate(uint32_t*) { return 0; }
