// Construction, commands and teardown of the built-in program server.
#include "ombrelfw/bryx/server/ombrelServer/COmbrelServer.h"

#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/ombrelEngine/progManager/COmbrelProgramManagerQ7.h"
#include "ombrelfw/bryx/server/ombrelServer/networks/BuiltinNetworks.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CDMediaBusManager.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/pools.h"

namespace ombrel {
namespace {

namespace trace = wire::trace;

constexpr char kLogSource[] = "./bryx/server/ombrelServer/COmbrelServer";
constexpr size_t kStackSize = 8192;
constexpr int kPipeDepth = 10;
/// Requests waiting for the server's task: more than the calls in flight, so that a burst of
/// requests does not make the bus's task wait, and fewer than the pipe holds.
constexpr size_t kCommandBuffers = 8;
constexpr size_t kCallParameters = 4;
static_assert(kCommandBuffers < kPipeDepth);
constexpr size_t kInputRequests = 0, kInputCompletions = 1;
/// 64-byte aligned buffers of 256 bytes: a receive record and the longest sub-packet, or one call
/// parameter.
constexpr vrn::PlaneFormat kPoolGeometry[] = {{.size = 256, .alignment = 64}};

}  // namespace

COmbrelServer::COmbrelServer(const char* name, CObject* parent, int priority)
    : CFilter(name, parent, priority, /*inputs=*/2, /*outputs=*/0, /*pools=*/0) {
  static_assert(sizeof(sCDMediaBusManagerRecvBufMsg) + wire::sOmbrelIpcProgramMsg::kMaxSize <= 256);
  static_assert(sizeof(wire::sOmbrelIpcProgramCallParam) <= 256);
  for (wire::sCBryxCmdProgramLoad& load : progIn) load.mode = kInvalid;
  for (ProcInfo& info : progProcInfo) info = {kInvalid, kInvalid, false};
  timer_ = CTimerPool::instance->Acquire();
  VRN_ASSERT(timer_ != nullptr);
  signal_ = CSignalPool::instance->Acquire();
  VRN_ASSERT(signal_);
  semaphore_ = os::AcquireSemaphore();
  VRN_ASSERT(semaphore_ != 0);
  cmdPool_ = new CBufferPoolStatic("COmbrelServerCmdPool", this, kCommandBuffers, kPoolGeometry);
  callParaPool_ =
      new CBufferPoolStatic("COmbrelServerCallParaPool", this, kCallParameters, kPoolGeometry);
  pipe_ = new CPipe("COmbrelServerPipe", this, kPipeDepth);
  pipeCb_ = new CPipe("COmbrelServerPipeCb", this, kPipeDepth);
  Spawn(kStackSize);
  VRN_ASSERT(BindInput(kInputRequests, pipe_) == 0);
  VRN_ASSERT(BindInput(kInputCompletions, pipeCb_) == 0);
  HostTracePoint(trace::kServerConstructed);
}

COmbrelServer::~COmbrelServer() {
  (void)TearDown();
  if (sapRegistered)
    (void)CDMediaBusManager::instance->UnRegSAP(wire::kProgramEndpoint, wire::kProgramSap);
  (void)BindInput(kInputRequests, nullptr);
  (void)BindInput(kInputCompletions, nullptr);
  EndTask();
  COmbrelProgramManagerQ7& manager = *COmbrelProgramManagerQ7::instance;
  for (const ProcInfo& info : progProcInfo) {
    if (!info.valid) continue;
    (void)manager.TerminateProcess(info.progId, info.procId);
    (void)manager.DeleteProgram(info.progId);
  }
  delete pipe_;
  delete pipeCb_;
  delete cmdPool_;
  delete callParaPool_;
  CTimerPool::instance->Return(timer_);
  CSignalPool::instance->Return();
  os::ReturnSemaphore(semaphore_);
  for (const hal::Address td : progInTd) CSharedMemory::instance->Free(td);
  HostTracePoint(trace::kServerDestroyed);
}

void COmbrelServer::RegSapService() {
  VRN_ASSERT(!sapRegistered);
  VRN_ASSERT(CDMediaBusManager::instance->RegSAP(wire::kProgramEndpoint, wire::kProgramSap,
                                                 &SAPServiceCallBackFunc, this) == 0);
  sapRegistered = true;
}

void COmbrelServer::ProgramSetup() { (void)Call(kProgramSetup); }

int COmbrelServer::CmdProcessor(int kind, size_t, size_t, void* arguments) {
  switch (kind) {
    case kPropertyWrite:
    case kPropertyRead:
      CLogger::Print("COmbrelServer Property Operation(%s): id %d \n",
                     kind == kPropertyWrite ? "W" : "R",
                     arguments != nullptr ? *static_cast<const int*>(arguments) : 0);
      return 0;
    case kProgramSetup:
      CmdProgramSetup();
      return 0;
    default:
      CLogger::Print("Got an unknown Command\n");
      return -1;
  }
}

uint32_t COmbrelServer::ProgramCount() const {
  uint32_t count = 0;
  for (const ProcInfo& info : progProcInfo) count += info.valid ? 1 : 0;
  return count;
}

void COmbrelServer::ProgramInfo() const {
  for (uint32_t id = 0; id < maxProgramServerSupported; ++id) {
    if (!progProcInfo[id].valid) continue;
    for (const networks::BuiltinNetwork& network : networks::BuiltinNetworks()) {
      if (network.id == id) CLogger::Print("net: %16s, compiler %12s\n", network.shortName, "n/a");
    }
  }
}

int COmbrelServer::Info() const {
  int printed = CFilter::Info();
  printed += InfoPrint("  total request GetDescription = %d\n", counters_.description);
  printed += InfoPrint("  total request LoadProgram = %d\n", counters_.load);
  printed += InfoPrint("  total request UnloadProgram = %d\n", counters_.unload);
  printed += InfoPrint("  total request CallProc = %d\n", counters_.call);
  printed += InfoPrint("  total process CallProc = %d\n", counters_.processed);
  return printed;
}

}  // namespace ombrel
