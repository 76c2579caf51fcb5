#include "zizov/SPU/bus/KQSMBDevice.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/board/gpio.h"
#include "zizov/SPU/service/log.h"

using namespace spu;
using spu::bus::OpType;
using spu::bus::TransferOp;

namespace spu::bus {
namespace {

/// Kernel codes 0x80000001 to 0x80000011, in order.
constexpr Status kBusStatuses[] = {
    kBadArgument, Status{0xE00002D0}, kError, kError,   kError,
    kBusy,        kNotReady,          kError, kError,   Status{0xE00002E9},
    kUnsupported, kNotFound,          kError, kOverrun, kTimeout,
    kError,       Status{0xE00002EB}};

namespace command {
inline constexpr uint32_t kStart = 0x100, kStop = 0x200, kReadCount = 0x400, kReadBit = 1;
}

constexpr uint32_t kMostRawWord = 0xFFFFFF;

void LogCommands(std::span<const uint32_t> words) {
  SPU_INFO("+---------------------\\");
  for (const uint32_t word : words) {
    SPU_INFO("| %08x %s%s%s | %#04x |", word, (word & command::kReadCount) != 0 ? "R" : " ",
             (word & command::kStop) != 0 ? "P" : " ", (word & command::kStart) != 0 ? "S" : " ",
             word & 0xFF);
  }
  SPU_INFO("\\---------------------+");
}

/// The register address of an address operation, as the chip wants it.
uint32_t RegisterOf(const TransferOp& op, const BusFormat& format) {
  const auto value = static_cast<uint32_t>(op.data.value);
  return op.kind() == OpType::kReadAddress ? value | format.read_bits
                                           : format.write_bits | (value & format.write_mask);
}

}  // namespace

Status SPU_map_bus_status(MRL_status status) {
  if ((status & 0x90000000) == 0) return kOk;
  const uint32_t index = status - 0x80000001;
  return index < std::size(kBusStatuses) ? kBusStatuses[index] : kError;
}

void EncodeI2CCommands(uint8_t address, const BusFormat& format, TransferList list,
                       std::span<uint32_t> words) {
  std::memset(words.data(), 0xCC, words.size_bytes());
  size_t next = 0;
  const auto emit = [&](uint32_t word) {
    SPU_ASSERT_VALUE(next < words.size(), next);
    words[next++] = word;
  };
  const uint32_t address_byte = uint32_t{address} << 1;
  bool start_pending = true;
  for (const TransferOp& op : list) {
    SPU_check_op_type(op);
    switch (op.kind()) {
      case OpType::kRead:
        if (start_pending) emit(command::kStart | address_byte | command::kReadBit);
        emit(command::kReadCount | op.length);
        start_pending = false;
        break;
      case OpType::kWrite: {
        // Words of a big-endian chip go most significant byte first.
        const std::span<const std::byte> data = op.bytes();
        const size_t group = format.big_endian && format.data_bytes > 1 ? format.data_bytes : 1;
        for (size_t at = 0; at < data.size(); at += group) {
          const std::span<const std::byte> word =
              data.subspan(at, std::min(group, data.size() - at));
          if (group > 1) {
            for (auto byte = word.rbegin(); byte != word.rend(); ++byte)
              emit(std::to_integer<uint32_t>(*byte));
          } else {
            emit(std::to_integer<uint32_t>(word[0]));
          }
        }
        start_pending = true;
        break;
      }
      case OpType::kReadAddress:
      case OpType::kWriteAddress: {
        if (next != 0) words[next - 1] |= command::kStop;
        emit(command::kStart | address_byte);
        const uint32_t reg = RegisterOf(op, format);
        for (uint32_t i = 0; i < format.address_bytes; ++i) {
          const uint32_t byte = format.big_endian ? format.address_bytes - 1 - i : i;
          emit(reg >> (8 * byte) & 0xFF);
        }
        start_pending = true;
        break;
      }
      default:
        break;
    }
  }
  if (next != 0) words[next - 1] |= command::kStop;
  if ((format.debug & 2) != 0) LogCommands(words.first(next));
}

}  // namespace spu::bus

