// The supervisor's chip command queue, its route and its data client of "zerith".
#include "zizov/ranging/supervisor/ZerithServiceHandle.h"

#include <cstring>

#include "zizov/ranging/link/ZerithService.h"
#include "zizov/ranging/supervisor/ZerithLog.h"

namespace zerith {

namespace wire = spu::wire::zerith;
namespace sv = spu::wire::zerith_supervisor;

namespace {

// The same index goes into every queued command, the route property and the packet registration,
// so all three have to agree.
constexpr uint8_t kPacketIndex = 0;
constexpr char kHelloName[] = "AOPZerithSupervisor";

/// Chip commands that the handle builds: the header, a zero half-word, then the parameters.
template <size_t kLength>
struct ChipCommand {
  // Zeroed at the start, so the half-word at bytes 2 and 3 and any parameter that no At call sets
  // go out as zero.
  std::array<std::byte, kLength> bytes{};

  explicit ChipCommand(uint16_t opcode) {
    (void)base::Store(std::span(bytes),
                      base::Le<uint16_t>(sv::ChipHeader(sv::kClassCommand, opcode)));
  }
  // Offsets count from the start of the command, so parameters begin at 4. The result of Store is
  // dropped, so the caller has to choose a kLength that fits: an 8-byte address at 4 needs
  // ChipCommand<12>.
  template <base::WireType T>
  ChipCommand& At(size_t offset, const T& value) {
    (void)base::Store(std::span(bytes), value, offset);
    return *this;
  }
};

const char* RouteName(AOPZerithServiceHandle::Route route) {
  return route == AOPZerithServiceHandle::Route::kVUZ ? "VUZ" : "AP";
}

}  // namespace

// The pointers and the event sources are ready before the two registrations at the end, because a
// packet that arrives afterwards can signal send_source_ and call the delegate. Both registrations
// carry this object as their refcon, so it has to outlive them.
void AOPZerithServiceHandle::setUp(RunLoop& loop, SPUServiceDescriptor* zerith,
                                   Delegate& delegate) {
  if (initialised_) {
    ZERITH_ERROR("ZerithServiceHandle init called after initialization");
    return;
  }
  loop_ = &loop;
  zerith_ = zerith;
  delegate_ = &delegate;
  send_source_.init<&AOPZerithServiceHandle::SendNext>(this);
  loop.addEventSource(send_source_);
  time_sync_timer_.init<&AOPZerithServiceHandle::TimeSyncTick>(this);
  loop.addEventSource(time_sync_timer_);
  response_timer_.init<&AOPZerithServiceHandle::ResponseTimedOut>(this);
  loop.addEventSource(response_timer_);
  send_source_.enable();
  time_sync_timer_.enable();
  response_timer_.enable();
  initialised_ = true;
  route_ = Route::kAP;
  auto* service = static_cast<ZerithService*>(zerith->object);
  (void)service->registerClient(kPacketIndex, OnPacket, this);
  (void)SPU_service_register_data_callback(zerith, OnReport, this, this);
}

// The send path.

spu::Status AOPZerithServiceHandle::sendCommandFIFO(spu::Bytes command) {
  // The limit keeps the copy below inside input, which holds the 4-byte prefix and at most
  // kMostPayloadBytes.
  if (command.size() > wire::kMostPayloadBytes) return spu::kBadArgument;
  {
    const ScopedLock held(lock_);
    if (count_ == kQueueDepth) {
      ZERITH_ERROR("sendCommandFIFO commands_buffer_.emplace_back failed. Buffer size: %zu",
                   count_);
      return kQueueFull;
    }
    // The free slot follows the newest entry and wraps: with read_ at 35 and count_ at 2, 37 % 36
    // gives slot 1.
    Entry& entry = fifo_[(read_ + count_) % kQueueDepth];
    // Clearing the reused slot leaves bytes 1 and 2, the time-out, at zero.
    entry = {};
    entry.length = static_cast<uint8_t>(4 + command.size());
    entry.input[0] = std::byte{kPacketIndex};
    entry.input[3] = std::byte{static_cast<uint8_t>(command.size())};
    std::memcpy(entry.input.data() + 4, command.data(), command.size());
    ++count_;
    if (state_ == kResetting) ++queued_while_resetting_;
  }
  send_source_.signal();
  return spu::kOk;
}

// One signal sends at most one command. The entry is copied under the lock, sent with the lock
// released, and removed after the lock is taken again.
void AOPZerithServiceHandle::SendNext() {
  Entry entry;
  {
    const ScopedLock held(lock_);
    if (count_ == 0) {
      // Outside a reset an empty queue needs no action; during one, the delegate is told below
      // that the queue has drained.
      if (state_ != kResetting) return;
    } else if (awaiting_response_) {
      return;
    } else {
      entry = fifo_[read_];
    }
  }
  if (count_ == 0) {
    ZERITH_INFO("ZerithServiceHandle _commandQueueDidBecomeEmpty");
    delegate_->commandQueueDrained();
    return;
  }
  const spu::Status status = SPU_service_command(zerith_, wire::command::kQueue,
                                                 spu::Bytes(entry.input).first(entry.length));
  bool more = false;
  {
    const ScopedLock held(lock_);
    // Waiting applies to route VUZ alone, since OnPacket drops the chip's responses on the other
    // route. While the flag is set, further entries stay queued.
    if (status == spu::kOk && route_ == Route::kVUZ) {
      response_timer_.arm(kResponseTimeout);
      awaiting_response_ = true;
    }
    // The entry leaves the queue whether or not the send worked, so a failed command is not
    // retried. The check keeps count_ from wrapping below zero if the queue was emptied while the
    // lock was free.
    if (count_ != 0) {
      read_ = (read_ + 1) % kQueueDepth;
      --count_;
    }
    // During a reset the source is signalled even after the last command: count_ goes from 1 to 0,
    // and the next pass finds the queue empty and reports the drain.
    more = status == spu::kOk && (count_ != 0 || state_ == kResetting);
  }
  if (status != spu::kOk) Notify(20, 0, wire::command::kQueue, status);
  if (status == spu::kOk && route_ == Route::kAP)
    ZERITH_INFO("Sent command while uwb route != VUZ, not arming timer.");
  if (more) send_source_.signal();
}

void AOPZerithServiceHandle::ResponseTimedOut() {
  // The response may have been handled after the timer fired but before this ran. A real time-out
  // leaves the flag set, so the queue stays held until a response, a clear, a reset start or a
  // switch to VUZ.
  if (!awaiting_response_) return;
  Notify(2);
}

void AOPZerithServiceHandle::clearCommandQueue() {
  ZERITH_INFO("clearCommandQueue() called");
  const ScopedLock held(lock_);
  awaiting_response_ = false;
  response_timer_.cancel();
  read_ = 0;
  count_ = 0;
}

// The supervisor's commands.

bool AOPZerithServiceHandle::allowedToCommandZerith() const {
  return route_ == Route::kVUZ && state_ == kReady;
}

spu::Status AOPZerithServiceHandle::Refused(const char* what) const {
  ZERITH_ERROR("%s called but _allowedToCommandZerith() is false", what);
  return spu::kNotReady;
}

spu::Status AOPZerithServiceHandle::send(spu::Bytes command) {
  if (!allowedToCommandZerith()) return Refused("sendCommand");
  return sendCommandFIFO(command);
}

spu::Status AOPZerithServiceHandle::sendHelloCommand() {
  if (!allowedToCommandZerith()) return Refused("sendHelloCommand");
  ChipCommand<36> hello(sv::chip_opcode::kHello);
  // The name is 19 characters, copied without its terminator to bytes 4 to 22; bytes 23 to 35 stay
  // zero.
  std::memcpy(hello.bytes.data() + 4, kHelloName, sizeof(kHelloName) - 1);
  return sendCommandFIFO(hello.bytes);
}

spu::Status AOPZerithServiceHandle::getPowerStats() {
  if (!allowedToCommandZerith()) return Refused("getPowerStats");
  return sendCommandFIFO(ChipCommand<4>(sv::chip_opcode::kPowerStats).bytes);
}

spu::Status AOPZerithServiceHandle::sendWriteMacAddressCommand(uint64_t address) {
  if (!allowedToCommandZerith()) return Refused("sendWriteMacAddressCommand");
  return sendCommandFIFO(
      ChipCommand<12>(sv::chip_opcode::kMacAddress).At(4, base::Le<uint64_t>(address)).bytes);
}

// A refusal comes back as kError here, not as the kNotReady of Refused. The session takes bytes 4
// and 5 and the start bytes 6 to 13.
spu::Status AOPZerithServiceHandle::sendScheduleUAPCommand(uint16_t session, uint64_t start) {
  if (!allowedToCommandZerith()) {
    (void)Refused("sendScheduleUAPCommand");
    return spu::kError;
  }
  return sendCommandFIFO(ChipCommand<14>(sv::chip_opcode::kScheduleSlot)
                             .At(4, base::Le<uint16_t>(session))
                             .At(6, base::Le<uint64_t>(start))
                             .bytes);
}

spu::Status AOPZerithServiceHandle::configureFWSleep(bool enable) {
  ZERITH_INFO("ZerithServiceHandle::configureFWSleep(%s)", enable ? "true" : "false");
  // The refusal is only logged. SendNext does not look at the state either, so a command queued
  // during a reset is still sent, and it counts in queued_while_resetting_.
  if (!allowedToCommandZerith()) (void)Refused("configureFWSleep");
  return sendCommandFIFO(
      ChipCommand<10>(sv::chip_opcode::kSleep).At(4, uint8_t{enable}).At(5, uint8_t{1}).bytes);
}

spu::Status AOPZerithServiceHandle::rangeDisable(uint16_t session, uint8_t invalidate) {
  ZERITH_INFO("Range disable command. Ses id: %d", session);
  if (!allowedToCommandZerith()) (void)Refused("Send range disable");
  return sendCommandFIFO(ChipCommand<7>(sv::chip_opcode::kRangeDisable)
                             .At(4, base::Le<uint16_t>(session))
                             .At(6, invalidate)
                             .bytes);
}

// Route and reset.

spu::Status AOPZerithServiceHandle::setRoute(Route route) {
  const ScopedLock held(lock_);
  const std::array<std::byte, 2> entry{std::byte{kPacketIndex},
                                       std::byte{static_cast<uint8_t>(route)}};
  const spu::Status status = SPU_service_set_property(zerith_, wire::property::kRoutes, entry);
  // route_, the timer and the queue change only once the service has accepted the route, so a
  // failure leaves them as they were.
  if (status != spu::kOk) {
    ZERITH_ERROR("Failed to set kSPUPropertyZerithInterfaceRoute");
    return status;
  }
  route_ = route;
  ZERITH_INFO("SET kSPUPropertyZerithInterfaceRoute: %s", RouteName(route));
  if (route == Route::kAP) {
    ZERITH_INFO("Set route to AP, disarming timer.");
    response_timer_.cancel();
  } else {
    // The clearing is written out because lock_ is already held and clearCommandQueue takes it
    // itself. On a switch to AP the queued entries are kept.
    ZERITH_INFO("Set route to VUZ, clearing command queue.");
    ZERITH_INFO("clearCommandQueue() called");
    awaiting_response_ = false;
    response_timer_.cancel();
    read_ = 0;
    count_ = 0;
  }
  return spu::kOk;
}

spu::Status AOPZerithServiceHandle::getRoute(Route& route) {
  std::array<std::byte, wire::kIndexCount> routes{};
  spu::Reply reply(routes);
  const spu::Status status = SPU_service_get_property(zerith_, wire::property::kRoutes, reply);
  // The reply has to reach this index's byte. A successful call with too short a reply becomes
  // kError, and route is left untouched.
  if (status != spu::kOk || reply.length() <= kPacketIndex) {
    ZERITH_ERROR("Failed to get kSPUPropertyZerithInterfaceRoute");
    return status != spu::kOk ? status : spu::kError;
  }
  // Any value other than kVUZ reads as kAP. The cached route_ is not updated from it.
  route = std::to_integer<uint8_t>(routes[kPacketIndex]) == static_cast<uint8_t>(Route::kVUZ)
              ? Route::kVUZ
              : Route::kAP;
  ZERITH_INFO("GET kSPUPropertyZerithInterfaceRoute: %s", RouteName(route));
  return spu::kOk;
}

// Drops what was queued and stops commands from being allowed until resetCompleted. Commands
// queued in between are counted from zero.
void AOPZerithServiceHandle::resetStarted() {
  {
    const ScopedLock held(lock_);
    queued_while_resetting_ = 0;
    state_ = kResetting;
    awaiting_response_ = false;
    response_timer_.cancel();
    read_ = 0;
    count_ = 0;
  }
  ZERITH_INFO("ZerithServiceHandle notify reset started");
}

void AOPZerithServiceHandle::resetCompleted() {
  {
    const ScopedLock held(lock_);
    // The count is lost here, so whoever needs it has to read it before this call. The queue
    // itself is kept.
    queued_while_resetting_ = 0;
    state_ = kReady;
  }
  ZERITH_INFO("ZerithServiceHandle notify reset completed");
}

// Reports of "zerith".

void AOPZerithServiceHandle::OnPacket(void* refcon, SPUServiceDescriptor*,
                                      const spu::Report& report) {
  auto& self = *static_cast<AOPZerithServiceHandle*>(refcon);
  const uint16_t type = report.type();
  if (type != wire::report::kResponse && type != wire::report::kEvent) return;
  // On route AP the packets of this index are for the host, so they are dropped here.
  if (self.route_ == Route::kVUZ) self.OnChipPacket(report.payload);
}

void AOPZerithServiceHandle::OnReport(void* refcon, SPUServiceDescriptor*,
                                      const spu::Report& report) {
  auto& self = *static_cast<AOPZerithServiceHandle*>(refcon);
  if (report.type() == wire::report::kBootStage) self.OnChipState(report.payload);
  if (report.type() == wire::report::kTimeSync) self.OnTimeSyncPair(report.payload);
}

void AOPZerithServiceHandle::OnChipPacket(spu::Bytes payload) {
  if (payload.size() < 4) return Notify(15, 2, payload.size(), 4);
  const uint16_t header = *base::Load<base::Le<uint16_t>>(payload);
  // The class is the top two bits of the header: 0x4000 >> 14 gives 1. Events do not end the wait
  // for a response.
  const uint16_t message_class = header >> 14;
  if (message_class == sv::kClassEvent) {
    if (payload.size() > sv::kMostChipEventBytes)
      return Notify(17, 2, payload.size(), sv::kMostChipEventBytes);
    delegate_->handleChipMessage(MessageKind::kEvent, payload);
    return;
  }
  if (message_class != sv::kClassResponse) return Notify(15, 3, message_class, 0);
  // The flag is read and cleared in one locked step, then acted on with the lock released. A
  // response that nobody awaited still reaches the delegate but does not start the next send.
  bool was_awaited = false;
  {
    const ScopedLock held(lock_);
    was_awaited = awaiting_response_;
    if (was_awaited) {
      awaiting_response_ = false;
      response_timer_.cancel();
    }
  }
  if (was_awaited) send_source_.signal();
  delegate_->handleChipMessage(MessageKind::kResponse, payload);
}

void AOPZerithServiceHandle::OnChipState(spu::Bytes payload) {
  const std::optional<base::Le<uint32_t>> value = base::Load<base::Le<uint32_t>>(payload);
  if (payload.size() != 4 || !value) return Notify(18, 2, payload.size(), 4);
  // Values up to 2 stop the time sync and 3 starts it; a larger value is reported with the value
  // itself.
  if (*value <= 2) return StopTimeSync();
  if (*value != 3) return Notify(18, 3, *value, 0);
  // A repeated 3 must not re-arm the timer, which would push the next tick back.
  if (time_sync_running_) return;
  time_sync_running_ = true;
  time_sync_timer_.arm(kTimeSyncPeriod, kTimeSyncPeriod);
}

// Forgetting the open request matters: otherwise the first tick after a restart would count a miss
// for a request made before the stop.
void AOPZerithServiceHandle::StopTimeSync() {
  time_sync_timer_.cancel();
  time_sync_running_ = false;
  time_sync_requested_ = false;
  missed_time_syncs_ = 0;
}

void AOPZerithServiceHandle::OnTimeSyncPair(spu::Bytes payload) {
  // The copy reaches data clients behind its 24-byte report header.
  if (payload.size() + sizeof(SPUReportHeader) != 40)
    return Notify(19, 2, payload.size() + sizeof(SPUReportHeader), 40);
  // The pair answers the open request, so the next tick asks again and the misses count from zero.
  time_sync_requested_ = false;
  missed_time_syncs_ = 0;
  delegate_->handleChipMessage(MessageKind::kTimeSyncPair, payload);
}

// With no pair arriving, tick 1 sends a request, tick 2 logs one miss and asks again, tick 3 makes
// it two and sends notification 3, and tick 4 just counts. A pair or StopTimeSync clears the
// counter.
void AOPZerithServiceHandle::TimeSyncTick() {
  if (time_sync_requested_) {
    ++missed_time_syncs_;
    if (missed_time_syncs_ == 1) {
      ZERITH_INFO("Missed timeSync. Counter: %u", missed_time_syncs_);
    } else {
      if (missed_time_syncs_ == 2) Notify(3);
      return;
    }
  }
  // Set before the command, so that a pair arriving during the call can clear it. A failed command
  // leaves it set, and the next tick counts a miss.
  time_sync_requested_ = true;
  const spu::Status status = SPU_service_command(zerith_, wire::command::kTimeSync);
  if (status != spu::kOk) Notify(20, 0, wire::command::kTimeSync, status);
}

// Every caller here has released lock_ first, because the delegate may take the supervisor's lock,
// which has to come before this one.
void AOPZerithServiceHandle::Notify(uint16_t code, uint16_t detail, uint64_t value1,
                                    uint64_t value2) {
  delegate_->sendNotification({.code = code, .detail = detail, .value1 = value1, .value2 = value2});
}

}  // namespace zerith
