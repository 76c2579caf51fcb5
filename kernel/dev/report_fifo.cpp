/*
 * Moves bytes between memory and a hardware FIFO by register accesses. Init maps the registers,
 * joins the wrapper unit and measures the capacity, and reads and writes are refused until it has
 * run. Each transfer first checks that the whole request can move, then copies it piece by piece.
 * The blocking form repeats that attempt, sleeping in between on a semaphore for the direction it
 * lacks.
 */
#include "kernel/dev/report_fifo.h"

#include <algorithm>
#include <cstring>

#include "kernel/interrupts.h"

namespace fifo = kernel::wire::report_fifo;

MRL_status mrl_report_fifo::Init(mrl_fifo_unit* unit) {
  MRL_TRY(MapRegisters());
  if (unit == nullptr) return MRL_ST_BAD_ARGUMENT;
  MRL_TRY(unit->AddSource(config_.source, source_));
  MRL_TRY(MRL_semaphore_init(&source_.data_available));
  MRL_TRY(MRL_semaphore_init(&source_.space_available));
  // A null unit_ marks the FIFO as not initialized, so it is set only after the steps that can
  // fail.
  unit_ = unit;
  Reset();
  // The FIFO has just been flushed, so its free space is its whole capacity.
  capacity_ = FreeSpace();
  registers().write32(fifo::kThreshold, config_.threshold);
  return MRL_ST_OK;
}

void mrl_report_fifo::Reset() { registers().write32(fifo::kFlush, 1); }

uint32_t mrl_report_fifo::FreeSpace() const {
  return fifo::kFreeBytes.in(registers().read32(fifo::kFreeSpace));
}

MRL_status mrl_report_fifo::Write(std::span<const std::byte> data) {
  if (unit_ == nullptr) return MRL_ST_NOT_INITIALIZED;
  // This test comes first so that MRL_ST_FULL is kept for requests that can succeed later.
  // TransferBlocking relies on that, or it would wait for room that can never appear.
  if (data.size() > capacity_) return MRL_ST_BAD_ARGUMENT;
  if (FreeSpace() < data.size()) return MRL_ST_FULL;
  while (!data.empty()) {
    const size_t length = std::min<size_t>(data.size(), fifo::kMostBytesAnAccess);
    uint32_t word = 0;
    // The word starts at zero, so a short last piece leaves its unused bytes 0. With 4 bytes to an
    // access, 10 bytes go out as 4, 4 and 2.
    std::memcpy(&word, data.data(), length);
    registers().write32(fifo::WritePort(length), word);
    data = data.subspan(length);
  }
  return MRL_ST_OK;
}

MRL_status mrl_report_fifo::Read(std::span<std::byte> buffer) {
  if (unit_ == nullptr) return MRL_ST_NOT_INITIALIZED;
  if (buffer.size() > capacity_) return MRL_ST_BAD_ARGUMENT;
  // The count is checked once for the whole buffer, so the loop below needs no test and a refused
  // read takes nothing out.
  if (fifo::kAvailableBytes.in(registers().read32(fifo::kAvailable)) < buffer.size()) {
    return MRL_ST_EMPTY;
  }
  while (!buffer.empty()) {
    const size_t length = std::min<size_t>(buffer.size(), fifo::kMostBytesAnAccess);
    const uint32_t word = registers().read32(fifo::ReadPort(length));
    std::memcpy(buffer.data(), &word, length);
    buffer = buffer.subspan(length);
  }
  return MRL_ST_OK;
}

MRL_status mrl_report_fifo::Transfer(mrl_transfer_kind kind, std::span<std::byte> buffer,
                                     size_t& moved) {
  moved = 0;
  if (kind != MRL_XFER_DEV_TO_MEM && kind != MRL_XFER_MEM_TO_DEV) return MRL_ST_BAD_ARGUMENT;
  MRL_TRY(kind == MRL_XFER_DEV_TO_MEM ? Read(buffer) : Write(buffer));
  moved = buffer.size();
  return MRL_ST_OK;
}

MRL_status mrl_report_fifo::TransferBlocking(mrl_transfer_kind kind, std::span<std::byte> buffer,
                                             size_t& moved) {
  while (true) {
    const MRL_status result = Transfer(kind, buffer, moved);
    if (result != MRL_ST_EMPTY && result != MRL_ST_FULL) return result;
    // The unit keeps a change that came after the attempt, so none is missed.
    const auto awaited =
        result == MRL_ST_EMPTY ? mrl_fifo_direction::kData : mrl_fifo_direction::kSpace;
    unit_->EnableDirection(config_.source, awaited, true);
    // Waking up does not prove that enough bytes or room are there, so the loop tries the whole
    // transfer again.
    MRL_TRY(MRL_semaphore_wait(&source_.semaphore(awaited)));
  }
}

MRL_status mrl_report_fifo::SetEventCallback(mrl_callback<uint32_t> callback) {
  if (unit_ == nullptr) return MRL_ST_NOT_INITIALIZED;
  const kernel::InterruptsMasked masked;
  source_.on_event = callback;
  // With a threshold of 0 the callback is stored and the call succeeds, but the interrupt stays
  // off.
  const bool on = callback && config_.threshold != 0;
  registers().update32(fifo::kControl, fifo::kEventInterrupt, on);
  unit_->EnableEvent(config_.source, on);
  return MRL_ST_OK;
}

MRL_status mrl_report_fifo::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                      mrl_argument out) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init(argument.pointer<mrl_fifo_unit>());
    case MRL_DEV_REINIT:
      Reset();
      return MRL_ST_OK;
    case MRL_FIFO_SET_EVENT_CALLBACK:
      return SetEventCallback(mrl_callback<uint32_t>::From(argument, out));
    case MRL_FIFO_GET_FREE_SPACE:
      *argument.pointer<uint32_t>() = FreeSpace();
      return MRL_ST_OK;
    case MRL_FIFO_GET_CAPACITY:
      *argument.pointer<uint32_t>() = capacity_;
      return MRL_ST_OK;
    default:
      return IgnoreCommon(operation);
  }
}

mrl_method_table mrl_report_fifo::methods() const {
  using kernel::kMethod;
  using Self = mrl_report_fifo;
  static MRL_METHOD_TABLE kTable[3] = {kMethod<&Self::Control>, kMethod<&Self::Transfer>,
                                       kMethod<&Self::TransferBlocking>};
  return kTable;
}
