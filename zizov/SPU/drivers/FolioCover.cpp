/*
 * Turns hall-sensor edges, proximity updates, a time-out and simulated events into cover and
 * attach reports for the host. Each event source reads its input and hands the value to a matching
 * Seen method, which stores and stamps it; simulated events call the same methods, so they take
 * the same path as real ones. Cover, proximity and time-out events then feed the state machine,
 * while attachment sets its state directly. With follow_hes_ set, the attach and cover sensors
 * bypass the state machine and their values are reported as read. The cover interrupt runs only
 * while a cover is attached or follow_hes_ is set.
 */
#include "zizov/SPU/drivers/FolioCover.h"

#include <algorithm>

#include "base/wire.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/profile/profile.h"
#include "zizov/aopfw/services.h"
#include "zizov/wire/board.h"
#include "zizov/wire/proximity.h"

namespace {

using spu::Status;
using spu::proximity::StateEvent;
/// Both edges.
constexpr uint32_t kHesInterrupt = 0x806;
constexpr uint32_t kEventOptions = 0x150002;
constexpr uint8_t kCoverReportId = 0x80, kAttachReportId = 0x01;
constexpr uint32_t kSimulate = 42;

namespace key {
inline constexpr uint32_t kVerbose = 40, kCoverFlags = 208, kAttachHes = 209, kCoverHes = 210,
                          kCaseHes = 211, kBrevantPresence = 212, kBrevantTimeout = 213,
                          kClosedNow = 214, kStatistics = 215, kFollowHes = 216,
                          kBrevantDisable = 217;
}

/// The "sshb" profile events of the cover; 406, the state machine's, is FolioCoverStates.cpp's.
namespace profile {
inline constexpr uint32_t kAttachHes = 400, kCoverHes = 401, kCaseHes = 402, kBrevant = 403,
                          kTimeout = 404, kSimulated = 405, kCoverReport = 407, kAttachReport = 408,
                          kSubscribe = 409, kUnsubscribe = 410;
}

constexpr uint8_t kDescriptor[] = {0x06, 0x00, 0xFF, 0x0A, 0x29, 0x00, 0xA1, 0x01, 0x85, 0x01, 0x06,
                                   0x09, 0xFF, 0x0A, 0x10, 0x00, 0x15, 0x00, 0x25, 0x01, 0x95, 0x01,
                                   0x75, 0x08, 0x81, 0x02, 0x85, 0x80, 0x06, 0x09, 0xFF, 0x0A, 0x01,
                                   0x00, 0x0A, 0x20, 0x00, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95,
                                   0x02, 0x81, 0x02, 0x75, 0x06, 0x95, 0x01, 0x81, 0x01, 0xC0};
static_assert(sizeof(kDescriptor) == 54);

/// Opcode 42's input.
struct [[gnu::packed]] SimulatedRecord {
  // Packed little-endian fields, so the record can be loaded from the command's bytes whatever
  // their alignment; 8 + 4 + 1 + 3 bytes make the 16 asserted below.
  base::Le<uint64_t> delay;
  base::Le<uint32_t> event;
  uint8_t value;
  uint8_t reserved[3];
};
static_assert(sizeof(SimulatedRecord) == 16);

// The cast gives the exact type that %llu expects in the log calls.
unsigned long long Now() {
  return static_cast<unsigned long long>(SPU_get_current_timestamp().count());
}

}  // namespace

FolioCover::FolioCover() {
  // Each source is bound to its handler here, before start hands it to the loop.
  attach_source_.init<&FolioCover::OnAttachHes>(this);
  cover_source_.init<&FolioCover::OnCoverHes>(this);
  case_source_.init<&FolioCover::OnCaseHes>(this);
  brevant_source_.init<&FolioCover::OnBrevantUpdate>(this);
  brevant_timeout_.init<&FolioCover::OnBrevantTimeout>(this);
  simulated_timer_.init<&FolioCover::OnSimulatedEvent>(this);
}

// The sensors are active low: a low pin reads as 1, meaning attached or closed.
uint8_t FolioCover::ReadHes(uint16_t pin) { return SPU_gpio_read_low(pin) ? 1 : 0; }

// Life cycle.

