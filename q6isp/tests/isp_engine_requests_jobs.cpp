// The engine's request jobs: a client that runs three requests of one data source back to back
// on the shared request shadows, the save and restore of both hardware banks around a power
// cycle, and the register pool that channel clients exhaust. What the model saw is for the
// scenario to judge; the image prints what its callbacks and pools saw.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/CIspEngineServerQ8.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/wire/register_map.h"
#include "q6isp/tests/isp_engine_jobs.h"
#include "q6isp/tests/isp_engine_steps.h"
#include "q6isp/tests/support/isp_engine_creation.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"

using namespace engine_test;

namespace {

/// What one completion callback saw.
struct Completion {
  uint32_t value;
  eQeltInterruptSource source;
  uint32_t index;
  uint32_t userWord;
};

struct Completions {
  // Sized for the burst job, the one with the most completions to keep: its kBurstMembers group
  // members plus the two runs started ahead of them.
  Completion seen[kBurstMembers + 2];
  // Counts each callback, even those that found no room in seen, so it can exceed the array's
  // size; readers must bound their index as well.
  uint32_t count;
};

// Runs as the interrupt callback of the client that registered it, with the step's Completions as
// context. An entry past the end of seen is dropped but still counted, so a surplus completion
// shows in the printed total without overwriting memory.
int Record(void* context, uint32_t value, eQeltInterruptSource source, uint32_t a, uint32_t b) {
  auto& completions = *static_cast<Completions*>(context);
  if (completions.count < std::size(completions.seen))
    completions.seen[completions.count] = {value, source, a, b};
  ++completions.count;
  return 0;
}

/// Waits, a millisecond at a time, for `count` completions.
void AwaitCompletions(const Completions& completions, uint32_t count) {
  // The count is cumulative since the step's reset, so callers pass a running total, not the
  // number of new completions. A timeout returns without a report; the caller's own log lines must
  // show the shortfall.
  for (int waited = 0; completions.count < count && waited < kCompletionTimeoutMs; ++waited)
    os::Sleep(1);
}

}  // namespace

