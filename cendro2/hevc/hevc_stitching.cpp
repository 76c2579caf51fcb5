// Stitching one transcode run: the two coders' rows, alternately from each temporary buffer, go in
// order to the client's output. The stitching task may have done it while the run went on; when it
// is not in use or was cancelled the controller does it here, by PIO DMA while that is allowed, by
// the processor otherwise. Nothing is copied past the output buffer or a temporary buffer's end:
// a run that would overflow is reported as such and its rows stay where they are.
#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/wire/encoder_registers.h"
#include "hal/cache.h"
#include "hal/cpu.h"
#include "vrn/core/CLogger.h"

namespace cendro {

namespace {
namespace dma = wire::pio_dma;
}  // namespace

void CHEVCController::SetStitchingPtrAndSemas(sStitchingTaskArgs* record,
                                              _sStitchingFlagsType* flags) {
  stitching_ = record;
  stitching_flags_ = flags;
}

bool CHEVCController::StitchingTaskInUse() const {
  return stitching_task_ && stitching_ != nullptr && stitching_flags_ != nullptr;
}

void CHEVCController::StartStitchingTask() {
  if (!StitchingTaskInUse()) return;
  os::Lock(stitching_->lock);
  stitching_->stream_address = current_address_;
  stitching_->coder_address[0] = temporary_[0];
  stitching_->coder_address[1] = temporary_[1];
  stitching_->stream_size = output_size_ - std::min(output_size_, used_before_run_);
  stitching_->coder_size = temporary_size_;
  stitching_->cancelled = 0;
  stitching_->slice_count = RowsToStitch();
  os::Unlock(stitching_->lock);
  os::Signal(stitching_->start);
}

uint32_t CHEVCController::RowsToStitch() const {
  // A run of a frame stopped in the middle, or resumed, delivers only the coding-tree rows that
  // its pipe run coded: from its start row on, at most its height, to the picture's end. The
  // task, told the whole picture's rows, would wait for rows that never come.
  const HevcPipeContext& current = context(enc_.transcode_context_id);
  const uint32_t end = std::min(enc_.pic_height_in_mbs, current.run_start_row + current.run_height);
  if (end > current.run_start_row) return (end - current.run_start_row + 1) / 2;
  return (records_->sps.pic_height_in_luma_samples + 31) / 32;
}

void CHEVCController::StitchRun(const CENDROControllerTranscodeDoneCmd& report) {
  bool cancelled = false;
  if (StitchingTaskInUse()) {
    os::Wait(stitching_->done);
    os::Lock(stitching_->lock);
    cancelled = stitching_->cancelled != 0;
    os::Unlock(stitching_->lock);
    if (!cancelled) return;
  }
  if (uint64_t{used_before_run_} + run_bytes_ > output_size_) return;
  const uint32_t free_slots = dma::kFreeSlots.in(registers().read32(dma::kStatus));
  CLogger::Print("Start stitching bitstreams post XC\n");
  // Register-started units leave the DMA engine to them for the rest of the client's life.
  if (enc_.mcpu_direct_start) pio_stitching_ = false;
  const uint32_t rows = RowsThatFit(report);
  if (!cancelled && pio_stitching_ && stitching_flags_ != nullptr) {
    StitchByDma(report, rows, free_slots);
  } else {
    StitchByProcessor(report, rows);
  }
}

uint32_t CHEVCController::RowsThatFit(const CENDROControllerTranscodeDoneCmd& report) const {
  std::array<uint32_t, 2> taken{};
  uint32_t written = 0;
  uint32_t rows = 0;
  for (; rows < report.size_count; ++rows) {
    const uint32_t size = report.sizes[rows];
    uint32_t& unit = taken[rows % 2];
    if (unit + size > temporary_size_ || written + size > run_bytes_) break;
    unit += size;
    written += size;
  }
  return rows;
}

void CHEVCController::StitchByDma(const CENDROControllerTranscodeDoneCmd& report, uint32_t rows,
                                  uint32_t free_slots) {
  const hal::Window r = registers();
  std::array<uint32_t, 2> taken{};
  uint32_t queued = 0;
  for (uint32_t i = 0; i < rows; ++i) {
    if (stitching_flags_->bDmaError.load() != 0) {
      CLogger::Print("PIODMA error IRQ received\n");
      CancelPIODMA();
      return;
    }
    while (free_slots == 0) {
      hal::relax();
      free_slots = dma::kFreeSlots.in(r.read32(dma::kStatus));
    }
    const uint32_t size = report.sizes[i];
    const unsigned unit = i % 2;
    SetPIODMA(current_address_ + queued, temporary_[unit] + taken[unit], size, i + 1 == rows);
    --free_slots;
    taken[unit] += size;
    queued += size;
  }
  if (rows == 0) return;
  while (stitching_flags_->bDmaDone.load() == 0 && stitching_flags_->bDmaError.load() == 0) {
    hal::relax();
  }
  if (stitching_flags_->bDmaError.load() != 0) {
    CLogger::Print("Received error signal\n");
    CancelPIODMA();
  }
}

void CHEVCController::StitchByProcessor(const CENDROControllerTranscodeDoneCmd& report,
                                        uint32_t rows) {
  MappedMemory output(current_address_, run_bytes_);
  MappedMemory even(temporary_[0], temporary_size_);
  MappedMemory odd(temporary_[1], temporary_size_);
  if (!output.mapped() || !even.mapped() || !odd.mapped()) return;
  std::array<uint32_t, 2> taken{};
  uint32_t written = 0;
  for (uint32_t i = 0; i < rows; ++i) {
    const unsigned unit = i % 2;
    const uint32_t size = report.sizes[i];
    const std::byte* from = (unit == 0 ? even : odd).bytes().data() + taken[unit];
    hal::MaintainDataCache(hal::CacheOperation::kInvalidate, from, size);
    std::memcpy(output.bytes().data() + written, from, size);
    taken[unit] += size;
    written += size;
  }
}

}  // namespace cendro
