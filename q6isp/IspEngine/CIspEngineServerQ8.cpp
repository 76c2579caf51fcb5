// The engine server's construction, connections, groups, section flags, retention test and dump.
// The request path is in server_requests.cpp.
#include "q6isp/IspEngine/CIspEngineServerQ8.h"

#include "q6isp/IspEngine/CIspEngineExeLoopQ8.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/CIspHwResourceServiceQ8.h"
#include "q6isp/IspEngine/CPoolSecured.h"
#include "q6isp/service/PowerControlService/CPowerControlService.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/owned.h"

namespace {

// Construction builds the hardware service, then the execution loop, then the pools and queues,
// and only then starts the server's task and binds its input pipes; destruction undoes this in an
// order that keeps the task off freed objects. Clients get a connection id that indexes a fixed
// table of pooled records, and a group word that carries a pooled index. The server lock guards
// both pools, while the retention test works directly on hardware bank 0.
constexpr char kLogSource[] = "q6isp/IspEngine/CIspEngineServerQ8";

namespace wire = q6isp::wire;

constexpr uint32_t kRetentionFirst = 30, kRetentionLast = 43;
constexpr uint32_t kRetentionPattern = 127;
constexpr _ePowerDomainId kBackEndPowerDomain = CIspHWStateQ8::kBackEndPowerDomain;

}  // namespace

CIspEngineServerQ8::CIspEngineServerQ8(const char* name, CObject* parent, int priority,
                                       uint32_t users, uint32_t b, uint32_t c, uint32_t depth)
    : CIspEngineServer(name, parent, priority, users, b, c, depth) {
  service_ = new CIspHwResourceServiceQ8("CIspHWQ8", this, priority + 1, /*bothBanks=*/true);
  CIspHwResourceServiceQ8::_sUserRegInfo info{
      .tag = kServerTag, .wakeUp = 0, .notification = 0, .buffer = nullptr};
  user_ = service_->RegisterOneUser(info);
  loop_ =
      new CIspEngineExeLoopQ8("CIspEngineServerQ8PipeLoop", this, priority + 1, this, users, b, c);
  // With b = 2, c = 3 and depth = 4 there are 24 records and 6 queues. Each queue has 24 places
  // too, so even if every record waits in the same queue, it cannot overflow.
  requestPool_ = new CPool(static_cast<int>(cbd), sizeof(_sISPEngineUserRequestCmd), 8);
  groupPool_ = new CIndexPool(cb);
  queueCount_ = cb;
  queues_ = new CFifo*[queueCount_];
  for (uint32_t q = 0; q < queueCount_; ++q) queues_[q] = new CFifo(cbd);
  CreateConnections();
  // The pools, queues and connections must exist before this, because the task works on them once
  // it runs.
  Spawn(kStackSize);
  Setup();
  Start();
  for (uint32_t input = 0; input < 2; ++input) {
    pipes_[input] = new CPipe("CIspEngineServerQ8Pipe", this, kPipeDepth);
    BindInput(input, pipes_[input]);
  }
  virtualized_.fill(0);
  FillCmpnStatusOffsets();
}

CIspEngineServerQ8::~CIspEngineServerQ8() {
  // The loop goes first because it holds pointers to this server and to the service. The service
  // follows, once the server's own registration is withdrawn.
  delete loop_;
  (void)service_->UnRegisterOneUser(user_);
  delete service_;
  for (uint32_t input = 0; input < 2; ++input) BindInput(input, nullptr);
  // The inputs are unbound and the task ended before the pipes are deleted, so the task cannot
  // read from a freed pipe.
  EndTask();
  for (CPipe*& pipe : pipes_) {
    delete pipe;
    pipe = nullptr;
  }
  // This frees the queues only; records still waiting in them are storage of requestPool_, which
  // is deleted afterwards.
  for (uint32_t q = 0; q < queueCount_; ++q) delete queues_[q];
  delete[] queues_;
  delete groupPool_;
  delete requestPool_;
  delete[] connections_;
  delete connectionPool_;
  if (pGlobalInstance == this) pGlobalInstance = nullptr;
}

void CIspEngineServerQ8::CreateConnections() {
  connectionPool_ = new CPoolSecured(users, sizeof(sConnection), alignof(sConnection));
  // A connection id is the record's place: the items in the order the pool first hands them out.
  connections_ = new sConnection*[users];
  // All items are drawn before any is returned, otherwise the pool could hand out the same one
  // twice and two ids would share a record. The table keeps the pointers after the return, so it
  // must not outlive the pool.
  for (uint32_t id = 0; id < users; ++id)
    connections_[id] = static_cast<sConnection*>(connectionPool_->Get());
  for (uint32_t id = 0; id < users; ++id) (void)connectionPool_->Return(connections_[id]);
}

void CIspEngineServerQ8::FillCmpnStatusOffsets() {
  const auto rows = wire::CmpnDmas();
  for (uint32_t row = 0; row < kCmpnDmas; ++row) cmpnStatusOffsets_[row] = {rows[row].status, 0};
}

