#include "kernel/dev/spmi.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/wire.h"
#include "kernel/dev/support.h"
#include "kernel/dev/wire/bit_array.h"

namespace {

using namespace kernel::wire::spmi;
using CommandGuard = kernel::GuardUnlessMasked<kernel::LockGuard>;

constexpr mrl_interrupt_id kCompletion = kernel::wire::ExternalInterrupt(kCompletionBit);

/// What the FIFOs hold, with the command words.
constexpr size_t kMostBytesPerRound = 168;

/// A round lasts microseconds and every look at the pending word is a bus access, so the spin for
/// its completion looks less often as it goes on, at most once in this many relaxes.
constexpr uint32_t kMostRelaxesPerLook = 4;

constexpr uint32_t kResetPolls = 1000;
constexpr base::Micros kResetPollInterval{50};

/// As `kernel::PollFor`, looking at `done()` less often as the wait grows.
[[nodiscard]] bool PollBackingOff(base::Micros limit, auto done) {
  uint32_t relaxes = 1;
  return kernel::PollFor(limit, done, [&] {
    hal::relax(relaxes);
    relaxes = std::min(2 * relaxes, kMostRelaxesPerLook);
  });
}

uint32_t CommandWord(Opcode opcode, uint8_t slave, bool priority, size_t length = 1) {
  return command::kCode.of(std::to_underlying(opcode) + length - 1) | command::kSlave.of(slave) |
         command::kPriority.of(priority);
}

}  // namespace

MRL_status mrl_spmi_controller::Init() {
  MRL_TRY(MapRegisters());
  MRL_lock_init(&lock_);
  MRL_TRY(MRL_semaphore_init(&completion_));
  MRL_TRY(events_.Control(MRL_DEV_INIT));
  if (config_.reset_channel) MRL_TRY(ResetChannel());
  MRL_TRY(config_.interrupt_controller->AttachAndEnable(
      config_.interrupt, mrl_interrupt_handler::To<&mrl_spmi_interrupt::Serve>(&events_)));
  return events_.Attach(kCompletion, {_mrl_semaphore_signal_callback, &completion_});
}

MRL_status mrl_spmi_controller::ResetChannel() {
  const uint32_t reset = ChannelReset(config_.channel);
  registers().write32(reset, 1);
  for (uint32_t poll = 0; poll < kResetPolls; ++poll) {
    if (registers().read32(reset) == 0) return MRL_ST_OK;
    _mrl_dev_spin_delay(kResetPollInterval);
  }
  return MRL_ST_TIMED_OUT;
}

MRL_status mrl_spmi_controller::RunSequence(const Sequence& sequence) {
  const CommandGuard guard(lock_);
  const size_t length = sequence.data.size() + sequence.buffer.size();
  for (size_t begin = 0; begin < length; begin += kMostBytesPerRound) {
    MRL_TRY(RunRound(sequence, begin, std::min(begin + kMostBytesPerRound, length)));
  }
  return MRL_ST_OK;
}

MRL_status mrl_spmi_controller::RunRound(const Sequence& sequence, size_t begin, size_t end) {
  const size_t step = sequence.bytes_per_command;
  const bool reading = !sequence.buffer.empty();
  DiscardStaleResponses();
  for (size_t at = begin; at < end; at += step) {
    const size_t length = std::min(step, end - at);
    Queue(CommandWord(sequence.opcode, sequence.slave, sequence.priority, length) |
              command::kAddress.of(sequence.address + at) | command::kLast.of(at + length == end),
          reading ? Data() : sequence.data.subspan(at, length));
  }
  MRL_TRY(AwaitCompletion());

  // Every response is taken, also after a failed one, or it would answer the next command.
  MRL_status result = MRL_ST_OK;
  for (size_t at = begin; at < end; at += step) {
    const Buffer reply = reading ? sequence.buffer.subspan(at, std::min(step, end - at)) : Buffer();
    if (const MRL_status status = TakeResponse(reply); MRL_ST_IS_ERROR(status)) result = status;
  }
  return result;
}

MRL_status mrl_spmi_controller::RunSingle(uint32_t word, Buffer reply) {
  const CommandGuard guard(lock_);
  DiscardStaleResponses();
  Queue(word | command::kLast.mask(), {});
  MRL_TRY(AwaitCompletion());
  return TakeResponse(reply);
}

void mrl_spmi_controller::DiscardStaleResponses() {
  if (!std::exchange(timed_out_, false)) return;
  while (!kNoResponse.in(block().read32(kStatus))) block().read32(kResponseFifo);
  events_.Acknowledge(kCompletion);
  MRL_semaphore_try(&completion_);
}

void mrl_spmi_controller::Queue(uint32_t word, Data data) {
  if (command::kLast.in(word)) {
    awaiting_interrupt_ = !config_.polling && MRL_are_interrupts_enabled();
    if (awaiting_interrupt_) events_.Enable(kCompletion, true);
  }
  const hal::Window fifo = block();
  fifo.write32(kCommandFifo, word);
  for (size_t at = 0; at < data.size(); at += sizeof(uint32_t)) {
    uint32_t packed = 0;
    // Whole words at once; only a short tail goes byte by byte.
    if (data.size() - at >= sizeof packed) {
      std::memcpy(&packed, data.data() + at, sizeof packed);
    } else {
      std::ranges::copy(data.subspan(at), base::WritableBytesOf(packed).begin());
    }
    fifo.write32(kCommandFifo, packed);
  }
}

