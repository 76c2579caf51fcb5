// A test image of the work-task layer alone: a bounded queue filled by a more urgent sender, the
// checks that print and go on, a work task that gets two messages before its task runs, a lock
// given back by a task that does not hold it, and the tables torn down with entries in use. Each
// observation is logged for the scenario to check.
#include "ombrelfw/bryx/ssi/tests/ssi_probe.h"

#include <atomic>
#include <cstring>

#include "ombrelfw/bryx/ssi/src/rtxc/CWorkTask.h"
#include "ombrelfw/bryx/ssi/src/rtxc/vrnCommon.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"

namespace {

namespace ssi = ombrel::ssi;
constexpr auto Print = CLogger::Print;

/// Framework priorities, the smaller the more urgent; the probe itself runs at 64.
constexpr int kUrgent = 20;
constexpr size_t kStack = 512;

constexpr uint32_t kWidth = 8, kDepth = 3;

std::atomic<uint32_t> sent{0};
std::atomic<bool> helperHolds{false};
ssi::msgQId_t queue = ssi::msgQId_Invalid;
ssi::mutexId lock = ssi::mutexId_Invalid;

/// Four messages of kWidth bytes, message m filled with 0x11 * m.
void SendFour() {
  for (uint8_t m = 1; m <= kDepth + 1; ++m) {
    uint8_t message[kWidth];
    std::memset(message, 0x11 * m, sizeof message);
    (void)ssi::msgQSend(queue, message, sizeof message);
    sent.fetch_add(1);
  }
  os::Terminate(os::kThisTask);
}

/// Gives back a lock that another task holds, then waits for it in earnest.
void GiveForeignLock() {
  (void)ssi::mutexGive(lock);
  (void)ssi::mutexTake(lock);
  helperHolds = true;
  (void)ssi::mutexGive(lock);
  os::Terminate(os::kThisTask);
}

void PrintReceived(const char* label) {
  uint8_t buffer[kWidth] = {};
  uint32_t size = sizeof buffer;
  const int answer = ssi::msgQRecv(queue, buffer, &size);
  Print("%s: answer %d size %u bytes", label, answer, size);
  for (const uint8_t byte : buffer) Print(" %02x", byte);
  Print("\n");
}

void BoundedQueue() {
  queue = ssi::msgQCreate(kWidth, kDepth);
  (void)os::Spawn("sender", kUrgent, kStack, SendFour, nullptr);
  Print("queued before a receive: %u\n", sent.load());
  PrintReceived("first");
  Print("queued after a receive: %u\n", sent.load());
  for (const char* label : {"second", "third", "fourth"}) PrintReceived(label);
  PrintReceived("empty");
  // The slot after the fourth is the first's again: a short message overwrites only its own size.
  const uint8_t shortMessage[2] = {0xAA, 0xBB};
  (void)ssi::msgQSend(queue, shortMessage, sizeof shortMessage);
  PrintReceived("short");
  uint8_t tooLong[kWidth + 1] = {};
  Print("too long: answer %d\n", ssi::msgQSend(queue, tooLong, sizeof tooLong));
  (void)ssi::msgQSend(queue, tooLong, kWidth);
  uint8_t small[kWidth - 1];
  uint32_t size = sizeof small;
  Print("small buffer: answer %d\n", ssi::msgQRecv(queue, small, &size));

  const ssi::msgQId_t deleted = ssi::msgQCreate(kWidth, kDepth);
  (void)ssi::msgQDelete(deleted);
  Print("send to a deleted queue: answer %d\n", ssi::msgQSend(deleted, tooLong, kWidth));
  size = sizeof tooLong;
  Print("receive from a deleted queue: answer %d\n", ssi::msgQRecv(deleted, tooLong, &size));
}

/// Logs every message it handles, and signals once it has handled `expected` of them.
class Worker final : public ombrel::CWorkTask {
 public:
  explicit Worker(const char* label = "handled message")
      : CWorkTask(0x50726F62, 8, 100), label_(label) {
    handled_ = os::AcquireSemaphore();
  }
  ~Worker() override { os::ReturnSemaphore(handled_); }
  void AwaitHandled(uint32_t expected) {
    while (count_.load() < expected) os::Wait(handled_);
  }

