// The requests to the always-on processor, on the caller's task: each takes its request lock,
// stamps its sequence, withdraws any stale signal of its reply semaphore, writes the request under
// the ring's writer lock and waits for the reply that the filter's task reads. When the filter's
// own task asks (the host's rate commands), it reads endpoint 0 itself every tick while it waits.
#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/MotionCapture/motion_capture_log.h"
#include "q6isp/filters/MotionCapture/motion_capture_records.h"
#include "q6isp/filters/MotionCapture/motion_link_wire.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "vrn/core/CLogger.h"
#include "zizov/wire/camera_link.h"

using namespace motion_capture;
namespace cam = spu::camera_link;
namespace wire = motion_link;

namespace {

// Waits in ticks. The Halvex timeout message prints its count as ms, so changing the tick length
// would make that text wrong.
constexpr int kRateWaitTicks = 1000, kI2cReadWaitTicks = 5, kI2cWriteWaitTicks = 1000,
              kHalvexWaitTicks = 5;
constexpr int kLevelHalvex = 40;
/// An exchange slower than this is logged, µs.
constexpr int64_t kSlowExchangeUs = 2001;
// Turns differences of IspTimeCodeGet into µs, rounding down: 12005 ticks give 2000 and pass
// quietly, while 12006 give 2001 and are logged, since the test is >=.
constexpr uint32_t kTicksPerMicrosecond = 6;

// Must agree with EndpointKey in the reply code, which picks the same keys from the writer's
// pointer instead of its index.
constexpr uint32_t KeyOf(uint32_t endpoint) {
  return endpoint == 1 ? cam::key::kControl : endpoint == 2 ? cam::key::kHalvex : cam::key::kMotion;
}

}  // namespace

// Callers that hold a request lock take the writer lock inside it; keep that order, since the
// reverse could deadlock. A missing ring gives -1, and callers return any non-zero result at once
// without waiting for a reply.
int CMotionCaptureAOP::WriteRequest(eEndpoint endpoint, RESOURCE writerLock,
                                    std::span<const std::byte> message) {
  ResourceGuard guard(writerLock);
  CIOPRingBuffer* writer = pAopRingBufferWriterLoop[endpoint];
  return writer != nullptr ? writer->WriteMessage(message, KeyOf(endpoint)) : -1;
}

// With `pollMotion` the caller is the task that would otherwise read the reply, so a plain wait
// could never be answered. It therefore waits one tick at a time and reads the motion ring between
// waits, for at most `ticks` rounds.
bool CMotionCaptureAOP::WaitReply(os::Semaphore semaphore, int ticks, bool pollMotion) {
  if (!pollMotion) return KS_waitt(semaphore, ticks) == RC_GOOD;
  for (int tick = 0; tick < ticks; ++tick) {
    if (KS_waitt(semaphore, 1) == RC_GOOD) return true;
    if (CIOPRingBuffer* reader = pAopRingBuffer[CISP_CMD_AOPISP_ENDPOINT_TYPE_MOTIONDATA]) {
      ProcessMotionData(reader, pAopRingBufferWriterLoop[CISP_CMD_AOPISP_ENDPOINT_TYPE_MOTIONDATA]);
    }
  }
  // The last round reads the ring after its wait, so a reply found there is picked up only by this
  // final check, which does not block.
  return KS_waitt(semaphore, 0) == RC_GOOD;
}

void CMotionCaptureAOP::DumpRings(eEndpoint endpoint, const char* writerLine,
                                  const char* readerLine) const {
  VRN_WARNING("%s", writerLine);
  if (pAopRingBufferWriterLoop[endpoint] != nullptr)
    (void)pAopRingBufferWriterLoop[endpoint]->Info();
  VRN_WARNING("%s", readerLine);
  if (pAopRingBuffer[endpoint] != nullptr) (void)pAopRingBuffer[endpoint]->Info();
}

// Passes false for polling, so it must be called from a task other than the filter's own, which
// has to be free to read the reply. The same holds for GetMotionDataRate.
int CMotionCaptureAOP::SetMotionDataRate(uint32_t* rate) {
  return RateExchange(kRateSet, rate, false);
}

int CMotionCaptureAOP::GetMotionDataRate(uint32_t* rate) {
  return RateExchange(kRateGet, rate, false);
}