MRL_status mrl_spmi_controller::AwaitCompletion() {
  if (awaiting_interrupt_) {
    timed_out_ = MRL_ST_IS_ERROR(kernel::WaitFor(config_.timeout, completion_));
    events_.Enable(kCompletion, false);
  } else {
    // Taken once: the spin reads one register and nothing else.
    const hal::Window pending =
        block().at(kernel::wire::WordOfBit(kInterruptPending, kCompletionBit));
    timed_out_ = !PollBackingOff(config_.timeout, [pending] {
      return pending.read32(0) & kernel::wire::MaskOfBit(kCompletionBit);
    });
    events_.Acknowledge(kCompletion);
  }
  return timed_out_ ? MRL_ST_TIMED_OUT : MRL_ST_OK;
}

/// `reply` is empty for a command that reads nothing.
MRL_status mrl_spmi_controller::TakeResponse(Buffer reply) {
  const hal::Window fifo = block();
  const uint32_t word = fifo.read32(kResponseFifo);
  if (reply.empty()) return response::kAcknowledged.in(word) ? MRL_ST_OK : MRL_ST_NOT_READY;
  for (size_t at = 0; at < reply.size(); at += sizeof(uint32_t)) {
    const uint32_t packed = fifo.read32(kResponseFifo);
    if (reply.size() - at >= sizeof packed) {
      std::memcpy(reply.data() + at, &packed, sizeof packed);
    } else {
      std::ranges::copy(base::BytesOf(packed).first(reply.size() - at), reply.begin() + at);
    }
  }
  const uint64_t all_bytes = base::LowBits(reply.size());
  return (response::kGoodBytes.in(word)&all_bytes) == all_bytes ? MRL_ST_OK : MRL_ST_BAD_CHECKSUM;
}

MRL_status mrl_spmi_controller::ExtendedWrite(uint8_t slave, uint16_t address, Data data,
                                              bool priority) {
  return RunSequence({Opcode::kExtendedWrite, kMostExtendedBytes, slave, address, priority, data});
}

MRL_status mrl_spmi_controller::ExtendedRead(uint8_t slave, uint16_t address, Buffer buffer,
                                             bool priority) {
  return RunSequence(
      {Opcode::kExtendedRead, kMostExtendedBytes, slave, address, priority, {}, buffer});
}

MRL_status mrl_spmi_controller::ExtendedWriteLong(uint8_t slave, uint16_t address, Data data,
                                                  bool priority) {
  return RunSequence({Opcode::kExtendedWriteLong, kMostLongBytes, slave, address, priority, data});
}

MRL_status mrl_spmi_controller::ExtendedReadLong(uint8_t slave, uint16_t address, Buffer buffer,
                                                 bool priority) {
  return RunSequence(
      {Opcode::kExtendedReadLong, kMostLongBytes, slave, address, priority, {}, buffer});
}

MRL_status mrl_spmi_controller::RegisterZeroWrite(uint8_t slave, uint8_t value, bool priority) {
  if (value > command::kRegisterZeroData.max()) return MRL_ST_BAD_ARGUMENT;
  return RunSingle(CommandWord(Opcode::kRegisterZeroWrite, slave, priority) |
                       command::kRegisterZeroData.of(value),
                   {});
}

MRL_status mrl_spmi_controller::WakeUp(uint8_t slave, bool priority) {
  return RunSingle(CommandWord(Opcode::kWakeUp, slave, priority), {});
}

MRL_status mrl_spmi_controller::RegisterWrite(uint8_t slave, uint8_t address, uint8_t value,
                                              bool priority) {
  return RunSingle(CommandWord(Opcode::kRegisterWrite, slave, priority) |
                       command::kRegister.of(address) | command::kData.of(value),
                   {});
}

MRL_status mrl_spmi_controller::RegisterRead(uint8_t slave, uint8_t address, uint8_t& value,
                                             bool priority) {
  return RunSingle(
      CommandWord(Opcode::kRegisterRead, slave, priority) | command::kRegister.of(address),
      base::WritableBytesOf(value));
}

MRL_status mrl_spmi_controller::OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) {
  if (operation == MRL_DEV_INIT) return Init();
  if (operation == MRL_DEV_IDLE || operation == MRL_DEV_WAKE) return events_.Control(operation);
  return IgnoreCommon(operation);
}

mrl_method_table mrl_spmi_controller::methods() const {
  using kernel::kMethod;
  using Self = mrl_spmi_controller;
  static MRL_METHOD_TABLE kTable[20] = {
      [0] = kMethod<&Self::Control>,
      [3 ... 4] = kMethod<&Self::NothingToDo>,
      [5 ... 6] = kMethod<&Self::Unsupported>,
      [7] = kMethod<&Self::ExtendedWrite>,
      [8] = kMethod<&Self::ExtendedRead>,
      [9] = kMethod<&Self::ExtendedWriteLong>,
      [10] = kMethod<&Self::ExtendedReadLong>,
      [11] = kMethod<&Self::RegisterZeroWrite>,
      [12 ... 14] = kMethod<&Self::Unsupported>,
      [15] = kMethod<&Self::WakeUp>,
      [16] = kMethod<&Self::Unsupported>,
      [17] = kMethod<&Self::RegisterWrite>,
      [18] = kMethod<&Self::RegisterRead>,
      [19] = kMethod<&Self::SetParameter>,
  };
  return kTable;
}