namespace engine_steps {

void DoubleBuffer() {
  static Completions completions;
  // The object is static and keeps its contents between calls. Without this reset a second call
  // would start from the old count, and AwaitCompletions would return at once.
  completions = {};
  auto* client = new CIspEngineClientQ8("DoubleBuffer", nullptr, kClientCount, false);
  const uint32_t handle = client->InterruptRegister(kBackEndDone, &Record, &completions);
  client->Unmask(kBackEndDone);
  // All markers are written before the first start, so that no register writes come between the
  // three SourceGo calls.
  for (uint32_t i = 0; i < kRequests; ++i)
    CIspEngineClientQ8::ppReqList[i]->WriteRegValue(kMarkerOffset, kRequestMarkers[i]);
  for (uint32_t i = 0; i < kRequests; ++i) {
    (void)client->SourceGo(kRequestSource, i, CIspEngineClientQ8::kNoManager, kUserWords[i], 0, 0,
                           false);
  }
  AwaitCompletions(completions, kRequests);
  // Prints in order of arrival, which need not be the order of the requests; the index and user
  // word tell which request each line belongs to.
  for (uint32_t i = 0; i < completions.count && i < kRequests; ++i) {
    const Completion& seen = completions.seen[i];
    CLogger::Print("completion %u: source %u value 0x%x index %u user %u\n", i,
                   static_cast<uint32_t>(seen.source), seen.value, seen.index, seen.userWord);
  }
  CLogger::Print("completions %u\n", completions.count);
  // Teardown mirrors the setup: mask the source, drop the callback, then delete the client, since
  // the handle was issued by that client.
  client->Mask(kBackEndDone);
  client->InterruptUnregister(handle);
  delete client;
}

void SaveRestore(const isp_engine_support::Engine& engine) {
  // Each request also carries its own contents of section 38's table.
  static uint32_t entries[kMaxTableEntries];
  const uint32_t count = q6isp::wire::Tables()[kRequestTable].entries;
  for (uint32_t i = 0; i < kRequests; ++i) {
    // Entry e of request i is the request's marker plus e, so entry 5 of request 1 holds
    // kRequestMarkers[1] + 5. A value read back thus tells both its request and its position.
    for (uint32_t e = 0; e < count && e < kMaxTableEntries; ++e)
      entries[e] = kRequestMarkers[i] + e;
    CIspEngineClientQ8::ppReqList[i]->AccessTable(kRequestTable, entries, count, 0, 0, 1);
  }
  // The tables must be filled before this call, because it starts the requests that carry them. It
  // also waits for their completions, so the save below does not overlap the runs unless that wait
  // timed out.
  DoubleBuffer();
  // Let the server take the last bank release before the banks are saved.
  os::Sleep(1);
  isp_engine_support::SaveHWRegConfigs(engine);
  CLogger::Print("banks saved\n");
  // The scenario powers both banks off and on here.
  os::Sleep(kPowerCycleMs);
  isp_engine_support::LoadHWRegConfigs(engine);
  CLogger::Print("banks restored\n");
}

namespace {

constexpr unsigned kChannelClients = 6;

// Has a task of its own because its constructor waits while the six other clients hold the
// shadows; ChannelClients must stay free to delete one.
void LastClient() {
  auto* client = new CIspEngineClientQ8("Channel6", nullptr, kClientCount, true);
  CLogger::Print("channel client 6 has its shadow\n");
  delete client;
  // Ends the task explicitly, which is what the IsAlive polling in ChannelClients waits for.
  os::Terminate(os::kThisTask);
}

}  // namespace

void ChannelClients() {
  CBufferPoolStatic& pool = *CIspHWRegConfigQ8::pRegPool;
  CLogger::Print("register buffers free %zu\n", pool.BufferInPoolGet());
  CIspEngineClientQ8* clients[kChannelClients];
  for (unsigned c = 0; c < kChannelClients; ++c) {
    char name[16];
    std::snprintf(name, sizeof(name), "Channel%u", c);
    clients[c] = new CIspEngineClientQ8(name, nullptr, kClientCount, true);
  }
  CLogger::Print("six channel clients have their shadows, free %zu\n", pool.BufferInPoolGet());
  const os::Task last =
      os::Spawn("LastClient", kLastClientPriority, kLastClientStack, &LastClient, nullptr);
  // Gives the new task time to get into its constructor, so that being alive means it is waiting
  // there.
  os::Sleep(2);
  CLogger::Print("a seventh waits: %s\n", os::IsAlive(last) ? "yes" : "no");
  // Returning one client's shadow lets the seventh go on. The loop that deletes the rest therefore
  // starts at 1.
  delete clients[0];
  for (int waited = 0; os::IsAlive(last) && waited < kCompletionTimeoutMs; ++waited) os::Sleep(1);
  for (unsigned c = 1; c < kChannelClients; ++c) delete clients[c];
  // Equal to the first figure when all seven clients have given their buffers back.
  CLogger::Print("register buffers free %zu\n", pool.BufferInPoolGet());
}

void ServerEdges() {
  auto& server = *static_cast<CIspEngineServerQ8*>(CIspEngineServer::pGlobalInstance);
  // Connections: 20, then none.
  uint32_t ids[isp_engine_support::kUsers];
  uint32_t made = 0;
  // A refused call leaves kNoConnection in ids[made] without raising made, so the delete loop
  // covers only real connections. The test against kUsers comes first and keeps the write inside
  // ids.
  while (made < isp_engine_support::kUsers &&
         (ids[made] = server.CreateUserConnection(nullptr, nullptr, nullptr)) !=
             CIspEngineServerQ8::kNoConnection)
    ++made;
  // The extra call comes while all the connections are still held; after the delete loop it would
  // find a free place.
  CLogger::Print("connections %u, the next 0x%x\n", made,
                 server.CreateUserConnection(nullptr, nullptr, nullptr));
  for (uint32_t i = 0; i < made; ++i) server.DeleteUserConnection(static_cast<int>(ids[i]));

  // A request without a register configuration never reaches the hardware.
  _sISPEngineUserRequestCmd empty{};
  empty.source = kRequestSource;
  empty.group = isp_engine::kNoGroup;
  empty.one = 1;
  empty.sectionCount = 1;
  empty.sections[0] = 38;
  (void)server.SendUserRequest(&empty);
  os::Sleep(2);
  CLogger::Print("an empty request is dropped\n");

  server.startRetentionValidation(29);
  server.startRetentionValidation(44);
  server.startRetentionValidation(30);

  // A destination's sections travel with the source's next request, until destination 0.
  static Completions completions;
  completions = {};
  auto* client = new CIspEngineClientQ8("Destinations", nullptr, kClientCount, false);
  const uint32_t handle = client->InterruptRegister(kBackEndDone, &Record, &completions);
  client->Unmask(kBackEndDone);
  (void)client->DataDestinationConfig(kRequestSource, kWarpOutput, 0);
  (void)client->SourceGo(kRequestSource, 0, CIspEngineClientQ8::kNoManager, 0, 0, 0, false);
  // The first run must end before the destination is changed, so that each of the two runs belongs
  // to one setting.
  AwaitCompletions(completions, 1);
  (void)client->DataDestinationConfig(kRequestSource, q6isp::wire::kDestinationNone, 0);
  (void)client->SourceGo(kRequestSource, 0, CIspEngineClientQ8::kNoManager, 1, 0, 0, false);
  AwaitCompletions(completions, 2);
  CLogger::Print("destination runs %u\n", completions.count);
  client->Mask(kBackEndDone);
  client->InterruptUnregister(handle);
  delete client;
}

void RequestRounds() {
  static Completions completions;
  completions = {};
  auto* client = new CIspEngineClientQ8("Rounds", nullptr, kClientCount, false);
  const uint32_t handle = client->InterruptRegister(kBackEndDone, &Record, &completions);
  client->Unmask(kBackEndDone);
  CIspEngineClientQ8::ppReqList[0]->WriteRegValue(kMarkerOffset, kRequestMarkers[0]);
  for (uint32_t round = 0; round < kRounds; ++round) {
    (void)client->SourceGo(kRequestSource, 0, CIspEngineClientQ8::kNoManager, round, 0, 0, false);
    // Waiting for the running total keeps a single request in flight: round 2 waits for the third
    // completion.
    AwaitCompletions(completions, round + 1);
    CLogger::Print("round %u\n", round);
    os::Sleep(kRoundPauseMs);
  }
  client->Mask(kBackEndDone);
  client->InterruptUnregister(handle);
  delete client;
}

void Groups() {
  static Completions completions;
  completions = {};
  auto* client = new CIspEngineClientQ8("Groups", nullptr, kClientCount, false);
  const uint32_t handle = client->InterruptRegister(kBackEndDone, &Record, &completions);
  client->Unmask(kBackEndDone);
  eDataSource sources[kGroupMembers];
  uint32_t indices[kGroupMembers];
  uint32_t slots[kGroupMembers];
  uint32_t userWords[kGroupMembers];
  for (uint32_t round = 0; round < kGroupRounds; ++round) {
    for (uint32_t m = 0; m < kGroupMembers; ++m) {
      sources[m] = kGroupSources[m];
      indices[m] = m;
      slots[m] = CIspEngineClientQ8::kNoManager;
      // Numbers the members across all rounds: with three members, round 2 would carry 6, 7 and 8.
      userWords[m] = round * kGroupMembers + m;
    }
    (void)client->SourceGoGroup(sources, indices, slots, userWords, kGroupMembers, 0);
    AwaitCompletions(completions, (round + 1) * kGroupMembers);
  }
  CLogger::Print("group completions %u\n", completions.count);
  client->Mask(kBackEndDone);
  client->InterruptUnregister(handle);
  delete client;
}

void HandOverBurst() {
  static Completions completions;
  completions = {};
  auto* client = new CIspEngineClientQ8("Burst", nullptr, kClientCount, false);
  // Both interrupt sources share one callback and one context, so their completions form a single
  // list in order of arrival.
  const uint32_t handles[] = {client->InterruptRegister(kBackEndDone, &Record, &completions),
                              client->InterruptRegister(kFrontEndDone, &Record, &completions)};
  client->Unmask(kBackEndDone);
  client->Unmask(kFrontEndDone);
  constexpr uint32_t kNoManager = CIspEngineClientQ8::kNoManager;
  eDataSource first[] = {kRequestSource};
  // User words 100 and 101 mark the two leading runs, while the burst's members count from 0, so
  // the log shows which run each completion ended.
  uint32_t firstIndex[] = {0}, firstSlot[] = {kNoManager}, firstWord[] = {100};
  (void)client->SourceGoGroup(first, firstIndex, firstSlot, firstWord, 1, 0);
  (void)client->SourceGo(kRequestSource, 0, kNoManager, 101, 0, 0, false);
  eDataSource sources[kBurstMembers];
  uint32_t indices[kBurstMembers], slots[kBurstMembers], userWords[kBurstMembers];
  for (uint32_t m = 0; m < kBurstMembers; ++m) {
    sources[m] = kBurstSources[m];
    indices[m] = 0;
    slots[m] = kNoManager;
    userWords[m] = m;
  }
  (void)client->SourceGoGroup(sources, indices, slots, userWords, kBurstMembers, 0);
  AwaitCompletions(completions, kBurstMembers + 2);
  CLogger::Print("burst completions %u\n", completions.count);
  for (uint32_t i = 0; i < completions.count && i < std::size(completions.seen); ++i)
    CLogger::Print("burst %u: user %u\n", i, completions.seen[i].userWord);
  // The task list, with the stacks that the server and its loop used.
  (void)CTaskPool::instance->Info();
  client->Mask(kBackEndDone);
  client->Mask(kFrontEndDone);
  for (const uint32_t handle : handles) client->InterruptUnregister(handle);
  delete client;
}

}  // namespace engine_steps