// Serves both directions: any command other than kRateSet is treated as a get. Set and get have
// separate locks and semaphores, so neither consumes the other's signal.
int CMotionCaptureAOP::RateExchange(int command, uint32_t* rate, bool pollWhileWaiting) {
  constexpr eEndpoint kEndpoint = CISP_CMD_AOPISP_ENDPOINT_TYPE_MOTIONDATA;
  if (pAopRingBufferWriterLoop[kEndpoint] == nullptr) {
    VRN_ERROR("%s : pAopRingBufferWriterLoop[CISP_CMD_AOPISP_ENDPOINT_TYPE_MOTIONDATA] is NULL",
              NameGet());
    return -1;
  }
  const bool set = command == kRateSet;
  const RESOURCE requestLock = set ? rateSetLock_ : rateGetLock_;
  const os::Semaphore reply = set ? rateSetReply_ : rateGetReply_;
  {
    ResourceGuard guard(requestLock);
    // Both directions copy the same 12-byte payload, but a get claims only 8 bytes of it, leaving
    // out the rate word, which stays 0.
    auto message = wire::MakeMessage<sizeof(wire::MotionRateRequest)>(
        set ? cam::type::kMotionRateSet : cam::type::kMotionRateGet, wire::kClassRequest,
        motionSequence_++, set ? 12 : 8, wire::kMaxReplySize);
    const wire::MotionRateRequest request{.zero = 0,
                                          .property = wire::kMotionRateProperty,
                                          .rate = set && rate != nullptr ? *rate : 0};
    std::memcpy(message.payload, &request, sizeof request);
    // Clears a signal left by a reply that came after its request had timed out. It must precede
    // the write: afterwards it could swallow the signal of this request's own reply.
    KS_pend(reply);
    const int written = WriteRequest(kEndpoint, motionWriterLock_, vrn::BytesOf(message));
    if (written != 0) return written;
  }
  if (!WaitReply(reply, kRateWaitTicks, pollWhileWaiting)) {
    DumpRings(kEndpoint, "Dump ISP Output Buffer", "Dump ISP Output Buffer");
    VRN_WARNING("Timeout waiting for VUZ response");
    return -1;
  }
  // Reached only after a reply, so on a timeout or a failed write the caller's value is left as it
  // was.
  if (!set && rate != nullptr) {
    ResourceGuard guard(rateGetLock_);
    *rate = rateReply_;
  }
  return 0;
}