using spu::bus::SPU_map_bus_status;

// The device.

KQSMBDevice::KQSMBDevice(SCMController& controller, std::span<Target> targets,
                         const SMBConfiguration& configuration)
    : controller_(controller),
      targets_(targets),
      mode_(configuration.mode),
      controller_byte_(configuration.controller_byte),
      format_{.address_bytes = configuration.address_bytes,
              .data_bytes = configuration.data_bytes != 0 ? configuration.data_bytes : 1,
              .big_endian = configuration.big_endian != 0,
              .write_mask = configuration.write_mask != 0 ? configuration.write_mask : UINT32_MAX,
              .write_bits = configuration.write_bits,
              .read_bits = configuration.read_bits,
              .debug = static_cast<uint8_t>(configuration.debug)} {}

void KQSMBDevice::initTarget(size_t index, uint8_t address, uint16_t channel, uint16_t selector,
                             mrl_gpio_controller* gpio, uint16_t pin) {
  Target& target = targets_[index];
  std::destroy_at(&target.state);
  std::construct_at(&target.state);
  target.state.address = address;
  target.state.channel = channel;
  target.state.selector = selector;
  target.state.gpio = gpio;
  target.state.pin = pin;
  target.state.format = &format_;
  target.interrupt_mode = gpio != nullptr ? kInterruptMode : 0;
  // The pin's configuration when the trigger is armed: it hands the pin to the module.
  target.state.gpio_configuration = target.interrupt_mode;
}

SCMTarget& KQSMBDevice::target(size_t index) const {
  SPU_ASSERT_VALUE(index < targets_.size(), index);
  return targets_[index].state;
}

Status KQSMBDevice::readRegister(uint32_t reg, std::span<std::byte> buffer) {
  const std::array list{TransferOp::Inline(OpType::kReadAddress, reg),
                        TransferOp::Inline(OpType::kRead, 0, static_cast<uint16_t>(buffer.size()))};
  return transfer(list, buffer);
}

Status KQSMBDevice::writeRegister(uint32_t reg, std::span<const std::byte> data) {
  const std::array list{
      TransferOp::Inline(OpType::kWriteAddress, reg),
      TransferOp::Pointer(OpType::kWrite, data.data(), static_cast<uint16_t>(data.size()))};
  return transfer(std::span(list).first(data.empty() ? 1 : 2), {});
}

Status KQSMBDevice::transfer(TransferList list, std::span<std::byte> buffer) {
  return SPU_map_bus_status(controller_.transfer(target(0), list, buffer));
}

Status KQSMBDevice::writeRawWords(std::span<const uint32_t> words, std::span<std::byte> reply) {
  constexpr size_t kMostWords = 16;
  if (words.size() > kMostWords) return kBadArgument;
  if (std::ranges::any_of(words, [](uint32_t word) { return word > spu::bus::kMostRawWord; }))
    return kUnsupported;
  std::array<TransferOp, kMostWords> list;
  for (size_t i = 0; i < words.size(); ++i)
    list[i] = TransferOp::Inline(OpType::kRawWord, words[i]);
  return transfer(std::span(list).first(words.size()), reply) == kOk ? kOk : kError;
}

void KQSMBDevice::configureTarget(size_t index, const mrl_scm_channel_config* config) {
  controller_.configureTarget(target(index), config);
}
void KQSMBDevice::armTrigger(size_t index, bool active_high) {
  controller_.armTrigger(target(index), active_high);
}
void KQSMBDevice::startTriggered(size_t index, mrl_callback<> callback, TransferList list,
                                 uint32_t captures) {
  controller_.startTriggered(target(index), callback, list, captures);
}
void KQSMBDevice::startPeriodic(size_t index, mrl_callback<> callback, TransferList list,
                                uint32_t captures, base::Micros interval) {
  controller_.startPeriodic(target(index), callback, list, captures, interval);
}
void KQSMBDevice::enableTrigger(size_t index, bool on) {
  controller_.enableTrigger(target(index), on);
}
bool KQSMBDevice::fetchCapture(size_t index, TransferList list, std::span<std::byte> buffer,
                               base::Ticks* time) {
  return controller_.fetchCapture(target(index), list, buffer, time);
}
void KQSMBDevice::acknowledgeCapture(size_t index) {
  controller_.acknowledgeCapture(target(index));
}
void KQSMBDevice::stop(size_t index) { controller_.stop(target(index)); }
void KQSMBDevice::setBuffers(size_t index, std::span<uint32_t> program,
                             std::span<uint32_t> captures) {
  controller_.setBuffers(target(index), program, captures);
}

