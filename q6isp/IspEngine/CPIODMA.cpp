// The driver half of the PIO engine: start-up, submissions under the two-free-slot rule, and the
// completion interrupt that hands each counted completion to its ring entry.
#include "q6isp/IspEngine/CPIODMA.h"

#include "base/bits.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/interrupts.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"

namespace {

// Submits packet lists, read-backs and copies to the DMA engine and runs their callbacks on
// completion. The three public calls fill a Submission and share Submit, which under a lock
// prepares the caches, adds a ring entry for a command that notifies, and writes the registers,
// the command word last. In the interrupt, Complete compares the hardware's completion counter
// with the last value seen and takes that many entries off the ring. Submit alone moves the write
// index and Complete alone the read index; a semaphore carries the wake-up from a marked entry to
// a waiting submitter.
constexpr char kLogSource[] = "q6isp/IspEngine/CPIODMA";

namespace status {
// A status of 0x00050002 reads as 2 free slots and a completion counter of 5.
inline constexpr base::Field kFreeSlots{.shift = 0, .width = 6};
inline constexpr base::Field kCompletions{.shift = 16, .width = 6};
}  // namespace status

namespace command {
inline constexpr base::Bit kStart{0}, kNotify{4};
inline constexpr base::Field kOperation{.shift = 1, .width = 3};
inline constexpr base::Field kLength{.shift = 8, .width = 22};
// A copy's word count sits two bits higher than a list's, which equals four times the count placed
// at bit 8.
inline constexpr base::Field kCopyLength{.shift = 10, .width = 20};
}  // namespace command

// Follows from the six-bit width of kCompletions; the two must change together.
constexpr uint32_t kCounterModulo = 64;
/// At this many free slots a submission is marked, and the next one waits for it.
constexpr uint32_t kMarkAtFreeSlots = 2;

}  // namespace

// One request in the form that Submit takes. For kExecute the destination fields and
// `invalidateDestination` are ignored.
struct CPIODMA::Submission {
  pio_dma::Operation operation;
  uint64_t list;  ///< The packet list, or the copy's source.
  uint32_t words;
  uint64_t destination;  ///< Read-back and copy only.
  uint32_t destinationWords;
  void* context;
  Callback callback;
  bool writeBackList;
  bool invalidateDestination;
  bool wait;  ///< Memcpy's own wait.
};

CPIODMA::CPIODMA(const char* name, CObject* parent, hal::Window registerBase)
    : CDeviceDriver(name, parent, registerBase),
      second_(registerBase.base().value() != pio_dma::kBase0) {
  lock_ = CResourcePool::instance->Acquire();
  KS_defres(lock_, 1);
  VRN_ASSERT(CSignalPool::instance->Acquire());
  wakeUp_ = CSemaphorePool::instance->Acquire();
  VRN_ASSERT(lock_ != 0 && wakeUp_ != 0);
  // The handler can run as soon as Init unmasks the line, so the semaphore that it signals is
  // acquired before this call.
  Init(false);
}

CPIODMA::~CPIODMA() {
  const int line = static_cast<int>(second_ ? pio_dma::kLine1 : pio_dma::kLine0);
  // The line is silenced and the handler removed before the semaphore that it signals goes back to
  // the pool.
  CISRManager::instance->Mask(line);
  if (interruptHandle_ != 0) CISRManager::instance->Unregister(interruptHandle_);
  interruptHandle_ = 0;
  CSemaphorePool::instance->Return(wakeUp_);
  CSignalPool::instance->Return();
  CResourcePool::instance->Return(lock_);
  if (pInstance == this) pInstance = nullptr;
  if (pInstance2 == this) pInstance2 = nullptr;
}

int CPIODMA::Init(bool reinit) {
  // Starts from the hardware's present count, so earlier completions are not matched with ring
  // entries. If it stands at 40, a first interrupt that reads 41 takes one entry.
  lastCount_ = status::kCompletions.in(registerBase.read32(pio_dma::kStatus));
  if (reinit && interruptHandle_ != 0) CISRManager::instance->Unregister(interruptHandle_);
  const int line = static_cast<int>(second_ ? pio_dma::kLine1 : pio_dma::kLine0);
  interruptHandle_ = CISRManager::instance->Register(line, &CPIODMA::isrHandler, this);
  CISRManager::instance->Unmask(line);
  registerBase.write32(pio_dma::kInterruptEnable, pio_dma::kEnableAll);
  for (unsigned w = 0; w < 4; ++w)
    registerBase.write32(pio_dma::kWindowBase0 + 4 * w, pio_dma::kWindowBases[w]);
  for (unsigned w = 0; w < 4; ++w) registerBase.write32(pio_dma::kReservedWords + 4 * w, 0);
  (second_ ? pInstance2 : pInstance) = this;
  return 0;
}

uint32_t CPIODMA::UpdatePIO(uint64_t list, uint32_t words, void* context, Callback callback,
                            bool writeBack) {
  return Submit({.operation = pio_dma::kExecute,
                 .list = list,
                 .words = words,
                 .destination = 0,
                 .destinationWords = 0,
                 .context = context,
                 .callback = callback,
                 .writeBackList = writeBack,
                 .invalidateDestination = false,
                 .wait = false});
}

uint32_t CPIODMA::ReadbackPIO(uint64_t list, uint32_t words, uint64_t destination,
                              uint32_t destinationWords, void* context, Callback callback,
                              bool writeBackList, bool invalidateDestination) {
  // `words` is the length of the packet list; `destinationWords` only sizes the cache range and is
  // not sent to the engine.
  return Submit({.operation = pio_dma::kReadBack,
                 .list = list,
                 .words = words,
                 .destination = destination,
                 .destinationWords = destinationWords,
                 .context = context,
                 .callback = callback,
                 .writeBackList = writeBackList,
                 .invalidateDestination = invalidateDestination,
                 .wait = false});
}

