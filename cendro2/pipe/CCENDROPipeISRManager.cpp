/*
 * Turns the encoder's interrupt lines into semaphore signals, flags and queued words. The
 * constructor registers one static handler for each line with the object as its argument, and the
 * handlers reach its state through that pointer. Slice positions and sizes are copied from the
 * coders' registers into two queues of each kind, one for each coder. GetSlicePos and GetSizeQueue
 * combine a pair of queues without emptying it, so entries pile up until ResetSlicePos or
 * ResetSizeQueue is called.
 */
#include "cendro2/pipe/CCENDROPipeISRManager.h"

#include <algorithm>

#include "cendro2/pipe/encoder_window.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/interrupts.h"

namespace cendro {
namespace {

namespace control = wire::pipe_control;
namespace status = wire::coder_status;

// The pointer is the `this` that the constructor gave to Register, so the cast returns to the same
// type.
CCENDROPipeISRManager& Self(void* self) { return *static_cast<CCENDROPipeISRManager*>(self); }

}  // namespace

// The filter has no input pipes, only one output: its work arrives through interrupts.
CCENDROPipeISRManagerBase::CCENDROPipeISRManagerBase(const char* name, CObject* parent,
                                                     int priority, bool verbose)
    : CCENDROFilterBase(name, parent, priority, verbose, 0, 1) {
  Spawn(kStackSize);
}

// In the order in which they are masked, registered and unmasked.
const std::array<CCENDROPipeISRManager::LineHandler, 12> CCENDROPipeISRManager::kHandlers{{
    {wire::lines::kLrmeDone, LRMEDoneHandler},
    {wire::lines::kPipeDone, CendroPipeDoneHandler},
    {wire::lines::kAvcTranscodeDone, TranscodeDoneHandler},
    {wire::lines::kHevcPipeDone, HevcPipeDoneHandler},
    {wire::lines::kHevcTranscodeDone, HevcTranscodeDoneHandler},
    {wire::lines::kAvcTranscoder, TranscodeHandler},
    {wire::lines::kHevcCoder0, HevcTranscodeHandler0},
    {wire::lines::kHevcCoder1, HevcTranscodeHandler1},
    {wire::lines::kHevcThreshold0, HevcTranscodeThresholdHandler0},
    {wire::lines::kHevcThreshold1, HevcTranscodeThresholdHandler1},
    {wire::lines::kDecompressionError, decompressionErrorHandler},
    {wire::lines::kPioDma, PiodmaHandler},
}};

// Keeps the flags pointer, which the handlers write through, so the flags must outlive this
// object.
CCENDROPipeISRManager::CCENDROPipeISRManager(const char* name, CObject* parent, int priority,
                                             bool verbose, const PipeEventSemaphores& semaphores,
                                             _sStitchingFlagsType* flags)
    : CCENDROPipeISRManagerBase(name, parent, priority, verbose),
      registers_(EncoderRegisters()),
      semaphores_(semaphores),
      flags_(flags) {
  CISRManager& interrupts = *CISRManager::instance;
  // All lines are masked before the first handler is registered and unmasked only after the last,
  // so no handler runs while the table of handles is half filled.
  for (const LineHandler& entry : kHandlers) interrupts.Mask(entry.line);
  for (size_t i = 0; i < kHandlers.size(); ++i)
    handles_[i] = interrupts.Register(kHandlers[i].line, kHandlers[i].handler, this);
  for (const LineHandler& entry : kHandlers) interrupts.Unmask(entry.line);
  CLogger::Print("--- CCENDROPipeISRManager is created\n");
}

CCENDROPipeISRManager::~CCENDROPipeISRManager() {
  CISRManager& interrupts = *CISRManager::instance;
  // Masking comes first, so that no line can call into the object while its handlers are being
  // removed.
  for (const LineHandler& entry : kHandlers) interrupts.Mask(entry.line);
  for (const int handle : handles_) interrupts.Unregister(handle);
  CLogger::Print("--- CCENDROPipeISRManager is destroyed\n");
}

// The shared path of the plain "done" events: wake the waiting task, then acknowledge the event's
// own bit.
void CCENDROPipeISRManager::SignalAndAcknowledge(os::Semaphore semaphore, uint32_t bit) const {
  os::SignalFromInterrupt(semaphore);
  registers_.write32(control::kAcknowledge, bit);
}

int CCENDROPipeISRManager::LRMEDoneHandler(void* self) {
  Self(self).SignalAndAcknowledge(Self(self).semaphores_.lrme_done, control::kAckLrme);
  return 1;
}

int CCENDROPipeISRManager::CendroPipeDoneHandler(void* self) {
  Self(self).SignalAndAcknowledge(Self(self).semaphores_.pipe_done, control::kAckPipe);
  return 1;
}

int CCENDROPipeISRManager::TranscodeDoneHandler(void* self) {
  Self(self).SignalAndAcknowledge(Self(self).semaphores_.transcode_done, control::kAckTranscode);
  return 1;
}

int CCENDROPipeISRManager::HevcPipeDoneHandler(void* self) {
  Self(self).SignalAndAcknowledge(Self(self).semaphores_.hevc_pipe_done, control::kAckHevcPipe);
  return 1;
}

// Does not use SignalAndAcknowledge because it also raises bTranscodeDone, before the acknowledge
// is written.
int CCENDROPipeISRManager::HevcTranscodeDoneHandler(void* self) {
  CCENDROPipeISRManager& manager = Self(self);
  os::SignalFromInterrupt(manager.semaphores_.hevc_transcode_done);
  manager.flags_->bTranscodeDone.store(1);
  manager.registers_.write32(control::kAcknowledge, control::kAckHevcTranscode);
  return 1;
}

// Copies `count` consecutive 32-bit registers to the end of the queue. When the queue is full the
// remaining registers are still read, but each word is dropped and counted: with one place left
// and three words, one is stored and overflows_ grows by 2.
template <uint32_t kCapacity>
void CCENDROPipeISRManager::Append(Queue<kCapacity>& queue, uint32_t first_register,
                                   uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t word = registers_.read32(first_register + 4 * i);
    if (queue.count < kCapacity) {
      queue.entries[queue.count++] = word;
    } else {
      ++overflows_;
    }
  }
}