// On the board's SCM-driven buses.

KQSMBScmDevice::KQSMBScmDevice(uint32_t scm, uint8_t address, uint16_t direct_channel,
                               uint16_t program_channel, uint16_t pin,
                               const SMBConfiguration& configuration)
    : KQSMBDevice(*AOP_get_target().scmController(scm),
                  std::span(targets_storage_).first(program_channel == kNoChannel ? 1 : 2),
                  configuration),
      has_program_(program_channel != kNoChannel) {
  initTarget(0, address >> 1, direct_channel);
  if (has_program_) {
    initTarget(1, address >> 1, program_channel, 0, &SPU_gpio_controller(pin), PinNumber(pin));
  }
}

void KQSMBScmDevice::bindTargets() {
  configureTarget(0);
  if (!has_program_) return;
  configureTarget(1);
  armTrigger(1);
}

// The read program.

Status KQSMBScmDevice::appendRegisterRead(uint32_t reg, uint16_t length) {
  if (sequences_ == nullptr || sequences_->reads_built + 2 > sequences_->reads.size())
    return kNoMemory;
  sequences_->reads[sequences_->reads_built++] = TransferOp::Inline(OpType::kReadAddress, reg);
  sequences_->reads[sequences_->reads_built++] = TransferOp::Inline(OpType::kRead, 0, length);
  return kOk;
}

void KQSMBScmDevice::commitSequence(mrl_callback<> completion) {
  SPU_ASSERT(has_program_ && sequences_ != nullptr);
  sequences_->program = TransferList(sequences_->reads.data(), sequences_->reads_built);
  sequences_->reads_built = 0;
  // Two captures: the driver reads one while the module writes the next.
  startTriggered(1, completion, sequences_->program, 2);
}

bool KQSMBScmDevice::readSequenceResult(std::span<std::byte> buffer, base::Ticks* time) {
  if (sequences_ == nullptr) return false;
  return fetchCapture(1, sequences_->program,
                      buffer.first(std::min(buffer.size(), kMostSequenceBytes)), time);
}

// The write sequence.

Status KQSMBScmDevice::appendRegisterWrite(uint32_t reg, std::span<const std::byte> data) {
  if (data.size() > sizeof(uint64_t)) return kBadArgument;
  if (sequences_ == nullptr || sequences_->writes_built + 2 > sequences_->writes.size())
    return kNoMemory;
  uint64_t value = 0;
  std::memcpy(&value, data.data(), data.size());
  sequences_->writes[sequences_->writes_built++] = TransferOp::Inline(OpType::kWriteAddress, reg);
  sequences_->writes[sequences_->writes_built++] =
      TransferOp::Inline(OpType::kWrite, value, static_cast<uint16_t>(data.size()));
  return kOk;
}

Status KQSMBScmDevice::runWriteSequence(std::span<std::byte> reply) {
  if (sequences_ == nullptr) return kNoMemory;
  size_t count = std::exchange(sequences_->writes_built, 0);
  if (!reply.empty()) {
    if (count == sequences_->writes.size()) return kNoMemory;
    sequences_->writes[count++] =
        TransferOp::Inline(OpType::kRead, 0, static_cast<uint16_t>(reply.size()));
  }
  if (count == 0) return kOk;
  sequences_->write_descriptor = TransferList(sequences_->writes.data(), count);
  return transfer(sequences_->write_descriptor, reply);
}