 protected:
  void msgHandler(const ombrel::_sMessage& message, uint32_t size) override {
    Print("%s %u size %u\n", label_, message.id, size);
    count_.fetch_add(1);
    os::Signal(handled_);
  }

 private:
  const char* label_;
  os::Semaphore handled_ = 0;
  std::atomic<uint32_t> count_{0};
};

void TwoSendsBeforeTheWorkerRuns() {
  auto* worker = new Worker;
  ombrel::_sMessage message{};
  for (uint32_t id = 1; id <= 2; ++id) {
    message.id = id;
    Print("sendMsg %u: answer %d\n", id, worker->sendMsg(message));
  }
  worker->AwaitHandled(2);
  message.id = 3;
  (void)worker->sendMsg(message);
  worker->AwaitHandled(3);
  delete worker;
}

/// A work task takes its locks from the pool for its queues, its core and its pipe: all go back
/// with it, also when it has handled a request.
void WorkTaskLocks() {
  const size_t before = CResourcePool::instance->Available();
  auto* worker = new Worker("lock check");
  Print("locks taken by a work task: %zu\n", before - CResourcePool::instance->Available());
  (void)worker->sendMsg(ombrel::_sMessage{.id = 4});
  worker->AwaitHandled(1);
  delete worker;
  Print("locks kept by a deleted work task: %zu\n", before - CResourcePool::instance->Available());
}

void ForeignGive() {
  lock = ssi::mutexCreate();
  (void)ssi::mutexTake(lock);
  (void)os::Spawn("giver", kUrgent, kStack, GiveForeignLock, nullptr);
  Print("helper holds the lock while its owner does: %d\n", helperHolds.load());
  (void)ssi::mutexGive(lock);
  Print("helper holds the lock once its owner gave it: %d\n", helperHolds.load());
  (void)ssi::mutexDelete(lock);
}

void TeardownWithEntriesInUse(size_t semaphoresAtStart) {
  for (int i = 0; i < 5; ++i) (void)ssi::semaCreate(i);
  Print("semaphores taken by five: %zu\n",
        semaphoresAtStart - CSemaphorePool::instance->Available());
  ssi::semaDeInit();
  Print("semaphores taken after semaDeInit: %zu\n",
        semaphoresAtStart - CSemaphorePool::instance->Available());
}

}  // namespace

void target_task() {
  const size_t semaphoresAtStart = CSemaphorePool::instance->Available();
  const size_t mutexesAtStart = CResourcePool::instance->Available();
  ssi::eispVrnInit();
  const size_t mutexesBeforeSecondInit = CResourcePool::instance->Available();
  Print("second init:\n");
  ssi::semaInit();
  ssi::msgQInit();
  Print("locks taken by a second init: %zu\n",
        mutexesBeforeSecondInit - CResourcePool::instance->Available());
  BoundedQueue();
  WorkTaskLocks();
  TwoSendsBeforeTheWorkerRuns();
  ForeignGive();
  // The bounded queue is still in use: tearing down returns its semaphores and locks.
  ssi::eispVrnDeInit();
  ssi::eispVrnInit();
  TeardownWithEntriesInUse(CSemaphorePool::instance->Available());
  ssi::eispVrnDeInit();
  Print("semaphores short after teardown: %zu\n",
        semaphoresAtStart - CSemaphorePool::instance->Available());
  Print("mutexes short after teardown: %zu\n",
        mutexesAtStart - CResourcePool::instance->Available());
  Print("%s\n", ombrel::ssi_probe::kDone);
  os::Terminate(os::kThisTask);
}