// Returns the status from the reply, or an error from before it: -1 for an endpoint that is not
// ready, a missing ring or a timeout, or the ring's own result for a failed write. `data` is
// filled only when the status is 0.
int CMotionCaptureAOP::SendI2CReadMsgToAOP(uint32_t flags, uint8_t bus, uint8_t address,
                                           uint16_t reg, uint8_t count, uint8_t* data) {
  constexpr eEndpoint kEndpoint = CISP_CMD_AOPISP_ENDPOINT_TYPE_CONTROL;
  if (endpointReady == 0) {
    VRN_ERROR("VUZ: Endpoint not setup");
    return -1;
  }
  if (pAopRingBufferWriterLoop[kEndpoint] == nullptr) {
    VRN_ERROR("%s : ENDPOINT_TYPE_CONTROL is NULL", NameGet());
    return -1;
  }
  // Taken before the locks, so the time reported includes waiting for another caller's request.
  const uint64_t started = IspTimeCodeGet();
  // The read request stops before the data array: 4 + 4 + 1 + 1 + 2 + 1 = 13 bytes. The sequence
  // is 0 for now and is stamped under the lock.
  auto message = wire::MakeMessage<wire::sAopIspI2CMsg::kReadLength>(
      cam::type::kI2cRead, wire::kClassRequest, 0, wire::sAopIspI2CMsg::kReadLength,
      wire::kMaxReplySize);
  {
    // Held only until the request is written. ProcessControlData takes the same lock before it
    // signals, so holding it through the wait would block the reply until the timeout.
    ResourceGuard guard(i2cReadLock_);
    const uint16_t sequence = controlSequence_++;
    // Set before the write, because the reply may be read as soon as the request is in the ring
    // and is dropped if its sequence is not the pending one.
    i2cReadPending_ = sequence;
    message.report.argument = sequence;
    wire::sAopIspI2CMsg request{};
    // Only bits 0-1 and 8-9 get through: 0x107 becomes 0x103.
    request.flags = flags & wire::sAopIspI2CMsg::kPassedFlags;
    request.bus = bus;
    request.address = address;
    request.reg = reg;
    request.count = count;
    std::memcpy(message.payload, &request, wire::sAopIspI2CMsg::kReadLength);
    // After a timeout the old sequence stays pending until the next request, so a late reply can
    // still match it and signal; that signal is withdrawn here.
    KS_pend(i2cReadReply_);
    const int written = WriteRequest(kEndpoint, controlWriterLock_, vrn::BytesOf(message));
    if (written != 0) return written;
  }
  const bool answered = WaitReply(i2cReadReply_, kI2cReadWaitTicks);
  const int64_t elapsedUs =
      static_cast<int64_t>((IspTimeCodeGet() - started) / kTicksPerMicrosecond);
  if (!answered) {
    DumpRings(kEndpoint, "[VUZ] Dump ISP Output Buffer", "[VUZ] Dump ISP Input Buffer");
    CLogger::Log("TimeStamps: %llu %llu \n",
                 static_cast<unsigned long long>(message.message.timestamp),
                 static_cast<unsigned long long>(message.report.timestamp));
    VRN_ERROR("%s : Timeout waiting for VUZ response", NameGet());
    CLogger::Log("I2CRead used: %f ms\n", static_cast<double>(elapsedUs) / 1000.0);
    return -1;
  }
  if (elapsedUs >= kSlowExchangeUs)
    VRN_ERROR("%s I2CRead used %lld us!\n", NameGet(), static_cast<long long>(elapsedUs));
  ResourceGuard guard(i2cReadLock_);
  // A short answer is not an error: if 16 bytes are asked for and 6 arrive, the first 6 are
  // written, the rest of `data` is untouched and the result is still 0.
  if (controlStatus_ == 0 && data != nullptr) {
    std::memcpy(data, controlData_, std::min<size_t>(count, controlLength_));
  }
  return controlStatus_;
}

int CMotionCaptureAOP::SendI2CWriteMsgToAOP(uint32_t flags, uint8_t bus, uint8_t address,
                                            uint16_t reg, uint8_t count, const uint8_t* data) {
  constexpr eEndpoint kEndpoint = CISP_CMD_AOPISP_ENDPOINT_TYPE_CONTROL;
  if (pAopRingBufferWriterLoop[kEndpoint] == nullptr) {
    VRN_ERROR("%s : pAopRingBufferWriterLoop[CISP_CMD_AOPISP_ENDPOINT_TYPE_CONTROL] is NULL",
              NameGet());
    return -1;
  }
  // `count` can reach 255 but the request holds 128 data bytes, so this check must come before the
  // copy below.
  if (count > wire::sAopIspI2CMsg::kMaxData) {
    VRN_ERROR("%s : I2C write of %u bytes, at most %zu", NameGet(), count,
              wire::sAopIspI2CMsg::kMaxData);
    return -1;
  }
  const uint64_t started = IspTimeCodeGet();
  {
    ResourceGuard guard(i2cWriteLock_);
    const uint16_t sequence = controlSequence_++;
    i2cWritePending_ = sequence;
    // A write goes out at full size, 13 + 128 = 141 bytes, whatever `count` is; the bytes past
    // `count` are zero, and with null `data` all of them are.
    auto message = wire::MakeMessage<sizeof(wire::sAopIspI2CMsg)>(
        cam::type::kI2cWrite, wire::kClassRequest, sequence, wire::sAopIspI2CMsg::kWriteLength,
        wire::kMaxReplySize);
    wire::sAopIspI2CMsg request{};
    request.flags = flags & wire::sAopIspI2CMsg::kPassedFlags;
    request.bus = bus;
    request.address = address;
    request.reg = reg;
    request.count = count;
    if (data != nullptr) std::copy_n(data, count, request.data);
    std::memcpy(message.payload, &request, sizeof request);
    KS_pend(i2cWriteReply_);
    const int written = WriteRequest(kEndpoint, controlWriterLock_, vrn::BytesOf(message));
    if (written != 0) return written;
  }
  if (!WaitReply(i2cWriteReply_, kI2cWriteWaitTicks)) {
    DumpRings(kEndpoint, "Dump ISP Output Buffer", "Dump ISP Output Buffer");
    VRN_WARNING("Timeout waiting for VUZ response");
    return -1;
  }
  const int64_t elapsedUs =
      static_cast<int64_t>((IspTimeCodeGet() - started) / kTicksPerMicrosecond);
  if (elapsedUs >= kSlowExchangeUs)
    VRN_ERROR("%s I2CWrite used %lld us!\n", NameGet(), static_cast<long long>(elapsedUs));
  // Pairs with the lock ProcessControlData holds while it stores the write status.
  ResourceGuard guard(i2cWriteLock_);
  return i2cWriteStatus_;
}

