// I2C programs: the register device's command words, one captured word per byte received.
#include <algorithm>

#include "zizov/SPU/bus/KQSMBDevice.h"
#include "zizov/SPU/bus/SCMController.h"
#include "zizov/SPU/service/log.h"

using spu::bus::OpType;
using spu::bus::SPU_check_op_type;
using spu::bus::TransferOp;

using spu::bus::TransferList;

void I2CSCMController::configureTarget(SCMTarget& target, const mrl_scm_channel_config*) {
  // The command words carry the address, so the module's own is a placeholder.
  const mrl_scm_channel_config config{.channel = target.channel, .device_address = 1};
  target.element_bytes = 4;
  target.word_bytes =
      static_cast<uint8_t>(target.format != nullptr ? target.format->data_bytes : 1);
  SendConfiguration(target, config);
}

uint32_t I2CSCMController::programWords(const SCMTarget& target, TransferList list) const {
  uint32_t words = 0;
  bool start_pending = true;
  for (const TransferOp& op : list) {
    SPU_check_op_type(op);
    switch (op.kind()) {
      case OpType::kReadAddress:
      case OpType::kWriteAddress:
        words += target.format->address_bytes + 1;
        start_pending = true;
        break;
      case OpType::kRead:
        words += start_pending ? 2 : 1;
        start_pending = false;
        break;
      case OpType::kWrite:
        words += op.length;
        start_pending = true;
        break;
      default:
        break;
    }
  }
  return words;
}

uint32_t I2CSCMController::resultWords(const SCMTarget&, TransferList list) const {
  uint32_t words = 0;
  for (const TransferOp& op : list) {
    if (op.kind() == OpType::kRead) words += op.length;
  }
  return words;
}

void I2CSCMController::encode(const SCMTarget& target, TransferList list,
                              std::span<uint32_t> words) {
  spu::bus::EncodeI2CCommands(target.address, *target.format, list, words);
}

void I2CSCMController::decode(const SCMTarget& target, TransferList list,
                              std::span<const uint32_t> words, std::span<std::byte> buffer) {
  const uint32_t width = std::max<uint32_t>(target.word_bytes, 1);
  for (const TransferOp& op : list) {
    if (op.kind() != OpType::kRead) continue;
    for (uint32_t element = 0; element < op.length / width; ++element) {
      if (words.size() < width || buffer.size() < width) return;
      for (uint32_t i = 0; i < width; ++i) {
        const uint32_t at = target.format->big_endian ? width - 1 - i : i;
        buffer[at] = std::byte(words[i] & 0xFF);
      }
      words = words.subspan(width);
      buffer = buffer.subspan(width);
    }
  }
}

void I2CSCMController::installErrorCallback(SCMTarget& target, mrl_callback<> callback) {
  SPU_ASSERT_KERNEL(scm().OnChannel<&mrl_scm_channel::SetCallback>(
      target.channel, mrl_scm_event::kError, callback, uint32_t{1}));
}
