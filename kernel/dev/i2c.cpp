// Set-up, power and interrupts of the I2C master. Its transactions are in i2c_transactions.cpp.
#include "kernel/dev/i2c.h"

#include <algorithm>

#include "kernel/dev/support.h"
#include "kernel/dev/wire/bit_array.h"
#include "kernel/dev/wrapper_icu.h"
#include "kernel/endpoints/crashlog.h"

namespace {

using namespace kernel::wire::i2c;
using PowerGuard = kernel::GuardUnlessMasked<kernel::LockGuard>;

constexpr base::Micros kResetDuration{1};

// Several bits may be set at once, and the order decides: a word with both a transfer timeout and
// a missing acknowledgement gives MRL_ST_TIMED_OUT.
MRL_status BusErrorOf(uint32_t word) {
  if (status::kClockTimeout.in(word) || status::kTransferTimeout.in(word)) return MRL_ST_TIMED_OUT;
  if (status::kJammed.in(word) != 0) return MRL_ST_TRANSFER_ERROR;
  if (status::kNotAcknowledged.in(word)) return MRL_ST_NOT_FOUND;
  return MRL_ST_OK;
}

}  // namespace

MRL_status mrl_i2c_controller::Init() {
  MRL_TRY(MapRegisters());
  if (std::ranges::find(config_.timing, 0u) != config_.timing.end()) return MRL_ST_BAD_ARGUMENT;
  // Made before the handler is attached, because OnInterrupt signals it.
  MRL_TRY(MRL_semaphore_init(&completion_));
  MRL_TRY(MRL_dev_wrapper_icu.Attach(
      config_.interrupt, mrl_interrupt_handler::To<&mrl_i2c_controller::OnInterrupt>(this)));

  // Without a power manager the master counts as on. A master that is on starts with a count of 1,
  // so a single PowerDown switches it off; one that is off is programmed by the first PowerUp.
  mrl_domain_state state = mrl_domain_state::kOn;
  if (config_.power_manager != nullptr) config_.power_manager->GetState(config_.power_key, state);
  if (state == mrl_domain_state::kOn) {
    powered_count_ = 1;
    Program();
  }
  const auto writer = [](void* self, std::span<std::byte> space) {
    return static_cast<mrl_i2c_controller*>(self)->WriteCrashSection(space);
  };
  return MRL_crashlog_register_handler(CrashSection::kTag, CrashSection::kVersion, writer, this);
}

void mrl_i2c_controller::Program() {
  const hal::Window regs = registers();
  for (uint32_t word = 0; word < kTimingWords; ++word) {
    regs.write32(kernel::wire::WordAt(kTiming, word), config_.timing[word]);
  }
  regs.write32(kControl, control::kStartUp | control::kDivider.of(clock_divider_));
  regs.write32(kSetup, kSetupValue);
  // Writing back the bits that were read clears events already latched, before WatchBus lets them
  // interrupt.
  regs.write32(kStatus, regs.read32(kStatus));
  WatchBus();
  // Lets ReportBusError see that its callback has programmed the master again.
  ++times_programmed_;
}

/// The state between transactions: only a bus-error callback is interrupted for.
void mrl_i2c_controller::WatchBus() {
  // Set before the interrupt is enabled, since OnInterrupt chooses its path by the mode.
  mode_ = Mode::kWatchingBus;
  registers().write32(kInterruptMask,
                      on_bus_error_ ? status::kBusErrorInterrupts : status::kEnded.mask());
  MRL_dev_wrapper_icu.Enable(config_.interrupt, bool{on_bus_error_});
}

void mrl_i2c_controller::FlushFifos() { registers().set32(kControl, control::kFlushFifos.mask()); }

MRL_status mrl_i2c_controller::Reinitialize() {
  if (config_.power_manager != nullptr) {
    MRL_TRY(config_.power_manager->PulseReset(config_.power_key, kResetDuration, false));
  }
  // A master that is off is left alone; PowerUp programs it later with the timing and divider then
  // stored.
  if (powered_count_ != 0) Program();
  return MRL_ST_OK;
}

MRL_status mrl_i2c_controller::PowerUp() {
  const PowerGuard guard(lock_);
  if (powered_count_ == 0) {
    if (config_.power_manager != nullptr) {
      // A failure returns before the count rises, so the next PowerUp tries again from 0.
      MRL_TRY(config_.power_manager->SetState(config_.power_key, mrl_domain_state::kOn));
    }
    Program();
  }
  ++powered_count_;
  return MRL_ST_OK;
}

