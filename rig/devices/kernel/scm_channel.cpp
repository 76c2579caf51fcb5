/*
 * Decides when a sensor channel wants a run and puts the resulting samples in a ring in memory.
 * The period timer, the trigger input, a single-run write or an unfinished chain makes WantsRun
 * true. The owner then calls BeginRun for the program words, and later either EndRun with the
 * sample or AbortRun. Settings and ring pointers live in registers_, while status such as full_
 * and overrun_ is held in fields and merged into the control register when it is read.
 */
#include "rig/devices/kernel/scm_channel.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace rig {
namespace {

namespace scm = kernel::wire::scm;
using namespace scm::channel;

constexpr uint32_t kBlockSize = scm::ChannelBlock(1) - scm::ChannelBlock(0);
// These control bits are reported from fields. They are stripped before a write is stored, since
// Read combines with OR and a stored one would show for good.
constexpr uint32_t kHardwareBits =
    kIdle.mask() | kSingleRun.mask() | kOverrun.mask() | kBufferFull.mask();

}  // namespace

ScmChannel::ScmChannel(Board& board, std::function<void()> changed)
    : board_(board),
      changed_(std::move(changed)),
      registers_(kBlockSize),
      period_timer_(board, [this] { OnPeriod(); }) {}

bool ScmChannel::Control(base::Bit bit) const { return bit.in(Register(kControl)); }

bool ScmChannel::IsExternal() const { return kExternalProgram.in(Register(kProgramLength)); }

uint32_t ScmChannel::chip_selects() const { return Register(kChipSelects); }

scm::BusDescriptor ScmChannel::Descriptor() const {
  return board_.bus().Load<scm::BusDescriptor>(Address(kDescriptorAddress));
}

uint32_t ScmChannel::Read(uint32_t offset) const {
  if (offset != kControl) return Register(offset);
  return Register(kControl) | kIdle.of(!running_) | kSingleRun.of(single_run_) |
         kOverrun.of(overrun_) | kBufferFull.of(full_);
}

void ScmChannel::Write(uint32_t offset, uint32_t value) {
  if (offset == kControl) return WriteControl(value);
  registers_.Poke32(offset, value);
  switch (offset) {
    case kAddressing:
      if (kEventAcknowledge.in(value)) event_without_ring_ = false;
      // The acknowledge bit acts once and is stored as zero. The trigger is sensed again because
      // this register also holds its polarity.
      registers_.Poke32(offset, kEventAcknowledge.with(value, false));
      SenseTrigger();
      break;
    case kPeriod:
      RestartPeriod();
      break;
    case kSample:
      if (!kLoadStrobe.in(value)) break;
      registers_.Poke32(offset, kLoadStrobe.with(value, false));
      // The strobe rewinds the write pointer to the start of the ring.
      registers_.Poke64(kWritePointer, Address(kRingAddress));
      full_ = false;
      break;
    case kReadPointer:
      // Equal pointers can mean empty or full, and full_ tells them apart: moving the read pointer
      // means space was freed, while a write pointer that meets the read pointer means full.
      full_ = false;
      break;
    case kWritePointer:
      full_ = Address(kWritePointer) == Address(kReadPointer);
      break;
  }
}

void ScmChannel::WriteControl(uint32_t value) {
  // This compares with the old control word, so it has to come before the new one is stored.
  // Disabling drops pending requests and abandons a chain.
  if (Control(kEnable) && !kEnable.in(value)) {
    single_run_ = requested_ = false;
    element_ = 0;
  }
  registers_.Poke32(kControl, value & ~kHardwareBits);
  if (kSingleRun.in(value)) {
    single_run_ = true;
    NoteEvent();
  }
  if (kOverrun.in(value)) overrun_ = false;
  SenseTrigger();
}

// What asks for a run.

void ScmChannel::RestartPeriod() {
  period_timer_.Stop();
  if (!kPeriodEnable.in(Register(kPeriod))) return;
  // The field holds the period less one: 999 gives 1000 ticks, and 0 gives one tick.
  next_period_ = board_.Counter() + base::Ticks(kPeriodLessOne.in(Register(kPeriod)) + 1);
  period_timer_.StartAt(board_.TimeOf(next_period_));
}

void ScmChannel::OnPeriod() {
  if (Control(kEnable)) {
    // This is a flag and not a count, so periods that pass before the run begins merge into one
    // run.
    requested_ = true;
    NoteEvent();
  }
  if (Control(kEnable) && kOneShot.in(Register(kTransfer))) {
    registers_.Poke32(kPeriod, kPeriodEnable.with(Register(kPeriod), false));
  } else {
    // The next time is added to the planned one, not to the current counter, so late handling does
    // not make the period drift. A disabled channel keeps its timer going but asks for nothing.
    next_period_ += base::Ticks(kPeriodLessOne.in(Register(kPeriod)) + 1);
    period_timer_.StartAt(board_.TimeOf(next_period_));
  }
  changed_();
}

void ScmChannel::SetTriggerInput(bool level) {
  trigger_input_ = level;
  SenseTrigger();
  changed_();
}