Status FolioCover::start(RunLoop& loop) {
  const std::pair<GpioRunLoopEventSource*, uint16_t> pins[] = {
      {&attach_source_, spu::board::kAttachHallPin},
      {&cover_source_, spu::board::kCoverHallPin},
      {&case_source_, spu::board::kCaseHallPin}};
  // Pins and modes are set here, but the interrupts stay off until systemReady or AttachChange
  // enables them.
  for (const auto& [source, pin] : pins) {
    source->setGpio(pin);
    source->setMode(kHesInterrupt);
    loop.addEventSource(*source);
  }
  loop.addEventSource(brevant_source_);
  loop.addEventSource(brevant_timeout_);
  loop.addEventSource(simulated_timer_);
  return spu::kOk;
}

void FolioCover::systemReady(RunLoop&) {
  attach_source_.enableInterrupt();
  if (case_hes_present_ != 0) case_source_.enableInterrupt();
  brevant_timeout_.cancel();
  simulated_timer_.cancel();
  // Looked up before the attach source is signalled, so that the first attach reading can already
  // subscribe if a closed lid calls for it.
  prox_ = SPU_service_find_by_name("prox");
  if (prox_ == nullptr) SPU_INFO("Warning: Brevant service was not found.");
  // An edge interrupt says nothing about a cover that was there before start-up, so the handler is
  // triggered once by hand to read the present level. The cover sensor needs no such signal:
  // AttachChange reads it on attachment.
  attach_source_.signal();
  if (case_hes_present_ != 0) case_source_.signal();
  SPU_INFO("FolioCover service ready!");
}

// Properties and reports.

Status FolioCover::getProperty(uint32_t key, Reply& reply, Context) {
  if (reply.capacity() == 0) {
    SPU_ERROR("folio cover: no room for property %u", static_cast<unsigned>(key));
    return spu::kError;
  }
  switch (key) {
    case key::kVerbose:
      return reply.Set(verbose_);
    case key::kCoverFlags: {
      // Against the cover report, closed and unknown swap places here.
      const uint8_t flags = cover_report_[1];
      // A report of 0x01 (closed) reads as 0x02 here and 0x02 (unknown) as 0x01; 0 and 3 stay as
      // they are.
      return reply.Set(static_cast<uint8_t>((flags >> 1 & 1) | (flags & 1) << 1));
    }
    case key::kAttachHes:
      return reply.Set(attach_hes_);
    case key::kCoverHes:
      return reply.Set(cover_hes_);
    case key::kCaseHes:
      return reply.Set(case_hes_);
    case key::kBrevantPresence:
      return reply.Set(brevant_present_);
    case key::kBrevantTimeout:
      // The common check only rules out an empty buffer, so the values wider than a byte test for
      // their own size.
      if (reply.capacity() < sizeof(uint64_t)) return spu::kError;
      return reply.Set(brevant_timeout_us_);
    case key::kClosedNow: {
      // Only the confirmed state counts: kClosedUnknown answers 0. The query also leaves a time
      // stamp, so reading this property changes the statistics.
      const bool closed = state_ == kClosed;
      Stamp(closed ? kClosedQueryYes : kClosedQueryNo);
      return reply.Set(uint8_t{closed});
    }
    case key::kStatistics:
      if (reply.capacity() < sizeof(statistics_)) return spu::kError;
      return reply.Set(statistics_);
    case key::kFollowHes:
      return reply.Set(follow_hes_);
    default:
      return spu::kError;
  }
}