uint32_t CIspEngineServerQ8::CreateUserConnection(void* context, FirstCallback first,
                                                  CompletionCallback completion) {
  CScopedLock held(lock);
  auto* record = static_cast<sConnection*>(connectionPool_->Get());
  if (record == nullptr) return kNoConnection;
  *record = {context, first, completion};
  // The pool returns a pointer, not an id, so the id is found by its place in the table: an item
  // equal to connections_[2] gives id 2. An exhausted pool gives kNoConnection, which is -1 as an
  // int and is therefore ignored by DeleteUserConnection.
  for (uint32_t id = 0; id < users; ++id) {
    if (connections_[id] == record) return id;
  }
  return kNoConnection;
}

void CIspEngineServerQ8::DeleteUserConnection(int id) {
  if (id < 0 || static_cast<uint32_t>(id) >= users) return;
  CScopedLock held(lock);
  *connections_[id] = {};
  (void)connectionPool_->Return(connections_[id]);
}

uint32_t CIspEngineServerQ8::AllocateGroupId(uint32_t members, uint32_t first) {
  CScopedLock held(lock);
  const size_t index = groupPool_->Get();
  if (index == CIndexPool::invalidIndex) {
    VRN_ERROR("%s: no group index is free\n", NameGet());
    return isp_engine::kNoGroup;
  }
  // Index 5 with 3 members and first 2 becomes 0x00050302. FreeGroupId takes the bare index, 5
  // here, not this word.
  return isp_engine::GroupWord(static_cast<uint32_t>(index), members, first);
}

void CIspEngineServerQ8::FreeGroupId(uint32_t index) {
  CScopedLock held(lock);
  (void)groupPool_->Return(index);
}

void CIspEngineServerQ8::SetSectionVirtualization(uint32_t section, bool on) {
  if (section < virtualized_.size()) virtualized_[section] = on ? 1 : 0;
}

bool CIspEngineServerQ8::CheckSectionVirtualized(uint32_t section) {
  return section < virtualized_.size() && virtualized_[section] != 0;
}

// Destructive: the pattern stays in the section's tables and the back-end domain loses power for a
// moment, so nothing else may be using them. Sections 30 to 43 are accepted, both ends included.
// Mismatches are only printed, and the caller gets no result.
void CIspEngineServerQ8::startRetentionValidation(uint32_t section) {
  if (section < kRetentionFirst || section > kRetentionLast) {
    CLogger::Print("then valid sectionIdx should be in the range of [32, 45]: idx=%d\n",
                   static_cast<int>(section));
    return;
  }
  if (CPowerControlService::instance == nullptr) {
    CLogger::Print("The validation is not working without power gating\n");
    return;
  }
  CIspHWRegConfig& bank = *CIspHWRegConfig::pHWBank[0];
  const wire::sSectionDesc& row = wire::Sections()[section];
  CLogger::Print("table count = %d\n", static_cast<int>(row.tableCount));
  for (uint32_t i = 0; i < row.tableCount; ++i) {
    const wire::sTableDesc& table = wire::Tables()[row.tables[i]];
    // Tables with a result field set are skipped here and again in the read pass, so both passes
    // cover the same tables.
    if (table.result != 0) continue;
    CLogger::Print("write: table[%d] base = 0x%x\n", static_cast<int>(row.tables[i]),
                   table.control);
    // Zero in the control register selects the table's start. All entries then pass through the
    // single register at control + 4, which relies on the hardware stepping to the next entry.
    // Entry 130 gets 130 & 127 = 2.
    bank.WriteRegValue(table.control, 0);
    for (uint32_t j = 0; j < table.total; ++j)
      bank.WriteRegValue(table.control + 4, j & kRetentionPattern);
  }
  // Both calls must sit between the two passes: the read pass proves retention only if the domain
  // was switched off after the writes.
  CPowerControlService::instance->PowerControl(kBackEndPowerDomain, false);
  CPowerControlService::instance->PowerControl(kBackEndPowerDomain, true);
  for (uint32_t i = 0; i < row.tableCount; ++i) {
    const wire::sTableDesc& table = wire::Tables()[row.tables[i]];
    if (table.result != 0) continue;
    CLogger::Print("read: table[%d] base = 0x%x\n", static_cast<int>(row.tables[i]), table.control);
    bank.WriteRegValue(table.control, 0);
    for (uint32_t j = 0; j < table.total; ++j) {
      const uint32_t real = bank.ReadRegValue(table.control + 4);
      if (real != (j & kRetentionPattern)) {
        CLogger::Print("the table content[%d] is not correct: ref=%d, real=%d\n",
                       static_cast<int>(j), static_cast<int>(j & kRetentionPattern),
                       static_cast<int>(real));
      }
    }
  }
}

int CIspEngineServerQ8::Info() const {
  int printed = CIspEngineServer::Info();
  for (uint32_t q = 0; q < queueCount_; ++q) {
    const CFifo& queue = *queues_[q];
    // Prints the waiting requests, then the free places: 3 waiting in a queue of 24 gives out = 3,
    // avail = 21. Peeking leaves the requests queued.
    printed += InfoPrint("  out = %zu, avail = %zu\n", queue.CountGet(),
                         queue.CapacityGet() - queue.CountGet());
    for (size_t k = 0; k < queue.CountGet(); ++k) {
      const auto* request = static_cast<const _sISPEngineUserRequestCmd*>(queue.PeekByIndex(k));
      printed +=
          InfoPrint("  conn, req, user src = %d %u %u %u\n", static_cast<int>(request->connection),
                    request->index, request->userWord, static_cast<uint32_t>(request->source));
    }
  }
  return printed;
}