// The AVC transcoder's positions go into queue 0, which the first HEVC coder also uses; queue 1
// stays untouched on this path.
int CCENDROPipeISRManager::TranscodeHandler(void* self) {
  namespace coder = wire::avc_transcoder;
  CCENDROPipeISRManager& manager = Self(self);
  const uint32_t word = manager.registers_.read32(coder::kStatus);
  if (status::kError.in(word)) os::SignalFromInterrupt(manager.semaphores_.transcode_error);
  if (status::kPositions.in(word)) {
    const uint32_t count = manager.registers_.read32(coder::kSliceCount);
    manager.Append(manager.positions_[0], coder::kSlicePositions, count);
  }
  // One write acknowledges both conditions, after the positions have been read out of the
  // registers.
  manager.registers_.write32(coder::kStatus, coder::kAcknowledgeBoth);
  return 1;
}

// One interrupt can carry an error, positions and sizes together, so the status is read once and
// each condition is tested by itself. Each has its own acknowledge, written only after its data
// has been copied.
void CCENDROPipeISRManager::HevcCoderReport(unsigned index) {
  const wire::HevcCoder& coder = wire::kHevcCoders[index];
  const uint32_t word = registers_.read32(coder.status);
  if (status::kError.in(word)) {
    os::SignalFromInterrupt(semaphores_.transcode_error);
    registers_.write32(coder.status, wire::kHevcAckError);
  }
  if (status::kPositions.in(word)) {
    Append(positions_[index], coder.positions(), registers_.read32(coder.position_count()));
    registers_.write32(coder.status, wire::kHevcAckPositions);
  }
  if (status::kSizes.in(word)) {
    // The sizes are queued before the coder's flag is raised, so whoever sees the flag finds them
    // there.
    Append(sizes_[index], coder.sizes(), registers_.read32(coder.size_count()));
    (index == 0 ? flags_->bSizeQueue0Done : flags_->bSizeQueue1Done).store(1);
    registers_.write32(coder.status, wire::kHevcAckSizes);
  }
}