/// Arming the trigger while its input is already active counts as an edge.
void ScmChannel::SenseTrigger() {
  const bool active = Control(kEnable) && Control(kTriggered) &&
                      trigger_input_ == kTriggerActiveHigh.in(Register(kAddressing));
  // The exchange records the new state in every case; only a change from inactive to active goes
  // on to ask for a run.
  if (std::exchange(trigger_active_, active) || !active) return;
  requested_ = true;
  NoteEvent();
  if (kOneShot.in(Register(kTransfer))) {
    registers_.Poke32(kControl, kTriggered.with(Register(kControl), false));
    // Forgetting the active state lets firmware arm the trigger again and get a run even if the
    // input never went inactive.
    trigger_active_ = false;
  }
}

void ScmChannel::NoteEvent() { event_time_ = board_.CounterAt(board_.EventTime()).count(); }

bool ScmChannel::WantsRun() const {
  return Control(kEnable) && (single_run_ || requested_ || element_ != 0);
}

// Runs.

std::vector<uint32_t> ScmChannel::BeginRun() {
  running_ = true;
  // Requests are consumed only at the first program of a chain. A single run is served first and
  // leaves requested_ set for a run of its own; clearing requested_ here, not at the end, keeps a
  // request that arrives during the run.
  if (element_ == 0) {
    serving_single_run_ = single_run_;
    if (!single_run_) requested_ = false;
  }
  // A run that waited for the module behind another channel's still carries its own event's time.
  registers_.Poke64(kLastEventTime, event_time_);
  std::vector<uint32_t> program(kProgramWords.in(Register(kProgramLength)));
  const size_t bytes = std::span(program).size_bytes();
  if (bytes != 0) {
    // Programs of a chain lie back to back: with 3 words each, element 2 starts 24 bytes after the
    // first.
    const uint64_t address = Address(kProgramAddress) + element_ * bytes;
    std::memcpy(program.data(), board_.bus().Bytes(address, bytes).data(), bytes);
  }
  return program;
}

void ScmChannel::AbortRun() {
  running_ = false;
  element_ = 0;
}

void ScmChannel::EndRun(std::span<const uint32_t> sample) {
  running_ = false;
  ++runs_;
  const bool has_ring = RingBytes() != 0 && Stride() != 0;
  if (has_ring) Store(sample);
  // A linked count of 2 gives three programs, elements 0 to 2. Disabling the channel during a run
  // ends the chain here.
  if (IsExternal() && Control(kEnable) && element_ < kLinkedCount.in(Register(kTransfer))) {
    // The next program of the chain is asked for as this one ends.
    ++element_;
    NoteEvent();
    return;
  }
  element_ = 0;
  // Only a run that began as a single run clears the flag, so one asked for during a periodic run
  // stays pending.
  if (serving_single_run_) single_run_ = false;
  if (!has_ring) event_without_ring_ = true;
}

// The ring.

uint32_t ScmChannel::Stride() const {
  return kWordsPerSample.in(Register(kSample)) +
         (kTimestamps.in(Register(kTransfer)) ? scm::kTimestampWords : 0);
}

uint64_t ScmChannel::RingBytes() const { return Register(kRingWords) * sizeof(uint32_t); }

uint64_t ScmChannel::SamplesHeld() const {
  if (RingBytes() == 0 || Stride() == 0) return 0;
  // Adding the ring size first keeps the unsigned difference from wrapping. With a 64-byte ring,
  // write pointer 0x1010 and read pointer 0x1030, 32 bytes are held, or two samples of 4 words. A
  // full ring would give 0 here, hence the separate case.
  const uint64_t ahead = Address(kWritePointer) + RingBytes() - Address(kReadPointer);
  return (full_ ? RingBytes() : ahead % RingBytes()) / (Stride() * sizeof(uint32_t));
}

void ScmChannel::Store(std::span<const uint32_t> sample) {
  // A full ring keeps its old samples and drops the new one.
  if (full_) {
    overrun_ = true;
    return;
  }
  std::vector<uint32_t> record;
  if (kTimestamps.in(Register(kTransfer))) {
    const uint64_t event = Address(kLastEventTime);
    record = {scm::Timestamp::kHighBits.as<uint32_t>(base::High32(event)), base::Low32(event)};
  }
  record.insert(record.end(), sample.begin(), sample.end());
  // The record is padded with zeros or cut to the stride, so the pointer moves by the same amount
  // whatever the run returned.
  record.resize(Stride());

  const std::span<const std::byte> bytes = std::as_bytes(std::span(record));
  board_.bus().StoreBytes(Address(kWritePointer), bytes);
  // In a 64-byte ring at 0x1000, a 16-byte record at 0x1030 brings the pointer back to 0x1000. The
  // modulo needs a ring size other than zero, which EndRun checks before calling.
  const uint64_t next =
      (Address(kWritePointer) + bytes.size() - Address(kRingAddress)) % RingBytes();
  registers_.Poke64(kWritePointer, Address(kRingAddress) + next);
  full_ = Address(kWritePointer) == Address(kReadPointer);
}

bool ScmChannel::HasDataEvent() const {
  if (!Control(kDataInterrupt)) return false;
  // A watermark of 0 counts as 1, so an empty ring does not raise the event. A full ring raises it
  // even if the watermark is out of reach.
  const uint64_t watermark = std::max<uint64_t>(kWatermark.in(Register(kControl)), 1);
  return event_without_ring_ || full_ || SamplesHeld() >= watermark;
}

bool ScmChannel::HasType1Event() const { return Control(kType1Interrupt) && overrun_; }

}  // namespace rig
