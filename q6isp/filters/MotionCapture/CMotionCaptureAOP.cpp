// The motion-capture filter's life and its task's entry points: construction takes the kernel
// objects from the framework's pools and spawns the task; the task hands commands to their
// handlers, each fired semaphore to its endpoint's read pass, and input records to the output.
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"

#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/MotionCapture/motion_capture_log.h"
#include "q6isp/filters/MotionCapture/motion_capture_records.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"
#include "vrn/os/pools.h"
#include "vrn/rtxc/rtxc_port.h"
#include "zizov/wire/camera_link.h"

using namespace motion_capture;

namespace {

// Gives 0 when there is no pool; the destructor takes 0 as nothing to give back.
os::Semaphore NewSemaphore() {
  return CSemaphorePool::instance != nullptr ? CSemaphorePool::instance->ObjectAcquire() : 0;
}

RESOURCE NewResource() {
  const RESOURCE resource =
      CResourcePool::instance != nullptr ? CResourcePool::instance->ObjectAcquire() : 0;
  // Priority inheritance lifts a low-priority holder to the level of the task waiting for it.
  // Without it, tasks of middle priority could keep the holder from running and so stall the
  // waiter.
  if (resource != 0) KS_defres(resource, PRIORITY_INHERITANCE);
  return resource;
}

}  // namespace

// Acquires every kernel object before the task is spawned, because the task waits on some of them
// and its handlers use the others.
CMotionCaptureAOP::CMotionCaptureAOP(const char* name, CObject* parent, int priority,
                                     size_t consumers, bool initedWriteRinbBuffer)
    : CMotionCaptureBase(name, parent, priority, consumers),
      consumerCount(static_cast<uint32_t>(consumers)),
      initedWriteRinbBuffer(initedWriteRinbBuffer) {
  // One zeroed counter per consumer. `Info` allows for this being null.
  failedSendReport = static_cast<uint32_t*>(_vrnCalloc(consumers, sizeof(uint32_t)));
  noMotionTimer_ = CTimerPool::instance != nullptr ? CTimerPool::instance->Acquire() : nullptr;
  noMotionSemaphore_ = NewSemaphore();
  for (os::Semaphore& semaphore : endpointSemaphore_) semaphore = NewSemaphore();
  for (os::Semaphore* semaphore :
       {&halvexReply_, &i2cReadReply_, &i2cWriteReply_, &rateSetReply_, &rateGetReply_}) {
    *semaphore = NewSemaphore();
  }
  for (RESOURCE* lock :
       {&halvexMsgLock_, &halvexWriterLock_, &halvexCmdLock_, &i2cReadLock_, &i2cWriteLock_,
        &controlWriterLock_, &rateSetLock_, &rateGetLock_, &motionWriterLock_}) {
    *lock = NewResource();
  }
  // The handles are copied by value, so they must have been acquired by now. Only these wake the
  // task through this list; the reply semaphores are not in it. A further endpoint would need its
  // semaphore added here as well as in the loop above.
  const os::Semaphore waited[] = {endpointSemaphore_[0], endpointSemaphore_[1],
                                  endpointSemaphore_[2], noMotionSemaphore_};
  Spawn(kStackSize, waited);
  (void)Setup();
  // Published last, so that code going through `instance` does not find the object before its
  // set-up has run.
  instance = this;
}

// Takes things down in the order of their use: the task ends first, since its handlers read the
// rings and take the locks, and only then do the timer, rings, semaphores and locks go.
CMotionCaptureAOP::~CMotionCaptureAOP() {
  (void)TearDown();
  EndTask();
  if (noMotionTimer_ != nullptr) {
    // Stopped before it is returned; a timer still running in the pool could fire for its next
    // owner.
    KS_stop_timer(noMotionTimer_);
    CTimerPool::instance->Return(noMotionTimer_);
  }
  DeleteRings();
  for (os::Semaphore semaphore :
       {halvexReply_, i2cReadReply_, i2cWriteReply_, rateSetReply_, rateGetReply_}) {
    // A non-zero handle can only have come from the pool, so the pool pointer is not tested again.
    if (semaphore != 0) CSemaphorePool::instance->ObjectReturn(semaphore);
  }
  for (RESOURCE lock :
       {halvexMsgLock_, halvexWriterLock_, halvexCmdLock_, i2cReadLock_, i2cWriteLock_,
        controlWriterLock_, rateSetLock_, rateGetLock_, motionWriterLock_}) {
    if (lock != 0) CResourcePool::instance->ObjectReturn(lock);
  }
  _vrnFree(failedSendReport);
  // Cleared only if it still points here; an object constructed later keeps its place.
  if (instance == this) instance = nullptr;
}

