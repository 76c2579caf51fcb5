/*
 * Runs the programs of several sensor channels one at a time over I2C or SPI. Update is the
 * scheduler: if the module is running, has no error and is not busy, it passes the first channel
 * that wants a run to Begin. Begin plays the whole program at once but holds the sample in run_
 * until run_timer_ calls Finish, which gives it to the channel and calls Update for the next run.
 * Register writes and channel callbacks also end in Update, so the interrupt lines follow the
 * channels' state.
 */
#include "rig/devices/kernel/scm.h"

#include <algorithm>
#include <utility>

#include "kernel/dev/wire/i2c.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

using namespace kernel::wire::scm;

constexpr Duration kFetchTime = 1us;
constexpr uint32_t kBusClockHertz = 3'000'000;

}  // namespace

Scm::Scm(Board& board, const std::string& name, uint64_t base, I2cMaster* i2c)
    : Storage(kWindowSize), i2c_(i2c), run_timer_(board, [this] { Finish(); }) {
  board.bus().AddDevice(name, base, kWindowSize, *this);
  // Channels must stay where they are, since trigger callbacks and run_ refer to them by address;
  // a deque does not move its elements when it grows at the end.
  for (uint32_t i = 0; i < kMostChannels; ++i) channels_.emplace_back(board, [this] { Update(); });
}

void Scm::ConnectTrigger(uint32_t channel, Line& line) {
  line.Connect([&target = channels_.at(channel)](bool level) { target.SetTriggerInput(level); });
}

void Scm::RaiseError(uint64_t status) {
  // While error_ is set Update begins no new run, though one already under way still finishes.
  // Only Reset clears it.
  error_ = status;
  error_interrupt_.Set(true);
}

bool Scm::IsRunning() const {
  const uint32_t word = Peek32(kControl);
  return control::kRun.in(word) && !control::kReset.in(word) && (word & control::kFreeze) == 0;
}

ScmChannel* Scm::ChannelAt(uint64_t offset, uint32_t& within) {
  if (offset < ChannelBlock(0) || offset >= ChannelBlock(kMostChannels)) return nullptr;
  // The block size is the distance between two neighbouring blocks. An offset 8 bytes into block 2
  // gives index 2 and `within` 8; `within` is left unset when the answer is null.
  const uint32_t index = (offset - ChannelBlock(0)) / (ChannelBlock(1) - ChannelBlock(0));
  within = offset - ChannelBlock(index);
  return &channels_[index];
}

uint32_t Scm::Events(bool (ScmChannel::*has_event)() const) const {
  uint32_t events = 0;
  for (uint32_t i = 0; i < kMostChannels; ++i) events |= EventOf(i).of((channels_[i].*has_event)());
  return events;
}

uint64_t Scm::Read(uint64_t offset, unsigned size) {
  if (uint32_t within; const ScmChannel* target = ChannelAt(offset, within)) {
    return target->Read(within);
  }
  switch (offset) {
    case kControl:
      // Idle is worked out from run_ on each read, so the stored bit does not matter.
      return control::kIdle.with(Peek32(kControl), !run_);
    case kStatusLow:
      return base::Low32(error_.value_or(0));
    case kStatusHigh:
      return base::High32(error_.value_or(0));
    case kDataEvents:
      return Events(&ScmChannel::HasDataEvent);
    case kType1Events:
      return Events(&ScmChannel::HasType1Event);
    case kErrorState:
      return kErrorPending.of(error_.has_value());
    default:
      return Peek(offset, size);
  }
}

void Scm::Write(uint64_t offset, unsigned size, uint64_t value) {
  if (size != sizeof(uint32_t)) Fail("%u-byte write to a sensor control module", size);
  if (uint32_t within; ScmChannel* target = ChannelAt(offset, within)) {
    target->Write(within, value);
  } else {
    Poke32(offset, value);
    if (offset == kControl && control::kReset.in(value)) Reset();
  }
  // Channel writes do not call back, so this call is what starts a run they ask for and drops an
  // interrupt they acknowledge.
  Update();
}

