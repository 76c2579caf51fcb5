#include "kernel/dev/fifo_unit.h"

#include <algorithm>

#include "kernel/interrupts.h"

namespace unit = kernel::wire::fifo_unit;

MRL_status mrl_fifo_unit::Init() {
  if (source_count_ != 0) return MRL_ST_ALREADY_SET;
  MRL_TRY(MapRegisters());
  const uint32_t capabilities = registers().read32(unit::kCapabilities);
  const uint32_t banks = unit::kBankCount.in(capabilities);
  const uint32_t sources = unit::kSourceCount.in(capabilities);
  if (banks == 0 || sources == 0) return MRL_ST_TRANSFER_ERROR;
  if (config_.bank >= banks) return MRL_ST_BAD_ARGUMENT;
  source_count_ = std::min(sources, unit::kMostSources);

  bank().write32(unit::kEnables, 0);
  bank().write32(unit::kStatus, UINT32_MAX);
  bank().write32(unit::kEventStatus, UINT32_MAX);
  bank().write32(unit::kEventEnables, 0);
  return config_.interrupt_controller->AttachAndEnable(
      config_.interrupt, mrl_interrupt_handler::To<&mrl_fifo_unit::OnInterrupt>(this));
}

MRL_status mrl_fifo_unit::AddSource(uint32_t index, mrl_fifo_source& source) {
  if (source_count_ == 0) return MRL_ST_NOT_INITIALIZED;
  if (index >= source_count_) return MRL_ST_BAD_ARGUMENT;
  if (sources_[index] != nullptr) return MRL_ST_ALREADY_SET;
  sources_[index] = &source;
  return MRL_ST_OK;
}

void mrl_fifo_unit::EnableDirection(uint32_t source, mrl_fifo_direction direction, bool on) {
  const kernel::InterruptsMasked masked;
  bank().update32(unit::kEnables, unit::BitOf(source, direction), on);
}

void mrl_fifo_unit::EnableEvent(uint32_t source, bool on) {
  const kernel::InterruptsMasked masked;
  bank().update32(unit::kEventEnables, unit::EventOf(source), on);
}

void mrl_fifo_unit::OnInterrupt() {
  const uint32_t directions = bank().read32(unit::kStatus);
  const uint32_t events = bank().read32(unit::kEventStatus);
  for (uint32_t index = 0; index < source_count_; ++index) {
    mrl_fifo_source* source = sources_[index];
    if (source == nullptr) continue;
    for (const auto direction : {mrl_fifo_direction::kData, mrl_fifo_direction::kSpace}) {
      if (!unit::BitOf(index, direction).in(directions)) continue;
      EnableDirection(index, direction, false);
      MRL_semaphore_signal(&source->semaphore(direction));
    }
    if (unit::EventOf(index).in(events)) source->on_event(1);
  }
  bank().write32(unit::kStatus, directions);
  bank().write32(unit::kEventStatus, events);
}

MRL_status mrl_fifo_unit::OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) {
  return operation == MRL_DEV_INIT ? Init() : IgnoreCommon(operation);
}
