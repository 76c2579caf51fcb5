// The depth-histogram filter: an empty output buffer for every frame while enabled, and the
// projector's compliance record on request.
#include "q6isp/filters/Algorithm/CDepthHistProc.h"

#include <algorithm>
#include <cstring>

#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/bases/CTOFSensor.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Algorithm/CDepthHistProc";
constexpr size_t kMetaDataBuffer = 2;
// Put in the count field when no TOF-capable sensor is attached. The value fields stay zero then,
// so this count does not mean four valid readings.
constexpr uint8_t kNotTofCount = 4;

// The sensor's output lists and the power supply's output parameters that the record takes.
enum : uint32_t { kTofValue = 0, kTofSecondValue = 1, kTofList = 2 };
enum : uint32_t { kSupplyParam0 = 0, kSupplyParam1 = 1, kSupplyParam2 = 2 };

// Views the payload in place, so a write through the reference is an answer to the poster. The
// command code alone determines which T is right.
template <typename T>
T& As(std::byte* payload) {
  return *reinterpret_cast<T*>(payload);
}

}  // namespace

// Indexed by command code, so the order is fixed. Codes 3 and 4 share one handler. Entry 5 is
// null, so its bit in kAcceptedCodes has to stay clear or CmdProcessor would call or queue a null
// handler.
const std::array<CAFilterBase::Handler, kDepthCmdCount> CDepthHistProc::kHandlers = {
    &Thunk<CDepthHistProc, &CDepthHistProc::CmdReset>,
    &Thunk<CDepthHistProc, &CDepthHistProc::CmdUpdateSuspend>,
    &Thunk<CDepthHistProc, &CDepthHistProc::CmdUpdateResume>,
    &Thunk<CDepthHistProc, &CDepthHistProc::CmdProperty>,
    &Thunk<CDepthHistProc, &CDepthHistProc::CmdProperty>,
    nullptr,
    &Thunk<CDepthHistProc, &CDepthHistProc::CmdEnableSet>,
    &Thunk<CDepthHistProc, &CDepthHistProc::CmdEnableGet>,
    &Thunk<CDepthHistProc, &CDepthHistProc::CmdPrioritySet>,
    &Thunk<CDepthHistProc, &CDepthHistProc::CmdComplianceGet>,
    &Thunk<CDepthHistProc, &CDepthHistProc::CmdSetupDevice>,
};

CDepthHistProc::CDepthHistProc(const char* name, CObject* parent, int priority)
    : CAFilterBase(name, parent, priority, 1, 1, 1) {
  enabled = 0;
  // Comes last because the new task may run at once and reads the members set before it.
  Spawn(kStackSize);
}

int CDepthHistProc::EnableSet(bool enable, bool bImmediate) {
  sDepthHistCmdEnable payload{.bImmediate = bImmediate, .enable = enable ? uint8_t{1} : uint8_t{0}};
  return Post(kDepthCmdEnableSet, payload);
}

// Only the pointer travels in the payload, and the filter's task fills the caller's record. Post
// waits without limit by default, so the record has to stay alive until this returns.
int CDepthHistProc::TofProjectorComplianceGet(unsigned long channel,
                                              sCIspTofProjectorCompliance* record) {
  sDepthHistCmdCompliance payload{.channel = channel, .bImmediate = 1, .pad = {}, .record = record};
  return Post(kDepthCmdComplianceGet, payload);
}

// The filter keeps both pointers without taking ownership. The devices must outlive their use here
// or be replaced by another call; null is accepted for either and skips its readings.
int CDepthHistProc::SetupDeviceByChannel(unsigned int channel, CImageSensor* newSensor,
                                         CStrobeDriver* newStrobe) {
  sDepthHistCmdDevices payload{
      .channel = channel, .bImmediate = 1, .pad = {}, .sensor = newSensor, .strobe = newStrobe};
  return Post(kDepthCmdSetupDevice, payload);
}

int CDepthHistProc::Info() const {
  const int length = CAFilterBase::Info();
  return length + InfoPrint("  enabled %d\n", enabled);
}

