// A test image of the engine side alone: it builds the execution loop, registers one client and
// sends it requests of small TD lists, as the boot argument's job asks, and logs each callback.
#include <array>
#include <cstring>

#include "hal/memory.h"
#include "ombrelfw/bryx/Service/PowerControlService/CPowerControlService.h"
#include "ombrelfw/bryx/common/Debug/CDebugUtility.h"
#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoopQ7.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/exe_loop_settings.h"
#include "ombrelfw/wire/engine_model.h"
#include "vrn/marlo/startup.h"
#include "vrn/os/environment.h"
#include "vrn/os/os.h"

namespace {

namespace wire = ombrel::wire;
constexpr auto Print = CLogger::Print;

enum class Job : uint32_t { kCalls, kAbort, kTimeout, kBackChannel, kFiles, kPower };

constexpr uint32_t kTds = 4, kTdStride = 512, kTdSize = 64, kBytes = 4096;
constexpr uint32_t kCalls = 6;
constexpr uint32_t kHungProgram = 2;

/// One program: four TDs, each XORing a quarter of the buffers.
struct Program {
  alignas(16384) std::byte tds[kTds * kTdStride];
  std::byte weights[kBytes];
  std::byte input[kBytes];
  std::byte output[kBytes];
};

uint32_t AddressOf(const void* pointer) {
  return static_cast<uint32_t>(hal::AddressOf(pointer).value());
}

void WriteTd(Program& program, uint32_t index) {
  std::byte* td = program.tds + index * kTdStride;
  std::memset(td, 0, kTdSize);
  wire::ombrel_TD_HEADER_t header{};
  header.Hdr0 = index;
  header.Hdr1 = wire::hdr1::kNextSize.with(0u, kTdSize / 4 - 1);
  header.Hdr3 = wire::hdr3::kEdgeEvents;
  header.Hdr5 = index + 1 < kTds ? (index + 1) * kTdStride : 0;
  std::memcpy(td, &header, wire::kShortTdHeader);
  const uint32_t records[] = {
      wire::td_record::kWordIndex.with(0u, wire::toy_operation::kOffsetWord) |
          wire::td_record::kWordsMinusOne.with(0u, 1u),
      index * (kBytes / kTds), kBytes / kTds};
  std::memcpy(td + wire::kShortTdHeader, records, sizeof records);
}

Program* MakeProgram(uint8_t seed) {
  auto* program = new Program;
  for (uint32_t i = 0; i < kTds; ++i) WriteTd(*program, i);
  for (uint32_t i = 0; i < kBytes; ++i) {
    program->weights[i] = std::byte(i * 7 + seed);
    program->input[i] = std::byte(i ^ 0x5A);
    program->output[i] = std::byte{0};
  }
  return program;
}

_sEngineRequest RequestOf(const Program& program, uint32_t id) {
  _sEngineRequest request{};
  request.id = id;
  request.tdAddr = AddressOf(program.tds);
  request.tdRegionSize = sizeof program.tds;
  request.tdSize = kTdSize;
  request.tdCount = kTds;
  request.bar[0] = AddressOf(program.tds);
  request.bar[wire::toy_operation::kWeightsBar] = AddressOf(program.weights);
  request.bar[wire::toy_operation::kInputBar] = AddressOf(program.input);
  request.bar[wire::toy_operation::kOutputBar] = AddressOf(program.output);
  return request;
}

bool OutputIsRight(const Program& program) {
  for (uint32_t i = 0; i < kBytes; ++i) {
    if (program.output[i] != (program.input[i] ^ program.weights[i])) return false;
  }
  return true;
}

constinit os::Semaphore ended = 0;
constinit uint32_t endings = 0;

void Callback(_sEngineRequest* request, eEngineRequestCallBackEvent event, void* extra) {
  if (event == eEngineRequestReset) {
    const auto& list = *static_cast<COmbrelEngineExeLoopQ7::RunningList*>(extra);
    int running = 0;
    for (const sOmbrelRequest* slot : list) running += slot != nullptr;
    Print("reset with %d running\n", running);
    uint16_t ids[16];
    for (size_t i = 0; i < list.size(); ++i)
      ids[i] = list[i] ? static_cast<uint16_t>(list[i]->request.client.programId) : 0xFFFF;
    CRPCClient::instance->signalResetNotification(true, true, ids);
    ++endings;
    os::Signal(ended);
    return;
  }
  Print("request %u event %u starts %u ends %u\n", request->id, event,
        request->eventCount[wire::event_word::kTdStart],
        request->eventCount[wire::event_word::kTdEnd]);
  if (event != eEngineRequestPushed) {
    ++endings;
    os::Signal(ended);
  }
}

void AwaitEndings(uint32_t count) {
  while (endings < count) os::Wait(ended);
}

void Calls(COmbrelEngineClient& client) {
  std::array<Program*, kCalls> programs{};
  for (uint32_t i = 0; i < kCalls; ++i) {
    programs[i] = MakeProgram(static_cast<uint8_t>(i));
    // Two jobs at two priorities: the second job's calls go to a queue of their own.
    (void)client.Request(RequestOf(*programs[i], i), i % 2, i % 2 ? 5 : 2);
  }
  AwaitEndings(kCalls);
  for (uint32_t i = 0; i < kCalls; ++i)
    Print("output %u right %d\n", i, OutputIsRight(*programs[i]));
  for (Program* program : programs) delete program;
}

void AbortJob(COmbrelEngineClient& client) {
  std::array<Program*, 5> programs{};
  for (uint32_t i = 0; i < programs.size(); ++i) {
    programs[i] = MakeProgram(static_cast<uint8_t>(i));
    (void)client.Request(RequestOf(*programs[i], i), 3, 4);
  }
  os::Sleep(5);
  (void)client.RequestAbort(3);
  AwaitEndings(programs.size());
  Print("aborted in hardware %u, waiting flushed %u\n",
        static_cast<COmbrelEngineExeLoopQ7*>(COmbrelEngineExeLoop::mInstance)->AbortsOfKind(1),
        static_cast<COmbrelEngineExeLoopQ7*>(COmbrelEngineExeLoop::mInstance)->AbortedCount());
  for (Program* program : programs) delete program;
}

void Timeout(COmbrelEngineClient& client) {
  setResetMode(1);
  Program* program = MakeProgram(1);
  const uint64_t start = IspTimeCodeGet();
  _sEngineRequest request = RequestOf(*program, 0);
  request.client.programId = kHungProgram;
  (void)client.Request(request, 0, 3);
  AwaitEndings(1);
  const uint64_t ticks = IspTimeCodeGet() - start;
  Print("reset after %u ms\n", static_cast<unsigned>(ticks / IspTimestampFrequency() / 1000));
  delete program;
}

/// Trace points, then more events than there are record buffers, then a reset notification.
void BackChannel(CRPCClient& rpc) {
  (void)rpc.PropertyWrite(0x1602, 1u << 1);
  rpc.TracePost2Host(1, 8, 1, 2, 3, 4);
  rpc.TracePost2Host(2, 0, 0, 0, 0, 0);  // Type 2 is masked.
  rpc.TracePost2Host(1, 9, 5, 6, 7, 8);
  Print("last point at %llu\n", static_cast<unsigned long long>(IspTimeCodeGet()));
  os::Sleep(20);
  for (uint32_t i = 0; i < 70; ++i) rpc.TracePost2Host(1, i & 0xFF, i, 0, 0, 0);
  os::Sleep(20);
  Print("posting events\n");
  os::Sleep(5);
  for (uint32_t i = 0; i < 20; ++i) (void)rpc.ProgramEvent(7, 3, 1, 0x1000 + i, i % 3);
  (void)rpc.DbgEvent(7, 3, 1, 0x55, 0x2000, 9);
  const os::Semaphore acknowledged = os::AcquireSemaphore();
  (void)rpc.ProgramEvent(7, 3, 1, 0x3000, 1, acknowledged);
  os::Wait(acknowledged);
  os::ReturnSemaphore(acknowledged);
  Print("events acknowledged\n");
  const uint16_t ids[16] = {4,      0xFFFF, 9,      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                            0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 1};
  rpc.signalResetNotification(true, false, ids);
  Print("reset acknowledged, %zu in flight\n", rpc.RecordsInFlight());
}

void Files() {
  char name[] = "hello.txt";
  uint32_t length = 0;
  (void)CRPCClient::instance->FileInfo(name, sizeof name - 1, &length);
  Print("hello.txt has %u bytes\n", length);
  (void)new CDebugUtility("DebugUtility", nullptr);
  const char text[] = "written by the firmware";
  Print("write %d\n", CDebugUtility::instance->fileWrite(text, sizeof text - 1, "out/%s", "a.txt"));
  Print("empty write %d\n", CDebugUtility::instance->fileWrite(text, 0, "out/b.txt"));
  CDebugUtilityRPCTest();
  Print("self-test passed\n");
}

/// The host gives the power manager's address, which powers the engine down; one call then powers
/// it up and, once the engine is idle, down again.
void PowerCycle(COmbrelEngineClient& client, uint32_t pmuBase) {
  CPowerControlService::instance->SetPMUBaseAddress(pmuBase);
  COmbrelEngineExeLoop::mInstance->powerDownOmbrel();
  Print("domains off\n");
  os::Sleep(5);  // Lets the host look at the engine while it is off.
  Program* program = MakeProgram(3);
  (void)client.Request(RequestOf(*program, 0), 0, 2);
  AwaitEndings(1);
  static_cast<COmbrelEngineExeLoopQ7*>(COmbrelEngineExeLoop::mInstance)->WaitAllIdle();
  Print("output right %d, switched on %u off %u\n", OutputIsRight(*program),
        CPowerControlService::instance->SwitchOns(), CPowerControlService::instance->SwitchOffs());
  delete program;
}

}  // namespace

