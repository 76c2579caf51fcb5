/*
 * Drives the voice trigger as a state machine between the host, the audio service and the engine.
 * Commands configure, start and reset it; enqueueAudio copies a packet and queues it, and
 * _processMsg later feeds it to the engine and sends any event through mSendTrigger. State,
 * counters and settings live in one property table that the host can read. start must supply the
 * callback and buffer, and systemReady must make the state kReady, before a configure can succeed.
 * The entry points for commands, properties, packets and timers take ControllerLock, and the
 * private steps below them rely on it being held.
 */
#include "zizov/voicetrigger/service/VelmoAOPVoiceTriggerController.h"

#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "zizov/voicetrigger/engine/check_log.h"
#include "zizov/voicetrigger/service/controller_lock.h"

namespace voicetrigger {
namespace {

using namespace wire;
using spu::Bytes;
using spu::Reply;
using spu::Status;
using spu::audio::AudioPacketHeader;

// The VT_ macros look this name up where they are used, so it must keep it.
constexpr const char* kLogSource = "VelmoAOPVoiceTriggerController";
// An array rather than a pointer, so that sizeof in _hello gives the length with the closing null.
constexpr char kVersion[] = "VelmoAOPVoiceTriggerController v11.2 built: " __DATE__ __TIME__;

/// The configuration buffer, shared with the engine.
std::span<std::byte> ConfigBuffer() {
  alignas(16) static std::byte buffer[kConfigBufferSize];
  return buffer;
}

}  // namespace

// The sample size and channel count are used by _process to turn bytes into samples: 2 bytes on 1
// channel make 2 bytes a frame.
VelmoAOPVoiceTriggerController::VelmoAOPVoiceTriggerController() {
  property(kPropertySourceCode) = kPacketSource;
  property(kPropertyState) = state::kNull;
  property(kPropertyBytesPerSample) = 2;
  property(kPropertyChannels) = 1;
  property(kPropertySampleRate) = 16'000;
  mTestHarness.mController = this;
}

// In kInit, as in kNull, configure, start and reset answer kOffline; systemReady ends that.
void VelmoAOPVoiceTriggerController::init() { SetState(state::kInit); }

// Wires up the callback, the buffer, the engine and the queue without changing the state. Nothing
// is stored for the callback if it is null.
Status VelmoAOPVoiceTriggerController::start(SendTrigger inSendTriggerFunc, void* context) {
  VT_REQUIRE_POINTER(inSendTriggerFunc, spu::kBadArgument);
  const std::span buffer = ConfigBuffer();
  std::byte* const configBuffer = buffer.data();
  // Stays 0 until start has run, which makes _configure refuse a blob sent earlier.
  property(kPropertyConfigBufferSize) = buffer.size();
  VT_REQUIRE_POINTER(configBuffer, spu::kNoResources);
  VT_REQUIRE(!(0 == mProperties[kPropertyConfigBufferSize]), spu::kNoResources);

  config_buffer_ = buffer;
  // The host may fill the buffer itself before an empty configure, so it gets the bus address.
  const std::optional address = hal::BusAddressOf(configBuffer);
  // 0 tells the host that the buffer has no bus address.
  property(kPropertyConfigBufferAddress) = address ? static_cast<uint32_t>(address->value()) : 0;
  mSendTrigger = inSendTriggerFunc;
  send_context_ = context;
  VelmoAOPVoiceTriggerEngine& engine = VelmoAOPVoiceTriggerEngine::Get();
  // Must precede the first Initialize, which measures the blob against this buffer and refuses it
  // while the buffer is empty.
  engine.SetConfigurationBuffer(buffer);

  VelmoAOPVoiceTriggerMRLQueue& queue = VelmoAOPVoiceTriggerMRLQueue::Get();
  // _processMsg is static, so the controller travels as the context pointer and is cast back
  // there.
  queue.setCallback(_processMsg, this);
  // These are read once here; getProperty refreshes the queue count alone.
  property(kPropertyQueuePriority) = queue.priority();
  property(kPropertyQueueStackSize) = queue.stackSize();
  property(kPropertyQueueCount) = queue.count();
  property(kPropertyEngineReserved) = engine.ReservedValue();
  return spu::kOk;
}

// The state becomes kReady even without a run loop. Commands and packets then still work, but
// neither timer is attached and triggerAfter refuses.
void VelmoAOPVoiceTriggerController::systemReady(RunLoop* inRunLoop) {
  SetState(state::kReady);
  run_loop_ = inRunLoop;
  const uint32_t milliseconds = VelmoAOPVoiceTriggerEngine::Get().AutoShutOffMilliseconds();
  auto_shut_off_.init<&VelmoAOPVoiceTriggerController::AutoShutOff>(this);
  // Widened before the multiplication, so that a long interval in milliseconds does not overflow
  // 32 bits as microseconds.
  auto_shut_off_.setInterval(base::Micros(uint64_t{milliseconds} * 1'000));
  if (inRunLoop != nullptr) inRunLoop->addEventSource(auto_shut_off_);

  if (inRunLoop == nullptr) {
    // Used here for its log line; there is no caller to give the status to.
    VT_FAIL(kNullPointer, "inRunLoop", spu::kBadArgument);
    SPU_log(spu::kLogError, kLogSource, __LINE__, "expression \"%s\" FAILED, %s(), line %d",
            "mTestHarness.init(runLoop)", __func__, __LINE__);
  } else {
    mTestHarness.mRunLoop = inRunLoop;
    mTestHarness.timer.init<&VelmoAOPVoiceTriggerController::triggerTimerEntry>(this);
    mTestHarness.armed = false;
    inRunLoop->addEventSource(mTestHarness.timer);
  }
  SPU_log(spu::kLogInfo, kLogSource, __LINE__, "VoiceTrig ready!! <%s>", kVersion);
}

Status VelmoAOPVoiceTriggerController::setAudioFormat(KestilInfo format) {
  return VelmoAOPVoiceTriggerEngine::Get().SetAudioFormat(format);
}

// Commands and properties.

Status VelmoAOPVoiceTriggerController::processCommand(uint32_t opcode, Bytes in, Reply& reply) {
  // Held for the whole command, so the handlers below need not lock, and a packet cannot be
  // processed in the middle of a configure or reset.
  ControllerLock lock;
  switch (opcode) {
    case opcode::kPing:
      return _ping(in, reply);
    case opcode::kHello:
      return _hello(reply);
    case opcode::kConfigure:
      return _configure(in, reply);
    case opcode::kStart:
      return _start();
    case opcode::kReset:
      return _reset();
    case opcode::kTestHarness:
      return _testHarness(in, reply);
    default:
      return spu::kUnsupported;
  }
}

// Echoes as much as fits: 100 bytes into a reply of 64 give the first 64. An empty ping succeeds
// even without room for a reply.
Status VelmoAOPVoiceTriggerController::_ping(Bytes in, Reply& reply) {
  if (in.empty()) return spu::kOk;
  if (reply.capacity() == 0) return VT_FAIL(kNullPointer, "outBuffer", spu::kBadArgument);
  const size_t length = std::min(in.size(), reply.capacity());
  return reply.SetBytes(in.first(length));
}

Status VelmoAOPVoiceTriggerController::_hello(Reply& reply) {
  if (reply.capacity() == 0) return VT_FAIL(kNullPointer, "outBuffer", spu::kBadArgument);
  // The closing null is sent too when there is room; a shorter reply gets the text cut off without
  // it.
  const size_t length = std::min(sizeof(kVersion), reply.capacity());
  std::memcpy(reply.buffer().data(), kVersion, length);
  reply.SetLength(length);
  return spu::kOk;
}

Status VelmoAOPVoiceTriggerController::_configure(Bytes in, Reply& reply) {
  // Without a body the blob already stands in the buffer.
  std::byte* buf = const_cast<std::byte*>(in.data());
  // Clamped rather than cut to 32 bits: a length of 2^32 + 16 would otherwise become 16 and pass
  // the size check below.
  uint32_t inBufferSize = static_cast<uint32_t>(std::min<size_t>(in.size(), UINT32_MAX));
  if (in.empty()) {
    buf = config_buffer_.data();
    // The length of a blob the host placed itself is not known, so the engine gets the whole
    // buffer. As the pointer is the buffer's own, the engine skips its copy.
    inBufferSize = kConfigBufferSize;
  }
  // Also catches an empty configure before start, when config_buffer_ has no data yet.
  VT_REQUIRE_POINTER(buf, spu::kBadArgument);
  VT_REQUIRE(!(inBufferSize > mProperties[kPropertyConfigBufferSize]), spu::kNoResources);

  switch (state()) {
    case state::kReady:
    // Configuring again replaces the detector. On failure the state stays as it was.
    case state::kConfigured: {
      const Status status = VelmoAOPVoiceTriggerEngine::Get().Initialize(buf, inBufferSize);
      if (status != spu::kOk)
        return VT_FAIL(kExpression,
                       "VelmoAOPVoiceTriggerEngine::Get().Initialize(buf, inBufferSize)", status);
      SetState(state::kConfigured);
      reply.SetLength(0);
      return spu::kOk;
    }
    // Initialize would take down the detector that queued packets are still meant for, so the host
    // has to reset first.
    case state::kRunning:
      return VT_FAIL(kFailed, "VTCntl::_configure() busy", spu::kBusy);
    default: {
      // Spells the state code as four characters for the log.
      const StateText text(state());
      SPU_log(spu::kLogError, kLogSource, __LINE__,
              "VTCntl::_configure() - offline, current state: %c%c%c%c", text[0], text[1], text[2],
              text[3]);
      return spu::kOffline;
    }
  }
}

// Starting twice is harmless: the second call answers success and changes nothing.
Status VelmoAOPVoiceTriggerController::_start() {
  switch (state()) {
    case state::kConfigured:
      SetState(state::kRunning);
      return spu::kOk;
    case state::kRunning:
      return spu::kOk;
    case state::kReady:
      return VT_FAIL(kFailed, "VTCntl::_start() - not configured", spu::kNotReady);
    default: {
      const StateText text(state());
      SPU_log(spu::kLogError, kLogSource, __LINE__,
              "VTCntl::_start() - offline, current state: %c%c%c%c", text[0], text[1], text[2],
              text[3]);
      return spu::kOffline;
    }
  }
}

// Takes a running trigger back to kConfigured, so audio is ignored until the next start. The
// engine goes first: if it fails, the state and the counters stay as they were.
Status VelmoAOPVoiceTriggerController::_reset() {
  switch (state()) {
    case state::kConfigured:
    case state::kRunning: {
      const Status status = VelmoAOPVoiceTriggerEngine::Get().Reset();
      if (status != spu::kOk)
        return VT_FAIL(kExpression, "VelmoAOPVoiceTriggerEngine::Get().Reset()", status);
      SetState(state::kConfigured);
      ClearStatistics();
      return spu::kOk;
    }
    // Nothing has been configured yet, so there is no detector to reset, just counters.
    case state::kReady:
      ClearStatistics();
      return spu::kOk;
    default: {
      const StateText text(state());
      SPU_log(spu::kLogError, kLogSource, __LINE__,
              "VoiceTrig::_reset() - offline, current state: %c%c%c%c", text[0], text[1], text[2],
              text[3]);
      return spu::kOffline;
    }
  }
}

/// Not the time-out count.
void VelmoAOPVoiceTriggerController::ClearStatistics() {
  // The early and final counts double as the sequence numbers of sent events, so after a reset
  // those begin at 1 again, while the numbers of time-outs run on.
  for (const Property key :
       {kPropertyEarlyTriggers, kPropertyFinalTriggers, kPropertyLastScore,
        kPropertyPacketsProcessed, kPropertyBytesProcessed, kPropertyPendingBytes,
        kPropertyBytesSinceEarlyTrigger, kPropertyDroppedPackets, kPropertyDroppedBytes})
    property(key) = 0;
}

// The body is a command byte and a byte of seconds. With 5 as the second byte, a test trigger is
// sent after 5 s and the reply holds 5 as a 32-bit value.
Status VelmoAOPVoiceTriggerController::_testHarness(Bytes in, Reply& reply) {
  VT_REQUIRE(!in.empty(), spu::kBadArgument);
  const auto command = static_cast<uint8_t>(in[0]);
  if (command != test_command::kTriggerAfter) {
    SPU_log(spu::kLogError, kLogSource, __LINE__, "VoiceTrig: unknown test command: %d", command);
    return spu::kBadArgument;
  }
  // Checked after the command byte, so an unknown command is reported as such even when it stands
  // alone.
  VT_REQUIRE(in.size() >= 2, spu::kBadArgument);
  const auto seconds = static_cast<uint8_t>(in[1]);
  const Status status = triggerAfter(seconds);
  // The echo is optional: with less than four bytes of room the command still succeeds, without a
  // reply.
  if (status == spu::kOk && reply.capacity() >= sizeof(uint32_t))
    return reply.Set(uint32_t{seconds});
  return status;
}

// Zero seconds cancels a pending test trigger; any other value replaces it, up to 255 s.
Status VelmoAOPVoiceTriggerController::triggerAfter(uint8_t seconds) {
  // Null until systemReady has been given a run loop; the timer is attached to none before that.
  if (mTestHarness.mRunLoop == nullptr)
    return VT_FAIL(kNullPointer, "mRunLoop", spu::kInternalError);
  TimerEventSource& timer = mTestHarness.timer;
  if (seconds == 0) {
    timer.stop();
    mTestHarness.armed = false;
    return spu::kOk;
  }
  // A running timer is stopped before its interval changes, so the wait counts from this command.
  if (timer.armed()) timer.stop();
  timer.setInterval(base::Micros(uint64_t{seconds} * 1'000'000));
  timer.start();
  mTestHarness.armed = true;
  return spu::kOk;
}

Status VelmoAOPVoiceTriggerController::getProperty(uint32_t key, Reply& reply) {
  ControllerLock lock;
  // No room at all is a bad argument, and 1 to 3 bytes too few resources; both are decided before
  // the key is looked at.
  if (reply.capacity() == 0) return VT_FAIL(kNullPointer, "outBuffer", spu::kBadArgument);
  VT_REQUIRE(!(reply.capacity() < sizeof(uint32_t)), spu::kNoResources);
  if (key >= kPropertyCount) return spu::kUnsupported;
  // The queue's count changes without the controller, so it is fetched on reading. The other
  // properties are answered as last stored.
  if (key == kPropertyQueueCount)
    property(kPropertyQueueCount) = VelmoAOPVoiceTriggerMRLQueue::Get().count();
  return reply.Set(mProperties[key]);
}

// No property can be written. The value is ignored, and the key just decides which refusal is
// given.
Status VelmoAOPVoiceTriggerController::setProperty(uint32_t key, Bytes) {
  ControllerLock lock;
  const Status status = key <= kPropertyFinalTriggers ? spu::kNotWritable : spu::kBadArgument;
  return VT_FAIL(kFailed, "", status);
}

// Packets.

Status VelmoAOPVoiceTriggerController::enqueueAudio(const std::byte* packet, size_t size,
                                                    uint64_t timestamp, uint64_t sample_time) {
  ControllerLock lock;
  VT_REQUIRE_POINTER(packet, spu::kBadArgument);
  // An oversized packet is the caller's error and is refused here, so it does not count as
  // dropped.
  VT_REQUIRE(size <= PacketCopies::kCapacity, spu::kBadArgument);
  // The queue item refers to this copy, so the producer may reuse its packet as soon as the call
  // returns.
  const std::span copy = packets_.Copy({packet, size});
  const VoiceTriggerQueueItem item{.timestamp = timestamp,
                                   .sample_time = sample_time,
                                   .packet = copy.data(),
                                   .packet_size = size};
  // The copy is empty when no slot is free, and also for a packet of size 0. Both count as drops,
  // like a full queue.
  if (copy.empty() || VelmoAOPVoiceTriggerMRLQueue::Get().tryAdd(item) != spu::kOk) {
    // Gives the slot back when the queue refused the item; without this, slots would leak until no
    // packet could be taken.
    packets_.Release(copy.data());
    property(kPropertyDroppedPackets) += 1;
    property(kPropertyDroppedBytes) += static_cast<uint32_t>(size);
    return spu::kNoResources;
  }
  if (state() == state::kRunning) property(kPropertyPendingBytes) += static_cast<uint32_t>(size);
  return spu::kOk;
}

// Runs once per queued packet. The item owns its slot in packets_ until the Release below.
void VelmoAOPVoiceTriggerController::_processMsg(void* controller,
                                                 const VoiceTriggerQueueItem& item) {
  auto& self = *static_cast<VelmoAOPVoiceTriggerController*>(controller);
  if (item.packet == nullptr) {
    VT_FAIL(kNullPointer, "inMsg", spu::kBadArgument);
    return;
  }
  // Held through the engine's work and the call of mSendTrigger, so a host command waits until
  // this packet is finished.
  ControllerLock lock;
  bool processed = false;
  uint32_t payload = 0;
  const Status status = self.ProcessItem(item, processed, payload);
  if (status == spu::kOk && processed) self.property(kPropertyPendingBytes) -= payload;
  // Done on success and failure alike, or the slots would run out after a few failed packets.
  self.packets_.Release(item.packet);
  if (status != spu::kOk) {
    // The bytes may still be read after the release, because the lock keeps enqueueAudio from
    // filling the slot again. A packet too short for a header is logged with type 0.
    const auto type = base::Load<AudioPacketHeader>(std::span(item.packet, item.packet_size));
    SPU_log(spu::kLogError, kLogSource, __LINE__,
            "VTCntl::_processMsg(%p, %lu, %lld, %lld) {pck ty: 0x%x} -> 0x%x", item.packet,
            static_cast<unsigned long>(item.packet_size), static_cast<long long>(item.timestamp),
            static_cast<long long>(item.sample_time), type ? type->type.get() : 0u,
            static_cast<unsigned>(status));
  }
}

/// The packet is a copy of the producer's: its length field is checked against what was copied.
Status VelmoAOPVoiceTriggerController::ProcessItem(const VoiceTriggerQueueItem& item,
                                                   bool& processed, uint32_t& payload) {
  const std::span packet(item.packet, item.packet_size);
  // Yields nothing when the packet is shorter than a header.
  const std::optional header = base::Load<AudioPacketHeader>(packet);
  VT_REQUIRE(header.has_value(), spu::kBadArgument);
  switch (header->type) {
    case spu::audio::kPacketResetAndRestart:
      if (state() != state::kRunning) return spu::kOk;
      // _reset leaves the state at kConfigured, from which _start goes straight back to kRunning.
      // The counters are cleared on the way, as for the host's own reset.
      SPU_TRY(_reset());
      return _start();
    case spu::audio::kPacketAudio: {
      // Audio that was queued before a reset, or that arrives before a start, is passed over
      // without an error.
      if (state() != state::kRunning) return spu::kOk;
      const uint32_t length = header->length;
      VT_REQUIRE(!(length == sizeof(AudioPacketHeader)), spu::kBadArgument);
      // The length counts the header as well. The lower bound keeps the subtraction below from
      // wrapping, and the upper bound keeps the payload inside the copy: a length of 676 leaves
      // 640 bytes after the 36 of the header, which is 320 samples.
      VT_REQUIRE(length > sizeof(AudioPacketHeader) && length <= packet.size(), spu::kBadArgument);
      processed = true;
      payload = length - sizeof(AudioPacketHeader);
      return _process(*header, packet.subspan(sizeof(AudioPacketHeader), payload), item.timestamp,
                      item.sample_time);
    }
    default:
      // An unknown type is logged and then answered with success, so _processMsg does not log it a
      // second time.
      SPU_log(spu::kLogError, kLogSource, __LINE__, "unsupported msg type: 0x%x",
              header->type.get());
      return spu::kOk;
  }
}

Status VelmoAOPVoiceTriggerController::_process(const AudioPacketHeader&,
                                                std::span<const std::byte> payload,
                                                uint64_t timestamp, uint64_t sample_time) {
  const auto n = static_cast<uint32_t>(payload.size());
  // Counted before the engine runs, so packets that it fails on are included.
  property(kPropertyPacketsProcessed) += 1;
  property(kPropertyBytesProcessed) += n;
  property(kPropertyBytesSinceEarlyTrigger) += n;

  // Whole samples only; the copy is 8-byte aligned and the header 36 bytes long.
  const uint32_t frame_bytes =
      mProperties[kPropertyBytesPerSample] * mProperties[kPropertyChannels];
  // 640 bytes give 320 samples, and 641 do too, the odd byte being left out. A frame size of zero
  // gives no samples instead of a division by zero.
  const int64_t samplesIn = frame_bytes == 0 ? 0 : n / frame_bytes;
  const auto* buffer = reinterpret_cast<const int16_t*>(payload.data());
  // Process moves the clocks in place on a trigger, so these start as the packet's own and are
  // then those of the detection.
  uint64_t timeStamp = timestamp, sampleTime = sample_time, triggerFrameLen = 0;
  int32_t fTriggerEvent = kTriggerNone;
  uint32_t score = 0;
  const Status status = VelmoAOPVoiceTriggerEngine::Get().Process(
      buffer, samplesIn, timeStamp, sampleTime, triggerFrameLen, fTriggerEvent, score);
  if (status != spu::kOk)
    return VT_FAIL(kExpression,
                   "VelmoAOPVoiceTriggerEngine::Get().Process(buffer, samplesIn, timeStamp, "
                   "sampleTime, triggerFrameLen, fTriggerEvent, score)",
                   status);
  // Updated after each successful call, whether or not it triggered, so the host can watch how
  // near the score comes.
  property(kPropertyLastScore) = score;
  const Status handled = _handleEvents(fTriggerEvent, timeStamp, sampleTime, triggerFrameLen);
  if (handled != spu::kOk)
    return VT_FAIL(kExpression,
                   "_handleEvents(fTriggerEvent,timeStamp, sampleTime, triggerFrameLen)", handled);
  return spu::kOk;
}

// Events.

Status VelmoAOPVoiceTriggerController::_handleEvents(int32_t kind, uint64_t inTimeStamp,
                                                     uint64_t inSampleCount,
                                                     uint64_t inTriggerLenFrames) {
  // Sends the event that belongs to the kind. VelmoAOPVoiceTriggerEngineVintrel sets just
  // kTriggerNone and kTriggerFinal; the other cases serve the rest of TriggerEvent. A value
  // outside that enum is refused.
  switch (kind) {
    case kTriggerNone:
      return spu::kOk;
    case kTriggerEarly:
      if (const Status status =
              _sendEarlyTriggerEvent(inTimeStamp, inSampleCount, inTriggerLenFrames);
          status != spu::kOk)
        return VT_FAIL(kExpression,
                       "_sendEarlyTriggerEvent(inTimeStamp,inSampleCount,inTriggerLenFrames)",
                       status);
      return spu::kOk;
    case kTriggerFinal:
      if (const Status status = _sendTriggerEvent(inTimeStamp, inSampleCount, inTriggerLenFrames);
          status != spu::kOk)
        return VT_FAIL(kExpression,
                       "_sendTriggerEvent(inTimeStamp,inSampleCount,inTriggerLenFrames)", status);
      return spu::kOk;
    case kTriggerFinalV2:
      if (const Status status = _sendTriggerEventV2(inTimeStamp, inSampleCount, inTriggerLenFrames);
          status != spu::kOk)
        return VT_FAIL(kExpression,
                       "_sendTriggerEventV2(inTimeStamp,inSampleCount,inTriggerLenFrames)", status);
      return spu::kOk;
    case kTriggerTimeout:
      if (const Status status = _sendTimeoutEvent(inTimeStamp, inSampleCount, inTriggerLenFrames);
          status != spu::kOk)
        return VT_FAIL(kExpression,
                       "_sendTimeoutEvent(inTimeStamp,inSampleCount,inTriggerLenFrames)", status);
      return spu::kOk;
    default:
      return spu::kBadArgument;
  }
}

namespace {

/// "<prefix> #n st <sample time>, ts <time stamp>, cur <now>, Δ <now - time stamp>".
void LogEvent(int line, const char* format, uint32_t count, uint64_t sample_time,
              uint64_t timestamp) {
  // Signed, so a time stamp that lies ahead of now shows as a negative difference.
  const auto now = static_cast<long long>(SPU_get_current_timestamp().count());
  SPU_log(spu::kLogInfo, kLogSource, line, format, count, static_cast<long long>(sample_time),
          static_cast<long long>(timestamp), now, now - static_cast<long long>(timestamp));
}

// Indexed by kind + 1, so the order must follow the values of TriggerEvent from kTriggerTimeout at
// -1 to kTriggerFinalV2 at 3. The empty text stands for kTriggerNone.
constexpr const char* kGetEventText[] = {
    "VelmoAOPVoiceTriggerEngine::Get().GetEvent(kTriggerTimeout,inTimeStamp,inSampleCount,"
    "inTriggerLenFrames,event, eventSize)",
    "",
    "VelmoAOPVoiceTriggerEngine::Get().GetEvent(kTriggerEarly,inTimeStamp,inSampleCount,"
    "inTriggerLenFrames,event, eventSize)",
    "VelmoAOPVoiceTriggerEngine::Get().GetEvent(kTriggerFinal,inTimeStamp,inSampleCount,"
    "inTriggerLenFrames,event, eventSize)",
    "VelmoAOPVoiceTriggerEngine::Get().GetEvent(kTriggerFinalV2,inTimeStamp,inSampleCount,"
    "inTriggerLenFrames,event, eventSize)",
};

}  // namespace

/// Counts the event, asks the engine for it and sends it with the count as its sequence.
Status VelmoAOPVoiceTriggerController::SendEvent(int32_t kind, uint16_t type, Property counter,
                                                 uint64_t timestamp, uint64_t sample_time,
                                                 uint64_t trigger_length) {
  // Points into the engine's record, which is good until its next call; it is handed on at once,
  // still under the lock.
  std::span<const std::byte> event;
  const Status status = VelmoAOPVoiceTriggerEngine::Get().GetEvent(kind, timestamp, sample_time,
                                                                   trigger_length, event);
  if (status != spu::kOk) return VT_FAIL(kExpression, kGetEventText[kind + 1], status);
  // The callers check mSendTrigger and raise the counter beforehand, so the first event carries 1.
  // The sequence has 16 bits: a count of 65,537 is sent as 1 again.
  return mSendTrigger(send_context_, type, event, static_cast<uint16_t>(mProperties[counter]));
}

Status VelmoAOPVoiceTriggerController::_sendEarlyTriggerEvent(uint64_t timestamp,
                                                              uint64_t sample_time,
                                                              uint64_t trigger_length) {
  if (mSendTrigger == nullptr) return spu::kNoResources;
  // Raised before the event is packed or sent, so a failure after this point still uses up a
  // sequence number.
  property(kPropertyEarlyTriggers) += 1;
  LogEvent(__LINE__, "VT early e: #%d st %lld, ts %lld, cur %lld, Δ %lld",
           mProperties[kPropertyEarlyTriggers], sample_time, timestamp);
  SPU_log(spu::kLogInfo, kLogSource, __LINE__, "VT early: bytes: %u, since last: %u, dropped: %u ",
          mProperties[kPropertyBytesProcessed], mProperties[kPropertyBytesSinceEarlyTrigger],
          mProperties[kPropertyDroppedBytes]);
  SPU_TRY(SendEvent(kTriggerEarly, report_type::kEarlyTrigger, kPropertyEarlyTriggers, timestamp,
                    sample_time, trigger_length));
  // Reached when the event went out; after a failure the byte count keeps growing and the timer is
  // not started.
  property(kPropertyBytesSinceEarlyTrigger) = 0;
  // From here the final V2 event or a time-out from the engine has to stop the timer, or
  // AutoShutOff reports a time-out itself.
  auto_shut_off_.start();
  return spu::kOk;
}

// Also called by the test timer. Unlike the V2 form it leaves the auto shut-off timer alone.
Status VelmoAOPVoiceTriggerController::_sendTriggerEvent(uint64_t timestamp, uint64_t sample_time,
                                                         uint64_t trigger_length) {
  if (mSendTrigger == nullptr) return spu::kNoResources;
  property(kPropertyFinalTriggers) += 1;
  LogEvent(__LINE__, " VoiceTrig 'Vesko' event #%d st %lld, ts %lld, cur ts %lld, ts delta %lld",
           mProperties[kPropertyFinalTriggers], sample_time, timestamp);
  return SendEvent(kTriggerFinal, report_type::kFinalTrigger, kPropertyFinalTriggers, timestamp,
                   sample_time, trigger_length);
}

Status VelmoAOPVoiceTriggerController::_sendTriggerEventV2(uint64_t timestamp, uint64_t sample_time,
                                                           uint64_t trigger_length) {
  if (mSendTrigger == nullptr) return spu::kNoResources;
  // Shares its counter with the plain final trigger, so both kinds are numbered in one sequence.
  property(kPropertyFinalTriggers) += 1;
  LogEvent(__LINE__, "VT 'Vesko' e: #%d st %lld, ts %lld, cur ts %lld, Δ %lld",
           mProperties[kPropertyFinalTriggers], sample_time, timestamp);
  SPU_TRY(SendEvent(kTriggerFinalV2, report_type::kFinalTriggerV2, kPropertyFinalTriggers,
                    timestamp, sample_time, trigger_length));
  // The keyword is settled, so the time-out armed by the early trigger is no longer wanted.
  auto_shut_off_.stop();
  return spu::kOk;
}

Status VelmoAOPVoiceTriggerController::_sendTimeoutEvent(uint64_t timestamp, uint64_t sample_time,
                                                         uint64_t trigger_length) {
  LogEvent(__LINE__, "VT timeout e: #%d st %lld, ts %lld, cur %lld, Δ %lld",
           mProperties[kPropertyTimeouts], sample_time, timestamp);
  SPU_TRY(_invokeTimeoutCB(timestamp, sample_time, trigger_length));
  // Not reached when the send fails, so a running timer can then still report the time-out.
  auto_shut_off_.stop();
  return spu::kOk;
}

// The part that the engine's time-out and the expired timer have in common. The engine's path
// stops the timer afterwards; on the timer's own path that is left out.
Status VelmoAOPVoiceTriggerController::_invokeTimeoutCB(uint64_t timestamp, uint64_t sample_time,
                                                        uint64_t trigger_length) {
  if (mSendTrigger == nullptr) return spu::kNoResources;
  property(kPropertyTimeouts) += 1;
  return SendEvent(kTriggerTimeout, report_type::kTimeout, kPropertyTimeouts, timestamp,
                   sample_time, trigger_length);
}

// Timers, on the service's run loop.

void VelmoAOPVoiceTriggerController::AutoShutOff() {
  // The run loop calls this outside any command, so it has to take the lock itself.
  ControllerLock lock;
  if (mSendTrigger == nullptr) return;
  SPU_log(spu::kLogInfo, kLogSource, __LINE__, "VTCntl auto shutoff, timer expired @ %lld ",
          static_cast<long long>(SPU_get_current_timestamp().count()));
  (void)_invokeTimeoutCB(0, 0, 0);
}

// Sends a final trigger that no audio caused, whatever the state: the time stamp is now, and
// sample time and length are 0. It counts as a final trigger like any other, and the state packed
// with it is what the engine last kept.
void VelmoAOPVoiceTriggerController::triggerTimerEntry() {
  mTestHarness.armed = false;
  ControllerLock lock;
  (void)_sendTriggerEvent(SPU_get_current_timestamp().count(), 0, 0);
}

}  // namespace voicetrigger