Status FolioCover::setProperty(uint32_t key, Bytes data, Context) {
  // Everything below may read data[0], so empty input has to leave here, even for keys that ignore
  // the value.
  if (data.empty()) {
    SPU_ERROR("folio cover: no value for property %u", static_cast<unsigned>(key));
    return spu::kError;
  }
  const uint8_t byte = std::to_integer<uint8_t>(data[0]);
  switch (key) {
    case key::kVerbose:
      verbose_ = byte;
      return spu::kOk;
    case key::kBrevantTimeout: {
      // The length must match exactly; a shorter or longer value is refused and the old time-out
      // stays. A new value takes effect at the next subscription, not on a timer already running.
      const std::optional<uint64_t> timeout = spu::LoadExactly<uint64_t>(data);
      if (!timeout) return spu::kError;
      brevant_timeout_us_ = *timeout;
      return spu::kOk;
    }
    case key::kStatistics:
      // Any non-empty value clears all the stamps; its content is ignored.
      statistics_ = {};
      return spu::kOk;
    case key::kFollowHes:
      follow_hes_ = byte;
      if (byte != 0) {
        cover_source_.enableInterrupt();
      } else if (attach_hes_ == 0) {
        // While a cover is attached the state machine still needs these edges, so leaving follow
        // mode turns the interrupt off only when detached.
        cover_source_.disableInterrupt();
      }
      return spu::kOk;
    case key::kBrevantDisable:
      // Must come before the flag is set: Subscribe returns at once when brevant_disabled_ is
      // non-zero, and the subscription and its timer would stay active.
      if (byte != 0) Subscribe(false);
      brevant_disabled_ = byte;
      return spu::kOk;
    default:
      return spu::kError;
  }
}

Status FolioCover::getReportDescriptor(Reply& reply) {
  return reply.SetBytes(std::as_bytes(std::span(kDescriptor)));
}

Status FolioCover::getReport(Bytes in, Reply& reply) {
  if (in.empty()) return spu::kUnsupported;
  switch (std::to_integer<uint8_t>(in[0])) {
    case kCoverReportId:
      // Only the closed bit is returned; the unknown bit is left out of this reply.
      return reply.Set(static_cast<uint8_t>(cover_report_[1] & 1));
    case kAttachReportId:
      // Attachment is derived from the state machine, not from the last attach report, so a report
      // sent in follow mode or by the case sensor does not change this answer.
      return reply.Set(uint8_t{state_ >= kOpen && state_ <= kWaitUnknown});
    default:
      return spu::kUnsupported;
  }
}

Status FolioCover::handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) {
  // Other opcodes go to the base class, which handles the common ones.
  if (opcode == kSimulate) return QueueSimulated(in);
  return SPUService::handleCommand(opcode, in, reply, context);
}

/// The proximity service's presence update, notification 288.
Status FolioCover::notify(uint32_t, Bytes data, Context, spu::ReplyCallback) {
  const std::optional<StateEvent> update = base::Load<StateEvent>(data);
  if (!update) return SPU_FAIL(spu::kBadArgument);
  // The update is stored and the work left to the loop through the signal below. A second update
  // that arrives before the handler runs replaces the first.
  brevant_time_ = update->time;
  brevant_value_ = update->state;
  SPU_INFO("Brevant update:0x%x ts:%llu", static_cast<unsigned>(brevant_value_),
           static_cast<unsigned long long>(brevant_time_));
  brevant_source_.signal();
  return spu::kOk;
}

// The event sources.

void FolioCover::OnAttachHes() { AttachSeen(ReadHes(spu::board::kAttachHallPin)); }
void FolioCover::OnCoverHes() { CoverSeen(ReadHes(spu::board::kCoverHallPin)); }
void FolioCover::OnCaseHes() { CaseSeen(ReadHes(spu::board::kCaseHallPin)); }
void FolioCover::OnBrevantUpdate() {
  // Only the covered bit matters; the other bits of the state are ignored.
  BrevantSeen((brevant_value_ & StateEvent::kCovered) != 0 ? 1 : 0);
}
void FolioCover::OnBrevantTimeout() { TimeoutSeen(); }

void FolioCover::AttachSeen(uint8_t value) {
  attach_hes_ = value;
  SPU_sshb_profile_event(profile::kAttachHes, value);
  if (verbose_ != 0) SPU_INFO("Attach HES:0x%x ts:%llu", value, Now());
  Stamp(value != 0 ? kAttachSeen : kDetachSeen);
  // Follow mode reports the pin and leaves state_, the subscription and the cover interrupt
  // untouched.
  if (follow_hes_ != 0) return SendAttachReport(value);
  AttachChange();
}

void FolioCover::CoverSeen(uint8_t value) {
  cover_hes_ = value;
  SPU_sshb_profile_event(profile::kCoverHes, value);
  if (verbose_ != 0) SPU_INFO("Cover HES:0x%x ts:%llu", value, Now());
  Stamp(value != 0 ? kCoverHesSet : kCoverHesClear);
  if (follow_hes_ != 0) {
    // The raw lid value goes out as closed, with unknown always 0, since no confirmation is
    // awaited in this mode.
    SendCoverReport(value, 0);
  } else {
    Feed(kCoverHes, value);
  }
  // Written after Feed, so during a transition this still holds the time of the previous cover
  // event.
  last_cover_event_ = SPU_get_current_timestamp().count();
}