int CDepthHistProc::CmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) {
  // The range test comes first, since shifting by a negative or too large count is undefined and
  // the table has no such entry.
  if (kind < 0 || kind >= kDepthCmdCount || ((kAcceptedCodes >> kind) & 1) == 0) return -1;
  // Codes 9 and 10 carry the channel ahead of their flag, and run when received.
  if (kind == kDepthCmdComplianceGet || kind == kDepthCmdSetupDevice) {
    kHandlers[kind](this, kind, std::max(length, replyCapacity), arguments);
    return 0;
  }
  return RunOrDefer(kind, length, replyCapacity, arguments, kHandlers[kind]);
}

void CDepthHistProc::CmdReset(std::byte*, size_t) {}
void CDepthHistProc::CmdUpdateSuspend(std::byte*, size_t) { suspended = 1; }
void CDepthHistProc::CmdUpdateResume(std::byte*, size_t) { suspended = 0; }
void CDepthHistProc::CmdProperty(std::byte*, size_t) {}
void CDepthHistProc::CmdEnableSet(std::byte* p, size_t) {
  enabled = As<sDepthHistCmdEnable>(p).enable;
}
// The answer goes into the payload, so it reaches the poster only when the command ran at once and
// not from a queued copy.
void CDepthHistProc::CmdEnableGet(std::byte* p, size_t) {
  As<sDepthHistCmdEnable>(p).enable = enabled;
}
void CDepthHistProc::CmdPrioritySet(std::byte* p, size_t) {
  // Handlers run in the filter's own task, so the inquiry yields that task and the filter changes
  // its own priority.
  KS_defpriority(KS_inqtask(), As<sDepthHistCmdPriority>(p).priority);
}
void CDepthHistProc::CmdSetupDevice(std::byte* p, size_t) {
  const auto& c = As<sDepthHistCmdDevices>(p);
  sensor = c.sensor;
  strobe = c.strobe;
}

void CDepthHistProc::ReadSensorValues(sCIspTofProjectorCompliance& record) {
  if (sensor == nullptr || !sensor->TofCapableGet()) {
    record.tofValueCount = kNotTofCount;
    return;
  }
  // The capability test above is what justifies this downcast.
  auto* tof = static_cast<CTOFSensor*>(sensor);
  // Every list is read into scratch first: a sensor's count cannot run past the record's fields.
  float scratch[sCIspTofProjectorCompliance::kMaxTofValues] = {};
  static_cast<void>(tof->MiscOutputParamGet(static_cast<eTofOutputParam>(kTofValue), scratch, 4));
  // Taken before the next query reuses scratch[0]. Clamping precedes the cast because converting
  // an out-of-range float to uint8_t is undefined: a reading of 300 becomes 255, and is then cut
  // to the record's capacity.
  const auto count = static_cast<uint8_t>(std::clamp(scratch[0], 0.0f, 255.0f));
  static_cast<void>(
      tof->MiscOutputParamGet(static_cast<eTofOutputParam>(kTofSecondValue), scratch, 4));
  record.tofValue = scratch[0];
  const uint8_t clamped = std::min<uint8_t>(count, sCIspTofProjectorCompliance::kMaxTofValues);
  // Clears the earlier answers, so an entry the sensor leaves unfilled reads as zero and not as a
  // stale value.
  std::fill(std::begin(scratch), std::end(scratch), 0.0f);
  static_cast<void>(
      tof->MiscOutputParamGet(static_cast<eTofOutputParam>(kTofList), scratch, clamped));
  for (size_t i = 0; i < clamped; ++i) record.tofValues[i] = scratch[i];
  record.tofValueCount = clamped;
}