// The return value only says whether the command was known. Whether it worked is in the record's
// `result`, so a failed property write still returns 0 here.
int CMotionCaptureAOP::CmdProcessor(int kind, size_t, size_t, void* arguments) {
  switch (kind) {
    case kStartCapture:
      CmdStartCapture();
      return 0;
    case kStopCapture:
      CmdStopCapture();
      return 0;
    case kPropertyWrite: {
      // A reference into the caller's own arguments, not a copy: this is how the result gets back
      // to the caller.
      auto& record = vrn::RecordAt<Property>(arguments);
      record.result = CmdPropertyWrite(record.id, record.value);
      return 0;
    }
    case kPropertyRead: {
      auto& record = vrn::RecordAt<Property>(arguments);
      record.result = CmdPropertyRead(record.id, &record.value);
      return 0;
    }
    case kAccelerateSet: {
      const auto& record = vrn::RecordAt<Accelerate>(arguments);
      CmdAccelerateSet(record.time, record.x, record.y, record.z);
      return 0;
    }
    case kRingBufferSet: {
      auto& record = vrn::RecordAt<RingSet>(arguments);
      record.result = CmdAOPRingBufferSet(
          record.readAddress, record.readLength, record.writeAddress, record.writeLength,
          record.notifierRegister, record.notifierValue, record.endpoint);
      return 0;
    }
    case kRingBufferReset:
      CmdAOPRingBufferReset();
      return 0;
    case kRateSet: {
      auto& record = vrn::RecordAt<Rate>(arguments);
      // Set and get share `RateExchange`, told apart by the command kind. The rate is passed by
      // address, so the log line prints what it holds after the exchange.
      record.result = RateExchange(kRateSet, &record.rate, true);
      CLogger::Log("Send MotionData Rate to VUZ. ReturnCode: %d, Send Value: %u\n", record.result,
                   record.rate);
      return 0;
    }
    case kRateGet: {
      auto& record = vrn::RecordAt<Rate>(arguments);
      record.result = RateExchange(kRateGet, &record.rate, true);
      CLogger::Log("Get MotionData Rate from VUZ. ReturnCode: %d, Get Value: %u\n", record.result,
                   record.rate);
      return 0;
    }
    case kPostPause:
      postPaused = static_cast<uint8_t>(vrn::RecordAt<Pause>(arguments).paused);
      return 0;
    default:
      CLogger::Log("Got an unknown Command\n");
      // An unknown command may come without arguments, so the record is marked as failed only if
      // there is one.
      if (arguments != nullptr) vrn::RecordAt<Plain>(arguments).result = -1;
      return -1;
  }
}

// Finds which semaphore fired and runs the matching pass: an endpoint's read pass, the no-motion
// step, or the base class for the rest.
int CMotionCaptureAOP::SignalProcessor(os::Semaphore semaphore) {
  for (uint32_t e = 0; e < kEndpoints; ++e) {
    // An endpoint whose ring is not set is passed over; its semaphore then matches nothing below
    // either and ends up in the base class.
    if (semaphore != endpointSemaphore_[e] || pAopRingBuffer[e] == nullptr) continue;
    if (e == CISP_CMD_AOPISP_ENDPOINT_TYPE_MOTIONDATA) {
      ProcessMotionData(pAopRingBuffer[e], pAopRingBufferWriterLoop[e]);
    } else if (e == CISP_CMD_AOPISP_ENDPOINT_TYPE_CONTROL) {
      ProcessControlData(pAopRingBuffer[e], pAopRingBufferWriterLoop[e]);
    } else {
      ProcessHalvexData(pAopRingBuffer[e], pAopRingBufferWriterLoop[e]);
    }
    return 0;
  }
  if (semaphore == noMotionSemaphore_) {
    ++packetErrStat;
    VRN_LOG_AT(DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
               "MC: No Motion for 3 seconds : (%d %d)\n", receivedFrames, startReceiving);
    // Started again at once, so the warning and the count repeat for as long as no motion arrives.
    RestartNoMotionTimer();
    // Reads the ring although its semaphore did not fire, which picks up records whose signal was
    // missed.
    if (CIOPRingBuffer* reader = pAopRingBuffer[CISP_CMD_AOPISP_ENDPOINT_TYPE_MOTIONDATA]) {
      ProcessMotionData(reader, pAopRingBufferWriterLoop[CISP_CMD_AOPISP_ENDPOINT_TYPE_MOTIONDATA]);
    }
    return 0;
  }
  return CMotionCaptureBase::SignalProcessor(semaphore);
}