void FolioCover::CaseSeen(uint8_t value) {
  case_hes_ = value;
  SPU_sshb_profile_event(profile::kCaseHes, value);
  if (verbose_ != 0) SPU_INFO("Case HES:0x%x ts:%llu", value, Now());
  Stamp(value != 0 ? kCaseHesSet : kCaseHesClear);
  // The case sensor has no report of its own: it goes out as an attach report and never reaches
  // the state machine.
  SendAttachReport(value);
}

void FolioCover::BrevantSeen(uint8_t present) {
  brevant_present_ = present;
  SPU_sshb_profile_event(profile::kBrevant, present);
  Stamp(present != 0 ? kBrevantPresent : kBrevantAbsent);
  Feed(kBrevant, present);
  last_brevant_event_ = SPU_get_current_timestamp().count();
}

void FolioCover::TimeoutSeen() {
  SPU_sshb_profile_event(profile::kTimeout);
  if (verbose_ != 0) SPU_INFO("Brevant timeout ts:%llu", Now());
  Stamp(kLastTimeout);
  // A time-out carries no value, so 0 only fills the parameter.
  Feed(kTimeout, 0);
}

void FolioCover::AttachChange() {
  if (attach_hes_ != 0) {
    // No cover edges are followed while detached, so the stored value may be old and the pin is
    // read afresh. With the proximity service disabled the last stored value is used instead.
    if (brevant_disabled_ == 0) cover_hes_ = ReadHes(spu::board::kCoverHallPin);
    // The state is set before the feed so that a lid already closed at attachment goes through the
    // normal transition out of kOpen. A repeated attach reading starts again from kOpen too.
    state_ = kOpen;
    Feed(kCoverHes, cover_hes_);
    cover_source_.enableInterrupt();
  } else {
    cover_source_.disableInterrupt();
    // Ends any wait for confirmation, so that neither the time-out nor further updates are left
    // running for a cover that is gone.
    Subscribe(false);
    // States 3 to 6 get a final open report, so the host is not left with a closed or unknown lid.
    // kOpen and kWaitForClose are skipped. It goes out before the attach report at the end.
    if (state_ >= kClosed && state_ <= kWaitUnknown) SendCoverReport(0, 0);
    state_ = kDetached;
  }
  SendAttachReport(attach_hes_);
}

// Simulated events.

Status FolioCover::QueueSimulated(Bytes in) {
  const std::optional<SimulatedRecord> record = base::Load<SimulatedRecord>(in);
  if (!record) return SPU_FAIL(spu::kBadArgument);
  // Commands may come from outside the service's loop, so the ring and its counters change only
  // under this lock.
  kernel::LockGuard guard(queue_lock_);
  if (queued_ == queue_.size()) return SPU_FAIL(spu::kNoMemory);
  // The free slot follows the last queued entry and wraps: with head 7 and 3 queued in the 9
  // slots, the new one goes to slot 1.
  queue_[(queue_head_ + queued_) % queue_.size()] = {record->delay, record->event, record->value};
  // Only the first entry arms the timer; later ones are armed when their predecessor is taken out.
  // Delays therefore add up: entries of 100 and 50 µs fire at about 100 and 150 µs.
  if (++queued_ == 1) simulated_timer_.arm(base::Micros(record->delay));
  return spu::kOk;
}

