// SPI programs: every element is one word clocked out, and every word clocked out returns one.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "zizov/SPU/bus/SCMController.h"
#include "zizov/SPU/service/log.h"

using spu::bus::OpType;
using spu::bus::SPU_check_op_type;
using spu::bus::TransferOp;

using spu::bus::TransferList;
namespace {

/// The offset of the first chip select's index in the module's configuration.
static_assert(offsetof(mrl_scm_channel_config, chip_selects) +
                  offsetof(mrl_scm_chip_select, index) ==
              40);

uint32_t Elements(const TransferOp& op, uint32_t width) {
  return static_cast<uint32_t>(base::DivideRoundingUp<size_t>(op.length, width));
}

}  // namespace

void SPISCMController::configureTarget(SCMTarget& target, const mrl_scm_channel_config* given) {
  SPU_ASSERT(given != nullptr);
  mrl_scm_channel_config config = *given;
  config.channel = target.channel;
  config.chip_selects[0].index = target.selector;
  target.element_bytes = static_cast<uint8_t>(config.word_bits / 8);
  target.word_bytes = target.element_bytes;
  SendConfiguration(target, config);
}

uint32_t SPISCMController::programWords(const SCMTarget& target, TransferList list) const {
  uint32_t words = 0;
  for (const TransferOp& op : list) {
    SPU_check_op_type(op);
    switch (op.kind()) {
      case OpType::kRead:
      case OpType::kWrite:
        words += Elements(op, target.element_bytes);
        break;
      case OpType::kReadAddress:
      case OpType::kWriteAddress:
        ++words;
        break;
      default:
        break;
    }
  }
  return words;
}

void SPISCMController::encode(const SCMTarget& target, TransferList list,
                              std::span<uint32_t> words) {
  const spu::bus::BusFormat& format = *target.format;
  const uint32_t filler = format.fill_zeros != 0 ? 0 : UINT32_MAX;
  size_t next = 0;
  const auto emit = [&](uint32_t word) {
    SPU_ASSERT_VALUE(next < words.size(), next);
    words[next++] = word;
  };
  for (const TransferOp& op : list) {
    SPU_check_op_type(op);
    switch (op.kind()) {
      case OpType::kRead:
        for (uint32_t i = 0; i < Elements(op, target.element_bytes); ++i) emit(filler);
        break;
      case OpType::kWrite:
        for (std::span<const std::byte> data = op.bytes(); !data.empty();) {
          const size_t length = std::min<size_t>(target.element_bytes, data.size());
          uint32_t word = 0;
          std::memcpy(&word, data.data(), length);
          emit(word);
          data = data.subspan(length);
        }
        break;
      case OpType::kReadAddress:
        emit(static_cast<uint32_t>(op.data.value) | format.read_bits);
        break;
      case OpType::kWriteAddress:
        emit(format.write_bits | (static_cast<uint32_t>(op.data.value) & format.write_mask));
        break;
      default:
        break;
    }
  }
}

void SPISCMController::decode(const SCMTarget& target, TransferList list,
                              std::span<const uint32_t> words, std::span<std::byte> buffer) {
  const uint32_t width = std::max<uint32_t>(target.word_bytes, 1);
  for (const TransferOp& op : list) {
    switch (op.kind()) {
      case OpType::kReadAddress:
      case OpType::kWriteAddress:
        words = words.subspan(std::min<size_t>(1, words.size()));
        break;
      case OpType::kWrite:
        words = words.subspan(std::min<size_t>(Elements(op, width), words.size()));
        break;
      case OpType::kRead:
        for (uint32_t i = 0; i < op.length / width && !words.empty(); ++i) {
          const size_t length = std::min<size_t>(width, buffer.size());
          std::memcpy(buffer.data(), &words.front(), length);
          buffer = buffer.subspan(length);
          words = words.subspan(1);
        }
        break;
      default:
        break;
    }
  }
}
