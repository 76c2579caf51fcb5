// The SMBus transactions of the I2C master. Each is described as a `Transaction`, queued as command
// words in one go, and checked when the master reports the stop.
#include <algorithm>

#include "base/crc.h"
#include "base/wire.h"
#include "kernel/dev/i2c.h"
#include "kernel/dev/support.h"
#include "kernel/dev/wrapper_icu.h"

namespace {

using namespace kernel::wire::i2c;

constexpr uint32_t kDefaultMaxLength = 128;
constexpr size_t kMaxBlockProcessLength = 32;

constexpr uint32_t kErrors = status::kClockTimeout.mask() | status::kTransferTimeout.mask() |
                             status::kJammed.mask() | status::kBusy.mask();

constexpr std::byte AddressByte(uint8_t address, bool read) {
  return static_cast<std::byte>(address << 1 | (read ? 1 : 0));
}

constexpr uint32_t ReadAndStop(size_t count) {
  return command::kRead.mask() | command::kStop.mask() | command::kByte.of(count);
}

/// Feeds the command FIFO one word late, so that the last can still be given its stop, and keeps
/// the packet error code of the bytes sent.
class CommandWriter {
 public:
  explicit CommandWriter(hal::Window registers) : registers_(registers) {}

  void Start(std::byte address) { Send(address, command::kStart.mask()); }
  void Send(std::span<const std::byte> bytes) {
    for (const std::byte byte : bytes) Send(byte, 0);
  }
  void SendCode() { Send(std::byte{code_}, 0); }
  /// Writes the word held back with `bits` added, or writes it and then `word`.
  void FinishWith(uint32_t bits) { registers_.write32(kCommandFifo, *held_ | bits); }
  void FinishBefore(uint32_t word) {
    FinishWith(0);
    registers_.write32(kCommandFifo, word);
  }

  uint8_t code() const { return code_; }

 private:
  void Send(std::byte byte, uint32_t flags) {
    if (held_) FinishWith(0);
    held_ = flags | command::kByte.of(byte);
    code_ = base::Crc8({&byte, 1}, code_);
  }

  hal::Window registers_;
  std::optional<uint32_t> held_;
  uint8_t code_ = 0;
};

}  // namespace

MRL_status mrl_i2c_controller::WhilePowered(auto work) {
  const kernel::LockGuard guard(lock_);
  if (!config_.auto_power) return powered_count_ != 0 ? work() : MRL_ST_NOT_READY;
  MRL_TRY(PowerUp());
  const MRL_status result = work();
  PowerDown();
  return result;
}

MRL_status mrl_i2c_controller::Run(const Transaction& transaction) {
  if (!Fits(transaction)) return MRL_ST_BAD_ARGUMENT;
  return WhilePowered([&] {
    const MRL_status result = Exchange(transaction);
    WatchBus();
    return result;
  });
}

bool mrl_i2c_controller::Fits(const Transaction& transaction) const {
  const auto limit = [](uint32_t length) { return length != 0 ? length : kDefaultMaxLength; };
  size_t written = 1 + transaction.header.size() + transaction.data.size();
  if (!transaction.reads()) written += code_length();
  if (written > limit(config_.max_write_length)) return false;
  // A block's length is the device's to say, not the buffer's.
  if (transaction.block_length != nullptr) return true;
  return transaction.reply.size() + code_length() <=
         std::min<size_t>(limit(config_.max_read_length), command::kByte.max());
}

MRL_status mrl_i2c_controller::Exchange(const Transaction& transaction) {
  const bool block = transaction.block_length != nullptr;
  const hal::Window regs = registers();
  MRL_interrupt_disable(config_.interrupt);
  regs.write32(kStatus, regs.read32(kStatus));
  mode_ = block ? Mode::kAwaitingBlockLength : Mode::kTransaction;
  regs.write32(kInterruptMask, status::kEnded.mask() | status::kReceiveNotEmpty.of(block));
  const uint8_t code = QueueCommands(transaction);
  MRL_interrupt_enable(config_.interrupt);

  const MRL_status result = AwaitCompletion(transaction);
  if (MRL_ST_IS_ERROR(result) && config_.reset_on_error) {
    Reinitialize();
  } else if (MRL_ST_IS_ERROR(result)) {
    FlushFifos();
  }
  regs.write32(kStatus, regs.read32(kStatus));
  MRL_TRY(result);
  return transaction.reads() ? TakeReply(transaction, code) : MRL_ST_OK;
}

/// Answers the packet error code so far.
uint8_t mrl_i2c_controller::QueueCommands(const Transaction& transaction) {
  CommandWriter writer(registers());
  if (transaction.writes() || !transaction.reads()) {
    writer.Start(AddressByte(transaction.address, transaction.quick_read));
    writer.Send(transaction.header);
    writer.Send(transaction.data);
  }
  if (!transaction.reads()) {
    if (config_.packet_error_code && transaction.writes()) writer.SendCode();
    writer.FinishWith(command::kStop.mask());
    return writer.code();
  }
  writer.Start(AddressByte(transaction.address, true));
  // Of a block only the length is read for now: the interrupt asks for the rest.
  writer.FinishBefore(transaction.block_length != nullptr
                          ? command::kRead.mask() | command::kByte.of(1)
                          : ReadAndStop(transaction.reply.size() + code_length()));
  return writer.code();
}