/// The channels keep their settings and their samples.
void Scm::Reset() {
  if (run_) run_->channel->AbortRun();
  run_.reset();
  // The timer must stop along with run_, because Finish dereferences run_ without checking it.
  run_timer_.Stop();
  error_.reset();
  error_interrupt_.Set(false);
}

void Scm::Update() {
  if (!run_ && !error_ && IsRunning()) {
    // The search starts at channel 0 each time, so a lower channel can run between two programs of
    // a higher channel's chain.
    const auto next = std::ranges::find_if(channels_, &ScmChannel::WantsRun);
    if (next != channels_.end()) Begin(*next);
  }
  data_interrupt_.Set(Events(&ScmChannel::HasDataEvent) != 0);
  type1_interrupt_.Set(Events(&ScmChannel::HasType1Event) != 0);
}

void Scm::Begin(ScmChannel& channel) {
  // The run is noted first: a chip may change a trigger line while it is being read.
  run_ = Run{.channel = &channel};
  const std::vector<uint32_t> program = channel.BeginRun();
  // The timer is not started, so run_ stays set and blocks further runs until Reset. The flag is
  // spent on this one run.
  if (std::exchange(hang_next_run_, false)) return;
  if (i2c_ != nullptr) {
    PlayI2c(program, *run_);
  } else {
    PlaySpi(program, *run_);
  }
  run_timer_.Start(kFetchTime + run_->duration);
}

void Scm::PlayI2c(std::span<const uint32_t> program, Run& run) {
  const I2cMaster::Outcome outcome = i2c_->Play(program);
  run.sample.assign(outcome.received.begin(), outcome.received.end());
  run.duration = outcome.duration;
  run.acknowledged = outcome.acknowledged;
}

void Scm::PlaySpi(std::span<const uint32_t> program, Run& run) {
  const BusDescriptor bus = run.channel->Descriptor();
  // The width is 8, 16 or 32 bits for a field of 0, 1 or 2.
  const unsigned word_bits = 8 << descriptor::kLog2WordBytes.in(bus.flags);
  std::vector<SpiSlave*> selected;
  for (const auto [chip_select, slave] : spi_slaves_) {
    if (base::Bit{chip_select}.in(run.channel->chip_selects())) selected.push_back(slave);
  }

  // The chips stay selected across the whole program, not word by word.
  for (SpiSlave* slave : selected) slave->Select();
  for (const uint32_t word : program) {
    uint32_t answer = 0;
    for (unsigned shift = 0; shift < word_bits; shift += 8) {
      uint8_t byte = UINT8_MAX;
      // Answers of several selected chips are combined with AND: 0xF0 and 0x3C give 0x30. With no
      // chip selected the byte stays 0xFF. The lowest byte is exchanged first.
      for (SpiSlave* slave : selected) byte &= slave->Exchange(word >> shift);
      answer |= uint32_t{byte} << shift;
    }
    run.sample.push_back(answer);
  }
  for (SpiSlave* slave : selected) slave->Deselect();

  // The descriptor gives the bit rate: the chosen clock already divided by the channel's divider.
  const uint32_t clock = descriptor::kBusClock.in(bus.flags) ? kBusClockHertz : base::kCounterHz;
  const uint32_t bits_per_second = bus.clock_ratio != 0 ? bus.clock_ratio : clock;
  // Four words of 16 bits at 1,000,000 bits per second take 64 us. A zero ratio falls back to the
  // undivided clock, which also avoids a division by zero.
  run.duration = Duration(1s) * (program.size() * word_bits) / bits_per_second;
}

void Scm::Finish() {
  // run_ is emptied first so that the Update at the end can begin the next run.
  const Run run = *std::exchange(run_, std::nullopt);
  if (run.acknowledged) {
    run.channel->EndRun(run.sample);
  } else {
    // The module halts; it is the master that interrupts.
    run.channel->AbortRun();
    error_ = status::kBusError.mask();
    // i2c_ is not null here: only PlayI2c can make a run unacknowledged.
    i2c_->RaiseError(kernel::wire::i2c::status::kNotAcknowledged.mask());
  }
  Update();
}

}  // namespace rig
