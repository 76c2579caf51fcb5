// The defect-pixel filter's command operations and its task's entry points: each operation packs
// its arguments into the command's record and waits for the handler; the task hands commands to
// their handlers and each statistics buffer of input 0 to the derived filter.
#include "q6isp/filters/DPC/CDPCVelmo.h"

#include <algorithm>
#include <cstring>

#include "q6isp/filters/DPC/dpc_records.h"
#include "vrn/buffer/CBuffer.h"

namespace {

using namespace dpc;

/// 1 input, 1 output, 1 buffer pool.
constexpr size_t kInputs = 1, kOutputs = 1, kPools = 1;

bool HasHandler(int code) {
  return code >= 1 && code <= kLastCode && (kValidCodes >> (code - 1) & 1) != 0;
}

}  // namespace

CDPCVelmo::CDPCVelmo(const char* name, CObject* parent, int priority, size_t channel)
    : CFilter(name, parent, priority, kInputs, kOutputs, kPools), channel(channel) {}

CDPCVelmo::~CDPCVelmo() = default;

// Operations.

int CDPCVelmo::StaticDefectsTableSet(const uint32_t* table, uint32_t count) {
  StaticDefectsTable record{.one = 1, .table = table, .count = count};
  return Call(kStaticDefectsTableSet, record);
}

int CDPCVelmo::CtrlValueOverride(int32_t value, bool enable) {
  ValueOverride<int32_t> record{.one = 1, .value = value, .enable = enable};
  return Call(kCtrlValueOverride, record);
}

int CDPCVelmo::MaxDynCountOverride(uint32_t value, bool enable) {
  ValueOverride<uint32_t> record{.one = 1, .value = value, .enable = enable};
  return Call(kMaxDynCountOverride, record);
}

template <typename Value>
int CDPCVelmo::PostPlaneOverride(int code, const Value (&values)[4], uint8_t planeMask) {
  if constexpr (sizeof(Value) == 2) {
    ThresholdOverride record{.one = 1, .value = {}, .planeMask = planeMask};
    std::copy_n(values, 4, record.value);
    return Call(code, record);
  } else {
    LimitOverride record{.one = 1, .value = {}, .planeMask = planeMask};
    std::copy_n(values, 4, record.value);
    return Call(code, record);
  }
}

int CDPCVelmo::DynThreshold0Override(uint16_t value0, uint16_t value1, uint16_t value2,
                                     uint16_t value3, uint8_t planeMask) {
  return PostPlaneOverride(kDynThreshold0Override, {value0, value1, value2, value3}, planeMask);
}

int CDPCVelmo::DynThreshold1Override(uint16_t value0, uint16_t value1, uint16_t value2,
                                     uint16_t value3, uint8_t planeMask) {
  return PostPlaneOverride(kDynThreshold1Override, {value0, value1, value2, value3}, planeMask);
}

int CDPCVelmo::DespThreshold0Override(uint16_t value0, uint16_t value1, uint16_t value2,
                                      uint16_t value3, uint8_t planeMask) {
  return PostPlaneOverride(kDespThreshold0Override, {value0, value1, value2, value3}, planeMask);
}

int CDPCVelmo::DespThreshold1Override(uint16_t value0, uint16_t value1, uint16_t value2,
                                      uint16_t value3, uint8_t planeMask) {
  return PostPlaneOverride(kDespThreshold1Override, {value0, value1, value2, value3}, planeMask);
}

int CDPCVelmo::MaxCornerOverride(uint8_t value0, uint8_t value1, uint8_t value2, uint8_t value3,
                                 uint8_t planeMask) {
  return PostPlaneOverride(kMaxCornerOverride, {value0, value1, value2, value3}, planeMask);
}

int CDPCVelmo::MaxEdgeOverride(uint8_t value0, uint8_t value1, uint8_t value2, uint8_t value3,
                               uint8_t planeMask) {
  return PostPlaneOverride(kMaxEdgeOverride, {value0, value1, value2, value3}, planeMask);
}

int CDPCVelmo::MaxCenterOverride(uint8_t value0, uint8_t value1, uint8_t value2, uint8_t value3,
                                 uint8_t planeMask) {
  return PostPlaneOverride(kMaxCenterOverride, {value0, value1, value2, value3}, planeMask);
}

int CDPCVelmo::CorrectionModeSet(uint8_t mode) {
  CorrectionMode record{};
  record.one = 1;
  record.mode = mode;
  return Call(kCorrectionModeSet, record);
}

int CDPCVelmo::LowLightLuxSet(uint16_t lux, bool flag) {
  LowLightLux record{};
  record.one = 1;
  record.lux = lux;
  record.flag = flag;
  return Call(kLowLightLuxSet, record);
}

int CDPCVelmo::PropertyWrite(uint32_t id, uint32_t value) {
  Property record{};
  record.one = 1;
  record.id = id;
  record.value = value;
  return Call(kPropertyWrite, record);
}

int CDPCVelmo::PropertyRead(uint32_t id, uint32_t* value) {
  Property record{};
  record.one = 1;
  record.id = id;
  record.value = *value;
  const int result = Call(kPropertyRead, record);
  *value = record.value;
  return result;
}

// The task.

void CDPCVelmo::Started() {
  frameNumber = -1;
  CFilter::Started();
}

int CDPCVelmo::CmdProcessor(int code, size_t length, size_t replyLength, void* arguments) {
  if (!HasHandler(code)) return -1;
  (this->*kHandlers[code])(std::max(length, replyLength), arguments);
  return 0;
}

void CDPCVelmo::BufferProcessor(size_t input, std::span<CBuffer*> buffers, std::span<std::byte>) {
  CBuffer* stats = buffers.empty() ? nullptr : buffers[0];
  if (input == 0 && stats != nullptr) {
    if (stats->IsInvalidatePending()) stats->Invalidate();
    // A buffer too short for the record carries no frame.
    const auto data = stats->DataGet();
    if (data.size() >= kStatsRecordOffset + sizeof(sDPCStatsRecord)) {
      int32_t number;
      std::memcpy(&number,
                  data.data() + kStatsRecordOffset + offsetof(sDPCStatsRecord, frameNumber),
                  sizeof(number));
      frameNumber = number;
      DpcBufferProcessor(stats);
    }
  }
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
}