// Each query starts from a zeroed scratch, so a parameter the supply does not fill is recorded as
// zero and not as the previous answer. Without a supply the fields keep the zeros set by
// CmdComplianceGet.
void CDepthHistProc::ReadSupplyParams(unsigned long, sCIspTofProjectorCompliance& record) {
  CPowerSupply* supply = CPowerSupply::instance;
  if (supply == nullptr) return;
  uint8_t scratch[8] = {};
  static_cast<void>(supply->MiscOutputParamGet(kSupplyParam0, scratch));
  std::memcpy(record.supplyParam0, scratch, sizeof(record.supplyParam0));
  std::memset(scratch, 0, sizeof(scratch));
  static_cast<void>(supply->MiscOutputParamGet(kSupplyParam2, scratch));
  record.supplyParam2 = scratch[0];
  std::memset(scratch, 0, sizeof(scratch));
  static_cast<void>(supply->MiscOutputParamGet(kSupplyParam1, scratch));
  record.supplyParam1 = scratch[0];
}

void CDepthHistProc::CmdComplianceGet(std::byte* p, size_t) {
  const auto& c = As<sDepthHistCmdCompliance>(p);
  if (c.record == nullptr) return;
  sCIspTofProjectorCompliance& record = *c.record;
  // Clears the record first, because every later step can be skipped when its device is absent;
  // zero then marks what was not read.
  std::memset(&record, 0, sizeof(record));
  ReadSensorValues(record);
  CPowerSupply* supply = CPowerSupply::instance;
  // Remembers whether this call switched the power. If the supply already reports it on, the rails
  // are left alone both before and after the readings.
  bool railsTurnedOn = false;
  if (supply != nullptr && !supply->IsPowerOn(c.channel, kPowerRailAll)) {
    static_cast<void>(supply->TurnOnPower(c.channel, kPowerRailSensor));
    static_cast<void>(supply->TurnOnPower(c.channel, kPowerRailProjector));
    railsTurnedOn = true;
  }
  // The temperature, the strobe's compliance data and the supply parameters are read between
  // switching on and switching off, so these steps must stay inside that span.
  if (sensor != nullptr) record.sensorTemperature = sensor->SensorTemperatureReadGet();
  if (strobe != nullptr) static_cast<void>(strobe->TofGetProjectorCompliance(&record));
  ReadSupplyParams(c.channel, record);
  // True only if supply was not null above, so the calls below need no further test.
  if (railsTurnedOn) {
    static_cast<void>(supply->TurnOffPower(c.channel, kPowerRailSensor));
    static_cast<void>(supply->TurnOffPower(c.channel, kPowerRailProjector));
  }
}

void CDepthHistProc::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                     std::span<std::byte> extra) {
  // The incoming buffers are not passed on or read for content; their arrival only paces the
  // output. A disabled filter produces nothing but still hands the buffers to the base class
  // below.
  if (input == 0 && enabled != 0) {
    // Used for the log line alone; a message with fewer than three buffers logs a null pointer.
    CBuffer* meta = buffers.size() > kMetaDataBuffer ? buffers[kMetaDataBuffer] : nullptr;
    CLogger::Print("DHP %s buffers received %p\n", NameGet(),
                   meta != nullptr ? static_cast<const void*>(meta->DataGet(0).data()) : nullptr);
    CBufferPool* pool = BufferPoolGet(0);
    // Does not wait: when the pool is empty this frame simply gets no output, and the task goes
    // on.
    if (CBuffer* out = pool != nullptr ? pool->Get(os::kNoWait) : nullptr) {
      // Declares the whole first plane as payload although nothing is written into it here.
      out->PayloadSet(out->PlaneGet(0).size);
      out->WriteBack();
      CBuffer* const references[1] = {out};
      if (CPipe* pipe = OutputGet(0)) {
        // A full pipe costs this frame's output and is logged; waiting would hold up the filter's
        // task.
        if (pipe->Post(vrnMsg::Buffers(NextMessageSequence(), references), os::kNoWait) != 0) {
          VRN_ERROR("%s: output is full\n", NameGet());
        }
      }
      // Gives up the reference obtained from the pool on every path, whether the post succeeded,
      // the pipe was full or no pipe is connected. Without it the pool would run dry.
      out->Release();
    }
  }
  CAFilterBase::BufferProcessor(input, buffers, extra);
}