uint32_t CPIODMA::Memcpy(uint64_t source, uint64_t destination, uint32_t words, void* context,
                         Callback callback, bool writeBackSource, bool invalidateDestination,
                         bool wait) {
  return Submit({.operation = pio_dma::kCopy,
                 .list = source,
                 .words = words,
                 .destination = destination,
                 .destinationWords = words,
                 .context = context,
                 .callback = callback,
                 .writeBackList = writeBackSource,
                 .invalidateDestination = invalidateDestination,
                 .wait = wait});
}

uint32_t CPIODMA::Submit(const Submission& s) {
  KS_lockw(lock_);
  const uint32_t free = status::kFreeSlots.in(registerBase.read32(pio_dma::kStatus));
  // A full queue is reported before the caches, the ring or the registers are touched, so the
  // caller can simply submit again later.
  if (free == 0) {
    KS_unlock(lock_);
    return pio_dma::kBusy;
  }
  // A mark asks the handler to signal `wakeUp_` for this command. While an earlier mark is still
  // unclaimed no second one is made for low space, so a signal is matched by one wait.
  const bool marked = (free == kMarkAtFreeSlots && !waiterPending_) || s.wait;
  if (s.writeBackList) {
    const uint64_t bytes = uint64_t{s.words} * 4;
    // The engine reads memory rather than the cache, so the list or copy source must be written
    // back before the command starts.
    WriteBackDataCacheRange(hal::Address(s.list), bytes);
  }
  // Done before the start, so that no dirty line is evicted later over the data that the engine
  // writes.
  if (s.operation != pio_dma::kExecute && s.invalidateDestination)
    WriteBackInvalidateDataCacheRange(hal::Address(s.destination),
                                      uint64_t{s.destinationWords} * 4);
  const bool notify = s.callback != nullptr || marked;
  if (notify) {
    // The entry has to be in the ring before the command register is written, because the
    // completion interrupt may follow at once. A command marked without a callback still needs an
    // entry to carry its signal.
    ring_[writeIndex_] = {s.callback, s.context, marked};
    writeIndex_ = (writeIndex_ + 1) % pio_dma::kRingSize;
  }
  if (s.operation != pio_dma::kExecute) {
    registerBase.write32(pio_dma::kDestinationLow, static_cast<uint32_t>(s.destination));
    registerBase.write32(pio_dma::kDestinationHigh, static_cast<uint32_t>(s.destination >> 32));
  }
  registerBase.write32(pio_dma::kListLow, static_cast<uint32_t>(s.list));
  // The high half is written as zero, so the list or copy source must lie below 4 GiB.
  registerBase.write32(pio_dma::kListHigh, 0);
  // Writing this word starts the command, so it comes after the address registers. A five-word
  // list with notification gives 1 | 0x10 | 5 << 8 = 0x511; a five-word copy gives 1 | 2 << 1 |
  // 0x10 | 5 << 10 = 0x1415.
  uint32_t word = command::kStart.mask();
  word = command::kOperation.with(word, s.operation);
  word = command::kNotify.with(word, notify);
  word = s.operation == pio_dma::kCopy ? command::kCopyLength.with(word, s.words)
                                       : command::kLength.with(word, s.words);
  registerBase.write32(pio_dma::kCommand, word);
  // One signal comes for each marked command: the previous one's, and a copy's own when its
  // caller waits for it.
  bool pending = marked;
  // The wait comes after this command is queued and with the lock held, so other submitters wait
  // too. Submission A finds 2 free slots and is marked; B, finding 1, queues its command and then
  // sleeps until A completes. A waiting copy behind a pending mark takes two signals, A's and its
  // own.
  if (waiterPending_) KS_wait(wakeUp_);
  if (s.wait) KS_wait(wakeUp_);
  if (waiterPending_ || s.wait) pending = false;
  waiterPending_ = pending;
  KS_unlock(lock_);
  return 0;
}

// `context` is the object that Init passed at registration, so one static handler serves both
// engines.
int CPIODMA::isrHandler(void* context, int /*line*/) {
  static_cast<CPIODMA*>(context)->Complete();
  return 0;
}

void CPIODMA::Complete() {
  lastStatus_ = registerBase.read32(pio_dma::kInterruptStatus);
  // The status is written back before the counter is read, so a completion that arrives after that
  // read can raise a new interrupt.
  registerBase.write32(pio_dma::kInterruptStatus, lastStatus_);
  const uint32_t counter = status::kCompletions.in(registerBase.read32(pio_dma::kStatus));
  // Adding the modulus keeps the difference right across a wrap: from 62 to 3 it is (3 + 64 - 62)
  // % 64 = 5 completions. An unchanged counter gives 0 and the ring is left alone.
  const uint32_t completions = (counter + kCounterModulo - lastCount_) % kCounterModulo;
  for (uint32_t i = 0; i < completions; ++i) {
    const Notification entry = ring_[readIndex_];
    // Callbacks run in interrupt context and must not block. The callback precedes the signal, so
    // a waiting Memcpy returns only after its callback has run.
    if (entry.callback != nullptr) entry.callback(entry.context);
    if (entry.wait) KS_ISRsignal(wakeUp_);
    readIndex_ = (readIndex_ + 1) % pio_dma::kRingSize;
  }
  lastCount_ = counter;
}