void FolioCover::OnSimulatedEvent() {
  Simulated next{};
  {
    // The lock covers just the removal and the re-arming. The event is applied after it is
    // released, so reports and subscriptions are not made with the lock held.
    kernel::LockGuard guard(queue_lock_);
    if (queued_ == 0) return;
    next = queue_[queue_head_];
    queue_head_ = (queue_head_ + 1) % queue_.size();
    --queued_;
    if (queued_ != 0) simulated_timer_.arm(base::Micros(queue_[queue_head_].delay));
  }
  SPU_sshb_profile_event(profile::kSimulated, next.event, next.value);
  SPU_INFO("Simulated event:%s state:0x%x ts:%llu", EventName(next.event), next.value, Now());
  switch (next.event) {
    case kAttachHes:
      // A real sensor reports changes, so a simulated value equal to the stored one is skipped, as
      // for cover and case below. Proximity and time-out events are always applied.
      if (next.value != attach_hes_) AttachSeen(next.value);
      break;
    case kCoverHes:
      if (next.value != cover_hes_) CoverSeen(next.value);
      break;
    case kCaseHes:
      if (next.value != case_hes_) CaseSeen(next.value);
      break;
    case kBrevant:
      BrevantSeen(next.value != 0 ? 1 : 0);
      break;
    case kTimeout:
      TimeoutSeen();
      break;
    default:
      SPU_ERROR("Simulated event %u dropped", static_cast<unsigned>(next.event));
      break;
  }
}

// Subscription and reports.

void FolioCover::Subscribe(bool on) {
  if (brevant_disabled_ != 0) return;
  if (on) {
    brevant_timeout_.cancel();
    // Cancelling stops a running timer; clearing also drops an expiry that is waiting to be
    // handled, which would otherwise reach the state machine as the time-out of a later wait.
    brevant_timeout_.clearPending();
    // A time-out of 0 arms nothing, so the wait then ends only by an event. The default of
    // 3,000,000 µs is 3 seconds.
    if (brevant_timeout_us_ != 0) brevant_timeout_.arm(base::Micros(brevant_timeout_us_));
  } else {
    brevant_timeout_.cancel();
    brevant_timeout_.clearPending();
  }
  SPU_sshb_profile_event(on ? profile::kSubscribe : profile::kUnsubscribe);
  const spu::proximity::Subscription request{.kind = spu::proximity::Subscription::kState,
                                             .handle = reinterpret_cast<uintptr_t>(descriptor()),
                                             .subscribe = static_cast<uint8_t>(on)};
  // The result is only logged. If the service was not found or refuses, the timer armed above
  // still runs, so a waiting state gets its time-out.
  const Status status = prox_ == nullptr
                            ? spu::kNotReady
                            : SPU_service_command(prox_, spu::proximity::command::kSubscribe,
                                                  base::BytesOf(request), nullptr, this);
  if (verbose_ != 0) {
    SPU_INFO("%s brevant success:%s", on ? "Subscribe to" : "Unsubscribe from",
             status == spu::kOk ? "YES" : "NO");
  }
}

void FolioCover::SendCoverReport(uint8_t closed, uint8_t unknown) {
  // Byte 0 keeps the report ID; bit 0 of byte 1 is closed and bit 1 unknown, so closed 1 with
  // unknown 1 gives 0x03.
  cover_report_[1] = static_cast<uint8_t>(closed | unknown << 1);
  // Given for every report that is not closed, including an unknown one, and before the event is
  // dispatched.
  if (closed == 0) SPU_send_wake_hint(0);
  SPU_sshb_profile_event(profile::kCoverReport, closed, unknown);
  if (verbose_ != 0) {
    SPU_INFO("Cover report state:0x%x unknown:0x%x options:0x%x ts:%llu", closed, unknown,
             static_cast<unsigned>(kEventOptions), Now());
  }
  Stamp(closed != 0 ? kLastClosedReport : kLastOpenReport);
  SPU_service_dispatch_event(descriptor(), kEventOptions, SPU_get_current_timestamp(),
                             std::as_bytes(std::span(cover_report_)));
}

void FolioCover::SendAttachReport(uint8_t state) {
  // Shared by the attach and case sensors, so byte 1 holds whichever of them reported last.
  attach_report_[1] = state;
  SPU_sshb_profile_event(profile::kAttachReport, state);
  if (verbose_ != 0) {
    SPU_INFO("Attach report state:0x%x options:0x%x ts:%llu", state,
             static_cast<unsigned>(kEventOptions), Now());
  }
  SPU_service_dispatch_event(descriptor(), kEventOptions, SPU_get_current_timestamp(),
                             std::as_bytes(std::span(attach_report_)));
}

SPUService* aopfw::CreateFolioCoverService() { return spu::MakeStatic<FolioCover>(); }