// Sends a record one of two ways by its pack type: decoded ones go straight to the output, others
// are written in raw form to the motion endpoint's writer ring. With no such ring they are
// dropped.
void CMotionCaptureAOP::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                        std::span<std::byte>) {
  if (input != 0) return;
  for (CBuffer* buffer : buffers) {
    if (buffer == nullptr) continue;
    const auto data = buffer->DataGet();
    if (data.size() >= sizeof(sMotionDataMeta)) {
      sMotionDataMeta record;
      // Works on a local copy, so the buffer's bytes need no particular alignment and the buffer
      // can be released whatever becomes of the record.
      std::memcpy(&record, data.data(), sizeof record);
      if (record.packType == kMotionPackDecoded) {
        // Time codes must strictly rise. With 1000 as the last one, a record at 1000 or 900 is
        // dropped and one at 1001 goes out. Records bound for the ring neither pass this test nor
        // move the mark.
        if (record.ispTimeCode > lastTsOfInputMotion) {
          lastTsOfInputMotion = record.ispTimeCode;
          procOutput(record, 0);
        }
      } else if (CIOPRingBuffer* writer =
                     pAopRingBufferWriterLoop[CISP_CMD_AOPISP_ENDPOINT_TYPE_MOTIONDATA]) {
        // Held for the one write and freed at the end of the scope, so that writers taking this
        // lock cannot interleave their messages in the ring.
        ResourceGuard guard(motionWriterLock_);
        (void)writer->WriteMessage(std::as_bytes(record.raw()), spu::camera_link::key::kMotion);
      }
    }
    // Reached for short and dropped records too, so each non-null buffer of input 0 is released
    // once.
    buffer->Release();
  }
}

// Adds up what each print returns, the base class and the rings included, and returns the total.
int CMotionCaptureAOP::Info() const {
  int printed = CObject::Info();
  printed += InfoPrint("maxInterval is %f\n", static_cast<double>(maxInterval));
  printed += InfoPrint("minInterval is %f\n", static_cast<double>(minInterval));
  printed += InfoPrint("frameSkipped is %u\n", frameSkipped);
  printed += InfoPrint("detectContinousFrame is %u\n", detectContinousFrame);
  printed += InfoPrint("receivedFrames is %u\n", receivedFrames);
  // The line below has three fixed columns. With two consumers the third shows 0 instead of
  // reading past the array; a fourth consumer's count would not be shown.
  const auto failed = [&](uint32_t n) {
    return failedSendReport != nullptr && n < consumerCount ? static_cast<int>(failedSendReport[n])
                                                            : 0;
  };
  printed += InfoPrint("failedSendReport is %d %d %d\n", failed(0), failed(1), failed(2));
  printed += InfoPrint("startReceiving is %d\n", startReceiving);
  printed += InfoPrint("packetErrStat is %u\n", packetErrStat);
  printed += InfoPrint("receivedReport is %u\n", receivedReport);
  printed += InfoPrint("lastTime is %llu current time is %llu\n",
                       static_cast<unsigned long long>(lastTime),
                       static_cast<unsigned long long>(IspTimeCodeGet()));
  printed += InfoPrint("logFlag is %u\n", logFlag);
  printed += InfoPrint("mcOutPackType is %u\n", mcOutPackType);
  printed += InfoPrint("loopBackTest is %u\n", loopBackTest);
  printed += InfoPrint("lastTsOfInputMotion is %llu\n",
                       static_cast<unsigned long long>(lastTsOfInputMotion));
  printed += InfoPrint("initedWriteRinbBuffer is %u\n", initedWriteRinbBuffer);
  printed += InfoPrint("noInstanceDuringChecking is %u\n", noInstanceDuringChecking);
  printed += InfoPrint("noMotionData is %u\n", noMotionData);
  printed += InfoPrint("noMcStarted is %u\n", noMcStarted);
  // The read and write rings of an endpoint are set independently, so each is tested on its own.
  for (uint32_t e = 0; e < kEndpoints; ++e) {
    if (pAopRingBuffer[e] != nullptr) printed += pAopRingBuffer[e]->Info();
    if (pAopRingBufferWriterLoop[e] != nullptr) printed += pAopRingBufferWriterLoop[e]->Info();
  }
  return printed;
}
