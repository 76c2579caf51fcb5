// The event words and the loop that every firmware thread but the sampler runs.
#include <iterator>

#include "gpufw/events.h"
#include "kernel/core/thread.h"

namespace gpufw {

constinit Threads orvThreads;
constinit Locks orvLocks;
constinit std::atomic<uint32_t> orvRecoveryFlag = 0;
constinit std::atomic<uint32_t> orvBackgroundPower = 0;
constinit std::atomic<uint32_t> orvInterruptMode = 0;

void orvEventWord::Post(uint32_t bits) {
  bits_.fetch_or(bits);
  _mrl_thread_wakeup_all(&bits_);
}

void orvBoostAndWaitIdle(_mrl_thread* thread) { MRL_thread_boost_until_idle(thread); }

namespace {

/// Parks until the word has bits and takes them all.
uint32_t AwaitBits(orvEventWord& word) {
  uint32_t pending = 0;
  kernel::ParkUntil(word.address(), [&] {
    pending = word.Take();
    return pending != 0;
  });
  return pending;
}

void RunRows(std::span<const orvEventRow> table, uint32_t pending) {
  for (const orvEventRow& row : table) {
    if (pending == 0) break;
    if ((pending & row.mask) == 0) continue;
    row.handler(static_cast<uint32_t>(row.argument), &pending);
    pending &= ~static_cast<uint32_t>(row.mask);
  }
}

}  // namespace

void orvThreadLoop(orvEventWord& word, std::span<const orvEventRow> table,
                   void (*before)(uint32_t* pending), void (*after)()) {
  for (;;) {
    uint32_t pending = AwaitBits(word);
    if (before != nullptr) before(&pending);
    RunRows(table, pending);
    if (after != nullptr) after();
  }
}

}  // namespace gpufw