MRL_status mrl_i2c_controller::PowerDown() {
  const PowerGuard guard(lock_);
  // With two users the first call lowers the count to 1 and returns, and the second reaches 0 and
  // goes on. A call at 0 does nothing, so the count cannot wrap.
  if (powered_count_ == 0 || --powered_count_ != 0) return MRL_ST_OK;
  // Comes before the power goes, so that the handler does not run against registers that are
  // switched off.
  MRL_interrupt_disable(config_.interrupt);
  if (config_.power_manager == nullptr) return MRL_ST_OK;
  return config_.power_manager->SetState(config_.power_key, mrl_domain_state::kOff);
}

void mrl_i2c_controller::SetBusErrorCallback(mrl_callback<MRL_status> callback) {
  const PowerGuard guard(lock_);
  // The handler must not run a callback that is half replaced. WatchBus enables the interrupt
  // again if there is a new one; with the power off the callback is just stored until Program
  // runs.
  MRL_interrupt_disable(config_.interrupt);
  on_bus_error_ = callback;
  if (powered_count_ != 0) WatchBus();
}

void mrl_i2c_controller::OnInterrupt() {
  if (mode_ == Mode::kWatchingBus && on_bus_error_) {
    ReportBusError();
  } else if (mode_ == Mode::kAwaitingBlockLength &&
             status::kReceiveNotEmpty.in(registers().read32(kStatus))) {
    ContinueBlockRead();
  } else {
    // Wakes whoever waits on the completion. The status is not cleared here, so the line is
    // switched off to keep the same event from interrupting over and over.
    MRL_interrupt_disable(config_.interrupt);
    MRL_semaphore_signal(&completion_);
  }
}

void mrl_i2c_controller::ReportBusError() {
  // Read before the callback, and the same word is written back afterwards, so an error that
  // arises in between stays latched.
  const uint32_t word = registers().read32(kStatus);
  const uint32_t times_programmed = times_programmed_;
  on_bus_error_(BusErrorOf(word));
  // A callback that has set the master up again has done both of these, and may have restarted
  // the traffic: they would now hit that, or hide its errors.
  if (times_programmed_ != times_programmed) return;
  FlushFifos();
  registers().write32(kStatus, word);
}

size_t mrl_i2c_controller::WriteCrashSection(std::span<std::byte> space) const {
  // The registers are read only while the master is powered; otherwise the section is empty.
  if (powered_count_ == 0) return 0;
  const hal::Window regs = registers();
  CrashSection section{.status = regs.read32(kStatus),
                       .counts = regs.read32(kCounts),
                       .transfer_status = regs.read32(kTransferStatus),
                       .interrupt_mask = regs.read32(kInterruptMask)};
  kernel::NameDevice(section.name, config_.name, this);
  kernel::SectionPayload payload(space);
  payload.Append(section);
  return payload.size();
}

MRL_status mrl_i2c_controller::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                         mrl_argument out) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init();
    case MRL_DEV_REINIT:
      return Reinitialize();
    case MRL_DEV_IDLE:
      return PowerDown();
    case MRL_DEV_WAKE:
      return PowerUp();
    case MRL_I2C_SET_DIVIDER:
      if (argument.number() == 0) return MRL_ST_BAD_ARGUMENT;
      clock_divider_ = argument.number();
      // The divider reaches the hardware only through Program, so a change resets a powered master
      // and sets it up again.
      return Reinitialize();
    case MRL_I2C_SET_BUS_ERROR_CALLBACK:
      SetBusErrorCallback(mrl_callback<MRL_status>::From(argument, out));
      return MRL_ST_OK;
    default:
      return IgnoreCommon(operation);
  }
}

mrl_method_table mrl_i2c_controller::methods() const {
  using kernel::kMethod;
  using Self = mrl_i2c_controller;
  // Numbers 6 and 8 lead to the same method, and 1 and 2 have none.
  static MRL_METHOD_TABLE kTable[15] = {
      [0] = kMethod<&Self::Control>,
      [3] = kMethod<&Self::WriteBuffer>,
      [4] = kMethod<&Self::Read>,
      [5] = kMethod<&Self::Write>,
      [6] = kMethod<&Self::ReadWithCommand>,
      [7] = kMethod<&Self::QuickCommand>,
      [8] = kMethod<&Self::ReadWithCommand>,
      [9] = kMethod<&Self::WriteThenRead>,
      [10] = kMethod<&Self::BlockRead>,
      [11] = kMethod<&Self::BlockWrite>,
      [12] = kMethod<&Self::ProcessCall>,
      [13] = kMethod<&Self::BlockProcessCall>,
      [14] = kMethod<&Self::LineLevels>,
  };
  return kTable;
}
