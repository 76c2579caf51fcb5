// What the engine takes of the kernel's semaphore and signal pools, and of the heap, when it is
// set up whole: six channel clients with shadows of their own, the user agent with its two
// workers, and the vision agent's 256 global and 256 local operations.
#include <cstdio>

#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/Q8/CIspOperationResKeyQ8.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentQ8.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentVisionQ8.h"
#include "q6isp/tests/isp_engine_jobs.h"
#include "q6isp/tests/isp_engine_steps.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "vrn/os/heap.h"
#include "vrn/os/pools.h"

namespace engine_steps {
namespace {

constexpr unsigned kChannels = 6;
constexpr unsigned kVisionOperations = 2 * CIspEngineAgentVisionQ8::kOperations;
constexpr int kUserAgentPriority = 30 - CIspEngineAgentQ8::kWorkerPriorityOffset;
constexpr int kAgentPoolCount = 96;

/// Free semaphores and signals, and the heap in use, at one point of the set-up.
struct Taken {
  size_t semaphores = CSemaphorePool::instance->Available();
  size_t signals = CSignalPool::instance->Available();
  size_t heap = CEnvironment::HeapUsed();
};

void PrintStep(const char* what, const Taken& before, const Taken& after) {
  CLogger::Print("%s: %zu semaphores, %zu signals, %zu heap bytes\n", what,
                 before.semaphores - after.semaphores, before.signals - after.signals,
                 after.heap - before.heap);
}

}  // namespace

void KernelObjects(const size_t semaphoresAtBoot, const size_t signalsAtBoot,
                   const size_t heapAtBoot) {
  const Taken engine;
  PrintStep("engine", Taken{semaphoresAtBoot, signalsAtBoot, heapAtBoot}, engine);

  CIspEngineClientQ8* clients[kChannels];
  for (unsigned c = 0; c < kChannels; ++c) {
    char name[16];
    std::snprintf(name, sizeof(name), "Channel%u", c);
    clients[c] = new CIspEngineClientQ8(name, nullptr, engine_test::kClientCount, true);
  }
  const Taken channels;
  PrintStep("six channel clients", engine, channels);

  auto* user = new CIspEngineAgentQ8("FlowUserAgent", CRoot::Instance(), kUserAgentPriority,
                                     kAgentPoolCount, kChannels);
  const Taken agents;
  PrintStep("user agent and both workers", channels, agents);

  static CIspOperationResKeyQ8::Config config;
  CIspOperationResKeyQ8::resetConfig(config);
  const uint32_t pioBytes = CIspOperationResKeyQ8::sharedMemorySize();
  void* pio = _vrnCalloc(kVisionOperations, pioBytes);
  CIspOperationResKeyQ8* operations[kVisionOperations];
  for (unsigned i = 0; i < kVisionOperations; ++i) {
    operations[i] = new CIspOperationResKeyQ8(
        "KeyOp", CRoot::Instance(), &config, static_cast<std::byte*>(pio) + i * pioBytes, pioBytes);
  }
  const Taken whole;
  PrintStep("512 vision operations", agents, whole);
  CLogger::Print("free: %zu of %zu semaphores, %zu of %zu signals; heap %zu bytes\n",
                 whole.semaphores, CSemaphorePool::instance->Total(), whole.signals,
                 CSignalPool::instance->Total(), whole.heap);

  for (CIspOperationResKeyQ8* operation : operations) delete operation;
  _vrnFree(pio);
  delete user;
  for (CIspEngineClientQ8* client : clients) delete client;
  const Taken after;
  CLogger::Print(
      "given back: %s\n",
      after.semaphores == engine.semaphores && after.signals == engine.signals ? "yes" : "no");
}

}  // namespace engine_steps