// Sends a command with four zero bytes of payload and waits for HandleHalvexReply to match its
// sequence. The command number itself selects the message type.
int CMotionCaptureAOP::SendHalvexCmdToAOP(uint32_t command) {
  constexpr eEndpoint kEndpoint = ENDPOINT_HALVEX;
  if (endpointReady == 0) return -1;
  if (pAopRingBufferWriterLoop[kEndpoint] == nullptr) {
    if (DbgLevelGet() >= kLevelHalvex) {
      CLogger::Log("VUZ HALVEX pAopRingBufferWriterLoop[ENDPOINT_HALVEX] NULL");
    }
    return -1;
  }
  // The type is the base plus the command, so a number past the last command would turn into some
  // unrelated message type.
  if (command > kUnsubscribeBrevantDetectionMode) return -1;
  uint16_t sequence;
  {
    ResourceGuard guard(halvexCmdLock_);
    sequence = halvexCmdSequence_++;
    halvexPending_ = sequence;
  }
  auto message = wire::MakeMessage<4>(static_cast<uint16_t>(cam::type::kHalvexCommand + command),
                                      wire::kClassRequest, sequence, 4, wire::kMaxReplySize);
  KS_pend(halvexReply_);
  const int written = WriteRequest(kEndpoint, halvexWriterLock_, vrn::BytesOf(message));
  if (written != 0) return written;
  const KSRC waited = KS_waitt(halvexReply_, kHalvexWaitTicks);
  if (waited == RC_TIMEOUT) {
    VRN_WARNING("VUZ Response time out after %d ms", kHalvexWaitTicks);
    return -1;
  }
  if (waited != RC_GOOD) return 0;
  // This is the reply's raw status. A subscription already held comes back as 0xE00002BC, negative
  // as an int, so a caller testing for 0 must allow for it.
  return halvexStatus_;
}

// One-way: the message has the data class and a maximum reply of 0, so nothing is waited for and
// the result is that of the ring write. `halvex` must point to a message.
int CMotionCaptureAOP::SendHalvexMsgToAOP(const sCMotionCaptureAOPHalvexMsg* halvex) {
  constexpr eEndpoint kEndpoint = ENDPOINT_HALVEX;
  if (endpointReady == 0) return -1;
  if (pAopRingBufferWriterLoop[kEndpoint] == nullptr) {
    VRN_ERROR("VUZ Halvex EndPoint Null. Query validEndpoint(.) before sending message");
    return 0;
  }
  // Held through the write so that messages enter the ring in the order of their sequences.
  ResourceGuard guard(halvexMsgLock_);
  auto message = wire::MakeMessage<sizeof(cam::ProjectorSignal)>(
      cam::type::kHalvexMessage, wire::kClassData, halvexMsgSequence_++,
      sizeof(cam::ProjectorSignal), 0);
  const cam::ProjectorSignal payload{.time = SystemCounterMicroSecondGet(),
                                     .two = 2,
                                     .state = halvex->first,
                                     .phase = halvex->second,
                                     .value = halvex->third};
  std::memcpy(message.payload, &payload, sizeof payload);
  return WriteRequest(kEndpoint, halvexWriterLock_, vrn::BytesOf(message));
}

// `first` and `second` keep only their low 8 bits, so 0x101 is sent as 1; `third` keeps all 32.
int CMotionCaptureAOP::SendHalvexSignalToBrevant(uint32_t first, uint32_t second, uint32_t third) {
  const sCMotionCaptureAOPHalvexMsg message{
      .first = static_cast<uint8_t>(first), .second = static_cast<uint8_t>(second), .third = third};
  return SendHalvexMsgToAOP(&message);
}
