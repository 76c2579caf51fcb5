#include "kernel/dev/shim_fifo.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "kernel/interrupts.h"

namespace {

using namespace kernel::wire::shim;

std::optional<uint32_t> EncodeThreshold(uint32_t mantissa) {
  uint32_t scale = 0;
  for (; mantissa > fifo::kMantissa.max(); mantissa /= 4) ++scale;
  if (scale > fifo::kScale.max()) return std::nullopt;
  return fifo::kMantissa.of(mantissa) | fifo::kScale.of(scale);
}

bool Suits(uintptr_t address, size_t length, size_t width) {
  return length >= width && base::IsAligned<uintptr_t>(address, width);
}

}  // namespace

hal::Window mrl_shim_fifo::block() const {
  return registers().at(fifo::kRegisters.of(direction()));
}

MRL_status mrl_shim_fifo::Init() {
  if (config_.watermark > config_.size) return MRL_ST_BAD_ARGUMENT;
  MRL_TRY(MapRegisters());
  MRL_TRY(config_.shim->Enter(*this));
  const std::optional<uint32_t> threshold = EncodeThreshold(config_.threshold);
  if (!threshold) return MRL_ST_BAD_ARGUMENT;
  threshold_word_ = *threshold;
  if (!pool_offset_) {
    uint32_t offset;
    MRL_TRY(config_.shim->Carve(direction(), config_.pool, config_.size, offset));
    pool_offset_ = offset;
  }
  Wake();
  return MRL_ST_OK;
}

void mrl_shim_fifo::Wake() {
  if (!pool_offset_) return;
  const hal::Window regs = block();
  regs.write32(fifo::kRouting,
               fifo::kChannelSelector.of(config_.channel_selector) | fifo::kMode.of(config_.mode));
  regs.write32(fifo::kThreshold, threshold_word_);
  regs.write32(fifo::kMemory, fifo::kPoolOffsetWords.of(*pool_offset_ / sizeof(uint32_t)) |
                                  fifo::kSizeWords.of(config_.size / sizeof(uint32_t)));
  regs.write32(fifo::kWatermark, config_.watermark);
  regs.write32(fifo::kEnable, 1);
  // The shim's own wake has switched every interrupt off.
  if (config_.on_event) config_.shim->WriteBit(kEventEnable, *this);
  if (config_.on_data) Arm();
}

void mrl_shim_fifo::Arm() {
  block().write32(fifo::kArm, 1);
  config_.shim->WriteBit(kDataEnable, *this);
}

MRL_status mrl_shim_fifo::Reset() {
  if (!config_.owner) return MRL_ST_NOT_SUPPORTED;
  block().write32(fifo::kEnable, 0);
  config_.owner(mrl_shim_reason::kReset);
  block().write32(fifo::kEnable, 0);
  block().write32(fifo::kEnable, 1);
  config_.shim->WriteBit(kDataDisable, *this);
  config_.on_data = {};
  return MRL_ST_OK;
}

uint32_t mrl_shim_fifo::Level() const { return fifo::kLevelBytes.in(block().read32(fifo::kLevel)); }

MRL_status mrl_shim_fifo::SetWatermark(uint32_t bytes) {
  if (bytes > config_.size) return MRL_ST_BAD_ARGUMENT;
  config_.watermark = bytes;
  const uint32_t enable = block().read32(fifo::kEnable);
  block().write32(fifo::kEnable, 0);
  block().write32(fifo::kWatermark, bytes);
  block().write32(fifo::kEnable, enable);
  return MRL_ST_OK;
}

MRL_status mrl_shim_fifo::SetDataCallback(mrl_shim_data_callback callback) {
  if (!callback) return MRL_ST_BAD_ARGUMENT;
  const kernel::InterruptsMasked masked;
  config_.on_data = callback;
  Arm();
  return MRL_ST_OK;
}

void mrl_shim_fifo::ClearDataCallback() {
  config_.shim->WriteBit(kDataDisable, *this);
  block().write32(fifo::kArm, 0);
  config_.on_data = {};
  config_.owner(mrl_shim_reason::kDataCallbackCleared);
}