void mrl_i2c_controller::ContinueBlockRead() {
  mode_ = Mode::kTransaction;
  registers().write32(kInterruptMask, status::kEnded.mask());
  block_length_ = registers().read32(kReceiveFifo);
  // The longest block does not fit one read command with its code; it then counts as short.
  registers().write32(kCommandFifo, ReadAndStop(std::min<size_t>(block_length_ + code_length(),
                                                                 command::kByte.max())));
}

MRL_status mrl_i2c_controller::AwaitCompletion(const Transaction& transaction) {
  if (const MRL_status waited = kernel::WaitFor(config_.timeout, completion_);
      MRL_ST_IS_ERROR(waited)) {
    MRL_interrupt_disable(config_.interrupt);
    MRL_semaphore_try(&completion_);
    return waited;
  }
  const uint32_t outcome = registers().read32(kStatus);
  const uint32_t fifos = registers().read32(kCounts);
  if (status::kNotAcknowledged.in(outcome)) return MRL_ST_NOT_FOUND;

  const size_t length =
      transaction.block_length != nullptr ? block_length_ : transaction.reply.size();
  const size_t expected = transaction.reads() ? length + code_length() : 0;
  const bool complete =
      counts::kCommandsLeft.in(fifos) == 0 && counts::kReceived.in(fifos) == expected;
  return complete && (outcome & kErrors) == 0 ? MRL_ST_OK : MRL_ST_TRANSFER_ERROR;
}

MRL_status mrl_i2c_controller::TakeReply(const Transaction& transaction, uint8_t code) {
  const auto take = [this] { return static_cast<std::byte>(registers().read32(kReceiveFifo)); };
  Buffer reply = transaction.reply;
  if (transaction.block_length != nullptr) {
    if (block_length_ > reply.size()) {
      FlushFifos();
      return MRL_ST_TOO_SMALL;
    }
    *transaction.block_length = block_length_;
    reply = reply.first(block_length_);
    code = base::Crc8(base::BytesOf(block_length_), code);
  }
  std::ranges::generate(reply, take);
  if (!config_.packet_error_code) return MRL_ST_OK;
  return take() == std::byte{base::Crc8(reply, code)} ? MRL_ST_OK : MRL_ST_BAD_CHECKSUM;
}

MRL_status mrl_i2c_controller::WriteBuffer(uint8_t address, Data data) {
  if (data.empty()) return MRL_ST_BAD_ARGUMENT;
  return Write(address, std::to_integer<uint8_t>(data.front()), data.subspan(1));
}

MRL_status mrl_i2c_controller::Read(uint8_t address, Buffer buffer) {
  return WriteThenRead(address, {}, buffer);
}

MRL_status mrl_i2c_controller::Write(uint8_t address, uint8_t command, Data data) {
  return Run({.address = address, .header = base::BytesOf(command), .data = data});
}

MRL_status mrl_i2c_controller::QuickCommand(uint8_t address, bool bit) {
  return Run({.address = address, .quick_read = bit});
}

MRL_status mrl_i2c_controller::ReadWithCommand(uint8_t address, uint8_t command, Buffer buffer) {
  return WriteThenRead(address, base::BytesOf(command), buffer);
}

MRL_status mrl_i2c_controller::WriteThenRead(uint8_t address, Data data, Buffer buffer) {
  return Run({.address = address, .data = data, .reply = buffer});
}

MRL_status mrl_i2c_controller::BlockRead(uint8_t address, uint8_t command, Buffer buffer,
                                         size_t& length) {
  length = 0;
  return Run({.address = address,
              .header = base::BytesOf(command),
              .reply = buffer,
              .block_length = &length});
}

MRL_status mrl_i2c_controller::BlockWrite(uint8_t address, uint8_t command, Data data) {
  if (data.empty() || data.size() > UINT8_MAX) return MRL_ST_BAD_ARGUMENT;
  const std::array header = {command, static_cast<uint8_t>(data.size())};
  return Run({.address = address, .header = base::BytesOf(header), .data = data});
}

MRL_status mrl_i2c_controller::ProcessCall(uint8_t address, uint8_t command, uint16_t value,
                                           uint16_t& reply) {
  return Run({.address = address,
              .header = base::BytesOf(command),
              .data = base::BytesOf(value),
              .reply = base::WritableBytesOf(reply)});
}

MRL_status mrl_i2c_controller::BlockProcessCall(uint8_t address, uint8_t command, Data data,
                                                Buffer buffer, size_t& length) {
  length = 0;
  if (data.empty() || data.size() + buffer.size() > kMaxBlockProcessLength) {
    return MRL_ST_BAD_ARGUMENT;
  }
  const std::array header = {command, static_cast<uint8_t>(data.size())};
  return Run({.address = address,
              .header = base::BytesOf(header),
              .data = data,
              .reply = buffer,
              .block_length = &length});
}

MRL_status mrl_i2c_controller::LineLevels(bool& clock, bool& data) {
  return WhilePowered([&] {
    const uint32_t word = registers().read32(kStatus);
    clock = status::kClockLevel.in(word);
    data = status::kDataLevel.in(word);
    return MRL_ST_OK;
  });
}
