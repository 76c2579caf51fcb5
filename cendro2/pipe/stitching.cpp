#include "cendro2/pipe/stitching.h"

#include <array>

#include "cendro2/pipe/encoder_window.h"
#include "cendro2/wire/encoder_registers.h"
#include "hal/cpu.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace cendro {
namespace {

namespace dma = wire::pio_dma;

/// One coder's share of a run: its slices are every other one, from `first`.
struct CoderProgress {
  uint32_t first;
  uint64_t address;
  uint32_t sizes_read = 0;
  uint32_t sizes_known = 0;
  uint32_t bytes_needed = 0;

  uint32_t slices(uint32_t total) const { return (total + 1 - first) / 2; }
};

class Stitcher {
 public:
  explicit Stitcher(const sStitchingTaskArgs& arguments)
      : registers_(EncoderRegisters()),
        flags_(*arguments.flags),
        stream_(arguments.stream_address),
        stream_room_(arguments.stream_size),
        coder_size_(arguments.coder_size),
        slices_(arguments.slice_count),
        coders_{{{.first = 0, .address = arguments.coder_address[0]},
                 {.first = 1, .address = arguments.coder_address[1]}}} {}

  /// Answers whether the run was cancelled.
  bool Run() {
    while (!Failed() && !overrun_ && !short_ && issued_ < slices_) {
      if (!IssueWhileSlotsAreFree()) hal::relax();
    }
    if (!Failed() && !overrun_ && !short_) {
      while (flags_.bDmaError.load() == 0 && flags_.bDmaDone.load() == 0) hal::relax();
    }
    if (!Failed() && !overrun_ && !short_) return false;
    CancelPIODMA();
    return true;
  }

 private:
  bool Failed() const { return flags_.bDmaError.load() != 0; }

  /// Answers whether anything was issued.
  bool IssueWhileSlotsAreFree() {
    bool issued = false;
    while (issued_ < slices_ && !Failed() && !overrun_ && !short_ &&
           dma::kFreeSlots.in(registers_.read32(dma::kStatus)) != 0) {
      CoderProgress& coder = coders_[issued_ % 2];
      if (coder.sizes_read == coder.sizes_known && !LearnSizes(issued_ % 2)) break;
      if (coder.sizes_read == coder.sizes_known) break;
      Issue(issued_ % 2);
      issued = true;
    }
    return issued;
  }

  /// Answers false when the coder has delivered all its slices already.
  bool LearnSizes(unsigned index) {
    CoderProgress& coder = coders_[index];
    if (coder.sizes_read >= coder.slices(slices_)) return false;
    // The done flag is read first: once it is set, the count that follows is the coder's last.
    const auto& done = index == 0 ? flags_.bSizeQueue0Done : flags_.bSizeQueue1Done;
    const bool finished = done.load() != 0;
    const uint32_t count = registers_.read32(wire::kHevcCoders[index].size_count());
    if (count != 0) {
      coder.sizes_known = count;
      // A finished coder that lists fewer sizes than its slices gives no more: waiting for them
      // would hold the run for good, so the controller joins the rows the run reported.
      short_ = finished && count <= coder.sizes_read;
    } else {
      coder.sizes_known = finished ? coder.slices(slices_) : 0;
    }
    return true;
  }

  void Issue(unsigned index) {
    CoderProgress& coder = coders_[index];
    const wire::HevcCoder& registers = wire::kHevcCoders[index];
    const uint32_t size = registers_.read32(registers.sizes() + 4 * coder.sizes_read++);
    if (size > stream_room_ || coder.bytes_needed + size > coder_size_) {
      overrun_ = true;
      return;
    }
    coder.bytes_needed += size;
    while (registers_.read32(registers.write_pointer()) < coder.bytes_needed &&
           flags_.bTranscodeDone.load() == 0) {
    }
    SetPIODMA(stream_, coder.address, size, issued_ + 1 == slices_);
    stream_ += size;
    stream_room_ -= size;
    coder.address += size;
    ++issued_;
  }

  const hal::Window registers_;
  _sStitchingFlagsType& flags_;
  uint64_t stream_;
  uint32_t stream_room_;
  const uint32_t coder_size_;
  const uint32_t slices_;
  bool overrun_ = false;
  /// A coder finished with fewer slices than the run was told.
  bool short_ = false;
  uint32_t issued_ = 0;
  std::array<CoderProgress, 2> coders_;
};

}  // namespace

void InitPIODMA() { EncoderRegisters().write32(dma::kInterruptEnable, dma::kEnableAll); }

void SetPIODMA(uint64_t stream_address, uint64_t buffer_address, uint32_t length, bool last) {
  const hal::Window registers = EncoderRegisters();
  registers.write32(dma::kDestination, static_cast<uint32_t>(stream_address));
  registers.write32(dma::kSource, static_cast<uint32_t>(buffer_address));
  registers.write32(dma::kCommand, static_cast<uint32_t>(dma::kLength.of(length) |
                                                         dma::kLast.of(last) | dma::kCopy));
}

void CancelPIODMA() {
  CLogger::Log("Issuing cancel dma command\n");
  const hal::Window registers = EncoderRegisters();
  registers.write32(dma::kCommand, dma::kCancel);
  while (dma::kBusy.in(registers.read32(dma::kStatus))) {
  }
}

void stitchingTask() {
  auto& arguments = *static_cast<sStitchingTaskArgs*>(os::TaskArgument());
  for (;;) {
    os::Wait(arguments.start);
    if (!CTaskPool::instance->runUntil()) break;
    os::Lock(arguments.lock);
    Stitcher stitcher(arguments);
    os::Unlock(arguments.lock);
    const bool cancelled = stitcher.Run();
    os::Lock(arguments.lock);
    arguments.cancelled = cancelled;
    os::Unlock(arguments.lock);
    os::Signal(arguments.done);
  }
  os::Terminate(os::kThisTask);
}

}  // namespace cendro