int CCENDROPipeISRManager::HevcTranscodeHandler0(void* self) {
  Self(self).HevcCoderReport(0);
  return 1;
}

int CCENDROPipeISRManager::HevcTranscodeHandler1(void* self) {
  Self(self).HevcCoderReport(1);
  return 1;
}

// Taken and left unacknowledged.
int CCENDROPipeISRManager::HevcTranscodeThresholdHandler0(void*) { return 1; }
int CCENDROPipeISRManager::HevcTranscodeThresholdHandler1(void*) { return 1; }
int CCENDROPipeISRManager::decompressionErrorHandler(void*) { return 1; }

// Errors and completion are checked in the same status word and acknowledged separately, so a
// transfer that reports both raises both flags.
int CCENDROPipeISRManager::PiodmaHandler(void* self) {
  namespace dma = wire::pio_dma;
  CCENDROPipeISRManager& manager = Self(self);
  const uint32_t word = manager.registers_.read32(dma::kInterruptStatus);
  if ((word & dma::kErrors) != 0) {
    manager.flags_->bDmaError.store(1);
    manager.registers_.write32(dma::kInterruptStatus, dma::kErrors);
  }
  if (dma::kDone.in(word)) {
    manager.flags_->bDmaDone.store(1);
    manager.registers_.write32(dma::kInterruptStatus, dma::kDone.mask());
  }
  return 1;
}

// Merges the two coders' queues into ascending order; each queue must already be ascending. {0, 8}
// and {4, 12} give 0, 4, 8, 12. `count` is the full number of queued positions even when
// `capacity` is smaller, and a null `positions` asks for the count alone.
void CCENDROPipeISRManager::GetSlicePos(uint32_t& count, uint32_t* positions,
                                        uint32_t capacity) const {
  const PositionQueue& first = positions_[0];
  const PositionQueue& second = positions_[1];
  count = first.count + second.count;
  if (positions == nullptr) return;
  uint32_t a = 0, b = 0;
  for (uint32_t out = 0; out < std::min(count, capacity); ++out) {
    // The checks for an exhausted queue come before the comparison, so neither index reads past
    // its count. On equal positions the first queue goes first.
    const bool take_first =
        b == second.count || (a < first.count && first.entries[a] <= second.entries[b]);
    positions[out] = take_first ? first.entries[a++] : second.entries[b++];
  }
}

// Interleaves the sizes: coder 0 fills the even places and coder 1 the odd ones, so {10, 30} and
// {20, 40} give 10, 20, 30, 40. The places below `count` are filled without gaps when the first
// queue holds as many sizes as the second, or one more. `count` is the total here too, whatever
// the capacity.
void CCENDROPipeISRManager::GetSizeQueue(uint32_t& count, uint32_t* sizes,
                                         uint32_t capacity) const {
  const SizeQueue& first = sizes_[0];
  const SizeQueue& second = sizes_[1];
  count = first.count + second.count;
  Print("sizeCnt = %d\n", count);
  if (sizes == nullptr) return;
  // Drops a size whose place lies beyond the caller's array.
  const auto put = [&](uint32_t at, uint32_t size) {
    if (at < capacity) sizes[at] = size;
  };
  // With nothing from the second coder the sizes are packed together; interleaving would leave
  // every odd place unwritten.
  if (second.count == 0) {
    for (uint32_t i = 0; i < first.count; ++i) put(i, first.entries[i]);
    return;
  }
  for (uint32_t i = 0; i < first.count; ++i) put(2 * i, first.entries[i]);
  for (uint32_t i = 0; i < second.count; ++i) put(2 * i + 1, second.entries[i]);
}

// Only the counts return to zero: old words stay in the entries until overwritten, and overflows_
// keeps its total.
void CCENDROPipeISRManager::ResetSlicePos() {
  positions_[0].count = 0;
  positions_[1].count = 0;
}

// Empties both size queues but leaves bSizeQueue0Done and bSizeQueue1Done as they are.
void CCENDROPipeISRManager::ResetSizeQueue() {
  sizes_[0].count = 0;
  sizes_[1].count = 0;
}

}  // namespace cendro