void target_task() {
  uint32_t job = 0;
  CEnvironment::instance->BootArg(0, &job);
  ended = os::AcquireSemaphore();
  CEnvironment& environment = *CEnvironment::instance;
  auto* rpc = new CRPCClient("RPCDaemon", nullptr, 20, environment.ChannelManagerGet("IO_T2H"),
                             static_cast<size_t>(environment.ChannelIndexGet("IO_T2H")));
  (void)CPowerControlService::Create(ChipIDGet(), ChipRevGet(), nullptr);
  os::Sleep(1);  // The host serves "IO_T2H" once it has seen the image boot.
  COmbrelEngineExeLoop::CreateOmbrelEngine("OmbrelEngine", nullptr, 12, nullptr);
  auto* client = new COmbrelEngineClient("this", nullptr, 512, 8, Callback);
  switch (static_cast<Job>(job)) {
    case Job::kCalls:
      Calls(*client);
      break;
    case Job::kAbort:
      AbortJob(*client);
      break;
    case Job::kTimeout:
      Timeout(*client);
      break;
    case Job::kBackChannel:
      BackChannel(*rpc);
      break;
    case Job::kFiles:
      Files();
      break;
    case Job::kPower: {
      uint32_t pmuBase = 0;
      CEnvironment::instance->BootArg(1, &pmuBase);
      PowerCycle(*client, pmuBase);
      break;
    }
  }
  Print("engine probe done\n");
  os::Terminate(os::kThisTask);
}