void mrl_shim_fifo::SetEventCallback(mrl_callback<> callback) {
  const kernel::InterruptsMasked masked;
  config_.on_event = callback;
  config_.shim->WriteBit(kEventEnable, *this);
}

void mrl_shim_fifo::ClearEventCallback() {
  config_.shim->WriteBit(kEventDisable, *this);
  config_.on_event = {};
}

template <typename Word>
void mrl_shim_fifo::MoveOne(mrl_transfer_kind kind, std::byte* bytes, std::byte filler) const {
  const uint32_t port = fifo::kDataPort.of(direction());
  Word word;
  if (kind == MRL_XFER_DEV_TO_MEM) {
    word = registers().read<Word>(port);
    std::memcpy(bytes, &word, sizeof word);
    return;
  }
  if (kind == MRL_XFER_FILL) {
    std::memset(&word, std::to_integer<int>(filler), sizeof word);
  } else {
    std::memcpy(&word, bytes, sizeof word);
  }
  registers().write<Word>(port, word);
}

MRL_status mrl_shim_fifo::Transfer(mrl_transfer_kind kind, std::span<std::byte> buffer,
                                   size_t& moved) {
  moved = 0;
  const bool writes = kind == MRL_XFER_MEM_TO_DEV || kind == MRL_XFER_FILL;
  if (direction() == Direction::kTransmit ? !writes : kind != MRL_XFER_DEV_TO_MEM) {
    return MRL_ST_BAD_ARGUMENT;
  }
  const size_t length = std::min<size_t>(buffer.size(), Level());
  // Each access is the widest that the buffer's alignment and the bytes left allow.
  while (moved < length) {
    std::byte* next = &buffer[moved];
    const uintptr_t address = kind == MRL_XFER_FILL ? 0 : reinterpret_cast<uintptr_t>(next);
    if (Suits(address, length - moved, sizeof(uint32_t))) {
      MoveOne<uint32_t>(kind, next, buffer.front());
      moved += sizeof(uint32_t);
    } else if (Suits(address, length - moved, sizeof(uint16_t))) {
      MoveOne<uint16_t>(kind, next, buffer.front());
      moved += sizeof(uint16_t);
    } else {
      MoveOne<uint8_t>(kind, next, buffer.front());
      moved += sizeof(uint8_t);
    }
  }
  Arm();
  return MRL_ST_OK;
}

MRL_status mrl_shim_fifo::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                    mrl_argument out) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init();
    case MRL_DEV_REINIT:
      return Reset();
    case MRL_DEV_IDLE:
      block().write32(fifo::kEnable, 0);
      return MRL_ST_OK;
    case MRL_DEV_WAKE:
      Wake();
      return MRL_ST_OK;
    case MRL_SHIM_SET_DATA_CALLBACK:
      return SetDataCallback(mrl_shim_data_callback::From(argument, out));
    case MRL_SHIM_CLEAR_DATA_CALLBACK:
      ClearDataCallback();
      return MRL_ST_OK;
    case MRL_SHIM_SET_EVENT_CALLBACK:
      SetEventCallback(mrl_callback<>::From(argument, out));
      return MRL_ST_OK;
    case MRL_SHIM_CLEAR_EVENT_CALLBACK:
      ClearEventCallback();
      return MRL_ST_OK;
    case MRL_SHIM_SET_WATERMARK:
      return SetWatermark(argument.number());
    case MRL_SHIM_GET_FIFO_LEVEL:
      *argument.pointer<uint32_t>() = Level();
      return MRL_ST_OK;
    default:
      return IgnoreCommon(operation);
  }
}

mrl_method_table mrl_shim_fifo::methods() const {
  static MRL_METHOD_TABLE kTable[3] = {kernel::kMethod<&mrl_shim_fifo::Control>,
                                       kernel::kMethod<&mrl_shim_fifo::Transfer>};
  return kTable;
}
