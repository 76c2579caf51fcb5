// A test image of the engine side alone: it builds the execution loop, registers one client and
// sends it requests of small TD lists, as the boot argument's job asks, and logs each callback.
#include <algorithm>
#include <array>
#include <cstring>

#include "hal/memory.h"
#include "ombrelfw/bryx/Service/PowerControlService/CPowerControlService.h"
#include "ombrelfw/bryx/common/Debug/CDebugUtility.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/common/misc/CProfileUtility.h"
#include "ombrelfw/bryx/common/misc/CTimeProfiler.h"
#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "ombrelfw/bryx/drivers/td/CBryxTDDrv.h"
#include "ombrelfw/bryx/drivers/tm/CBryxTMDrv.h"
#include "ombrelfw/bryx/ombrelEngine/common/COmbrelHWState.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/COmbrelEngineExeLoopQ7.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/exe_loop_settings.h"
#include "ombrelfw/bryx/ombrelEngine/exeLoop/tests/engine_probe_jobs.h"
#include "ombrelfw/bryx/ombrelEngine/program/COmbrelProgramQ7.h"
#include "ombrelfw/wire/engine_model.h"
#include "vrn/marlo/startup.h"
#include "vrn/os/environment.h"
#include "vrn/os/os.h"

namespace {

namespace wire = ombrel::wire;
constexpr auto Print = CLogger::Print;

using ombrel::probe::Job;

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

/// The loop's trace lines of an abort, in the order it wrote them.
void PrintAbortTrace(const CTraceBuffer& trace) {
  for (uint32_t i = 0; i < std::min(trace.count(), trace.size()); ++i) {
    const char* text = trace.items()[i].text;
    if (std::strstr(text, "ABORT") || std::strstr(text, "reqMatched") ||
        std::strstr(text, "Interrupt trigger") || std::strstr(text, "Pushing a TD List"))
      Print("trace: %s\n", text);
  }
}

/// The pushes are traced as the drivers' levels stand; the abort with the loop's trace lines on.
void AbortJob(COmbrelEngineClient& client) {
  auto* trace = new CTraceBuffer("TraceBuffer", nullptr, 1024);
  std::array<Program*, 5> programs{};
  for (uint32_t i = 0; i < programs.size(); ++i) {
    programs[i] = MakeProgram(static_cast<uint8_t>(i));
    (void)client.Request(RequestOf(*programs[i], i), 3, 4);
  }
  os::Sleep(5);
  COmbrelEngineExeLoop& loop = *COmbrelEngineExeLoop::mInstance;
  const int level = loop.DbgLevelGet();
  (void)loop.DbgLevelSet(level | CTraceBuffer::kTraceBit);
  (void)client.RequestAbort(3);
  AwaitEndings(programs.size());
  (void)loop.DbgLevelSet(level);
  PrintAbortTrace(*trace);
  delete trace;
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

/// A request that completes, a wait past the frame-done time-out that it armed, and one more.
void IdleTimeout(COmbrelEngineClient& client) {
  auto* trace = new CTraceBuffer("TraceBuffer", nullptr, 1024);
  COmbrelEngineExeLoop& loop = *COmbrelEngineExeLoop::mInstance;
  const int level = loop.DbgLevelGet();
  setResetMode(1);
  Program* program = MakeProgram(1);
  (void)client.Request(RequestOf(*program, 0), 0, 3);
  AwaitEndings(1);
  (void)loop.DbgLevelSet(level | CTraceBuffer::kTraceBit);
  os::Sleep(2500);
  (void)loop.DbgLevelSet(level);
  PrintAbortTrace(*trace);
  Print("idle past the time-out\n");
  (void)client.Request(RequestOf(*program, 1), 0, 3);
  AwaitEndings(2);
  setResetMode(0);
  delete program;
  delete trace;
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

/// One program object made and deleted while the host keeps the trace points of type 2.
void ProgramObject(CRPCClient& rpc) {
  (void)rpc.PropertyWrite(0x1602, 1u << 2);
  delete new ombrel::COmbrelProgramQ7("prog", nullptr);
  os::Sleep(20);  // Past the flush period.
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
/// it up and, once the engine is idle, down again. A DSID given before must survive.
void PowerCycle(COmbrelEngineClient& client, uint32_t pmuBase) {
  static_cast<COmbrelEngineExeLoopQ7*>(COmbrelEngineExeLoop::mInstance)->updateDSID(7);
  Print("engine on\n");
  os::Sleep(5);  // Lets the host look at the tunables that the loop wrote.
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

/// The hardware-state record's listing, and two stopwatches: one run of 2 ms, and a stop that no
/// start preceded.
void Utilities() {
  COmbrelHWState hwState("hwState", nullptr, 2, 1);
  (void)hwState.Info();
  static const char* const kNames[] = {"run", "unstarted"};
  CProfileUtility profile(kNames, 2);
  profile.startNode(0);
  os::Sleep(2);
  profile.stopNode(0);
  profile.stopNode(1);
  const uint64_t now = IspTimeCodeGet();
  const CProfileUtility::Node run = profile.node(0), unstarted = profile.node(1);
  Print("run %llu ticks in %u stops, last node %d\n",
        static_cast<unsigned long long>(run.accumulated), run.stops, profile.lastNode());
  Print("unstarted %llu ticks before now in %u stops\n",
        static_cast<unsigned long long>(now - unstarted.accumulated), unstarted.stops);
  Print("48 ticks are %u us\n", ClockToMicroSecondConvert(48));
}

/// Samples at given times in a ring of five, which keeps four: the oldest is dropped and the
/// interval starts at the next. Then a second interval with an overlong label.
void Profiler() {
  using ombrel::CTimeProfiler;
  CTimeProfiler::Mark("no profiler");
  CTimeProfiler profiler("profiler", nullptr, 5);
  CTimeProfiler::Mark("not running");
  profiler.ProfilingBegin();
  constexpr std::pair<const char*, uint32_t> kSamples[] = {
      {"a", 0xFFFF'FFE8}, {"b", 0xFFFF'FFF4}, {"c", 0x2}, {"c2", 0x2}, {"d", 0x62}};
  for (const auto& [label, time] : kSamples) profiler.Profiling(label, time);
  profiler.ProfilingEnd();
  profiler.Profiling("after the end", 0x70);
  Print("first interval\n");
  (void)profiler.Show();
  profiler.ProfilingBegin();
  profiler.Profiling("0123456789012345678901234567890123456789");
  profiler.ProfilingEnd();
  Print("second interval\n");
  (void)profiler.Show();
}

COmbrelEngineExeLoopQ7& Loop() {
  return *static_cast<COmbrelEngineExeLoopQ7*>(COmbrelEngineExeLoop::mInstance);
}

/// A 16 KiB block with one TD that ends 4 bytes before the block's end.
struct EdgeBlock {
  alignas(16384) std::byte bytes[16384];
};
constexpr uint32_t kEdgeOffset = 0x3F00, kEdgeSize = 0xFC;

/// A TD of `size` bytes: a header with the given NID and TDE bit, then `words` of records.
template <size_t N>
std::array<std::byte, N> TdBytes(uint32_t nid, bool tde, std::initializer_list<uint32_t> words) {
  std::array<std::byte, N> td{};
  wire::ombrel_TD_HEADER_t header{};
  header.Hdr0 = wire::hdr0::kNetID.with(0u, nid);
  header.Hdr4 = wire::hdr4::kTDE.with(0u, tde);
  header.Hdr7 = 0x77;
  size_t at = std::min(N, tde ? sizeof header : wire::kShortTdHeader);
  std::memcpy(td.data(), &header, at);
  for (const uint32_t word : words) {
    std::memcpy(td.data() + at, &word, sizeof word);
    at += sizeof word;
  }
  return td;
}

uint32_t Record(uint32_t wordIndex, uint32_t words) {
  return wire::td_record::kWordIndex.with(0u, wordIndex) |
         wire::td_record::kWordsMinusOne.with(0u, words - 1);
}

/// ParseTD and UpdateTDHdr at the edges of a TD's size, and lists whose head TD the task manager
/// takes or refuses.
void Drivers(COmbrelEngineClient& client) {
  auto* image = new uint32_t[wire::kRegisterWords]();
  wire::ombrel_TD_HEADER_t header{};
  const auto fits = TdBytes<40>(1, false, {Record(0x10, 2), 0xA1, 0xA2});
  const auto overruns = TdBytes<40>(1, false, {Record(0x20, 3), 0xB1, 0xB2});
  const auto extended = TdBytes<40>(1, true, {Record(0x30, 1), 0xC1});
  const int fitsResult = CBryxTMDrv::ParseTD(fits.data(), fits.size(), image, &header, 0);
  Print("parse fits %d [%#x %#x]", fitsResult, image[0x10], image[0x11]);
  const int overrunsResult =
      CBryxTMDrv::ParseTD(overruns.data(), overruns.size(), image, &header, 0);
  Print(", overruns %d [%#x]", overrunsResult, image[0x20]);
  const int extendedResult =
      CBryxTMDrv::ParseTD(extended.data(), extended.size(), image, &header, 0);
  Print(", extended %d [%#x hdr7 %#x]\n", extendedResult, image[0x30], header.Hdr7.get());
  delete[] image;

  auto shortTd = TdBytes<28>(1, true, {});
  auto longTd = TdBytes<32>(1, true, {});
  const auto before = shortTd;
  wire::ombrel_TD_HEADER_t update{};
  update.Hdr0 = wire::hdr0::kNetID.with(0u, 9u);
  update.Hdr4 = wire::hdr4::kTDE.with(0u, true);
  update.Hdr7 = 0x99;
  const int shortResult = CBryxTDDrv::UpdateTDHdr(shortTd.data(), shortTd.size(), &update, 0);
  const int longResult = CBryxTDDrv::UpdateTDHdr(longTd.data(), longTd.size(), &update, 0);
  Print("update 28 bytes %d unchanged %d, 32 bytes %d nid %u\n", shortResult, shortTd == before,
        longResult, CBryxTDDrv::GetNID(longTd.data(), longTd.size()));

  // A list whose head TD ends 4 bytes short of a 16 KiB block runs; one above 1,024 bytes does not.
  Program* program = MakeProgram(4);
  auto* block = new EdgeBlock;
  std::byte* td = block->bytes + kEdgeOffset;
  std::memcpy(td, program->tds, kTdSize);
  wire::ombrel_TD_HEADER_t edgeHeader{};
  std::memcpy(&edgeHeader, td, wire::kShortTdHeader);
  edgeHeader.Hdr5 = 0;
  std::memcpy(td, &edgeHeader, wire::kShortTdHeader);
  _sEngineRequest atEdge = RequestOf(*program, 0);
  atEdge.tdAddr = AddressOf(td);
  atEdge.tdRegionSize = kEdgeSize + 4;
  atEdge.tdSize = kEdgeSize;
  atEdge.tdCount = 1;
  atEdge.bar[0] = atEdge.tdAddr;
  (void)client.Request(atEdge, 0, 2);
  AwaitEndings(1);
  _sEngineRequest tooLong = RequestOf(*program, 1);
  tooLong.tdSize = wire::kMaxListHeadTd + 4;
  (void)client.Request(tooLong, 0, 2);
  AwaitEndings(2);
  delete block;
  delete program;
}

/// What the task manager's driver and the loop refuse by stopping the system, one case a boot. The
/// engine is stalled, so no list that the driver commits runs.
void Refusal(uint32_t refusal) {
  Program* program = MakeProgram(6);
  const _sEngineRequest request = RequestOf(*program, 0);
  const CBryxTMDrv::Bars bars = std::to_array(request.bar);
  CBryxTMDrv& driver = *CBryxTMDrv::pInstance;
  (void)CBryxTDDrv::AssignNID(program->tds, kTdSize, 60);
  const auto push = [&](uint32_t addr, uint32_t size, uint32_t slot) {
    return driver.AddTDList(addr, kTdSize, size, 1, 2, bars, slot, 0, nullptr, false);
  };
  Print("ready\n");
  os::Sleep(5);  // Lets the host set the engine up for the case.
  switch (refusal) {
    case 0:  // The head TD would end on the next 16 KiB block.
      (void)push(request.tdAddr + kEdgeOffset, 0x100, 0);
      break;
    case 1:  // Both slots of a queue with one network id.
      Print("first push %d\n", push(request.tdAddr, kTdSize, 0));
      (void)push(request.tdAddr, kTdSize, 1);
      break;
    case 2:  // A queue priority that is neither the queue's own nor the flush priority.
      (void)driver.RaiseQueuePriorityForFlush(3);
      break;
    case 3: {  // A TD whose header says it has an eighth word, in 28 bytes.
      const auto td = TdBytes<28>(1, true, {});
      wire::ombrel_TD_HEADER_t header{};
      auto* image = new uint32_t[wire::kRegisterWords]();
      (void)CBryxTMDrv::ParseTD(td.data(), td.size(), image, &header, 0);
      break;
    }
    case 4:  // A client that asks for more priorities than the loop has.
      (void)new COmbrelEngineClient("greedy", nullptr, 512, 9, Callback);
      break;
  }
  Print("not refused\n");
}

/// With the abort mode for raising only, an aborted job's running request finishes on its queue.
void FlushOnly(COmbrelEngineClient& client) {
  setAbortMode(0);
  Program* program = MakeProgram(7);
  (void)client.Request(RequestOf(*program, 0), 3, 4);
  os::Sleep(5);
  (void)client.RequestAbort(3);
  Print("aborted\n");
  AwaitEndings(1);
  Print("output right %d, aborts of kind 0 %u kind 1 %u\n", OutputIsRight(*program),
        Loop().AbortsOfKind(0), Loop().AbortsOfKind(1));
  delete program;
}

/// A job's request shares its queue with another job's: the first abort leaves it to finish at the
/// flush priority; once the other job's request is done, a second abort aborts the queue.
void AbortTwice(COmbrelEngineClient& client) {
  Program* other = MakeProgram(8);
  Program* aborted = MakeProgram(9);
  (void)client.Request(RequestOf(*other, 0), 1, 4);
  (void)client.Request(RequestOf(*aborted, 1), 2, 4);
  os::Sleep(5);
  (void)client.RequestAbort(2);
  Print("first abort: kind 0 %u kind 1 %u\n", Loop().AbortsOfKind(0), Loop().AbortsOfKind(1));
  AwaitEndings(1);
  (void)client.RequestAbort(2);
  AwaitEndings(2);
  Print("second abort: kind 0 %u kind 1 %u\n", Loop().AbortsOfKind(0), Loop().AbortsOfKind(1));
  delete other;
  delete aborted;
}

/// Samples the 64-bit time code while the host moves it up to the carry out of its low word, again
/// and again: no sample may be off by the carry.
void TimeCode() {
  constexpr uint64_t kCarry = uint64_t{1} << 32;
  Print("sampling\n");
  uint64_t previous = IspTimeCodeGet();
  constexpr uint32_t kCarries = 32, kMaxSamples = 1'000'000;
  uint32_t torn = 0, carries = 0;
  for (uint32_t sample = 0; sample < kMaxSamples && carries < kCarries; ++sample) {
    const uint64_t code = IspTimeCodeGet();
    const uint64_t step = code > previous ? code - previous : previous - code;
    if (step >= kCarry / 2) ++torn;
    carries += (code >> 32) > (previous >> 32);
    previous = code;
  }
  Print("torn samples %u, carries %u\n", torn, carries);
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
    case Job::kIdleTimeout:
      IdleTimeout(*client);
      break;
    case Job::kBackChannel:
      BackChannel(*rpc);
      break;
    case Job::kFiles:
      Files();
      break;
    case Job::kUtilities:
      Utilities();
      break;
    case Job::kDrivers:
      Drivers(*client);
      break;
    case Job::kRefusal: {
      uint32_t refusal = 0;
      CEnvironment::instance->BootArg(1, &refusal);
      Refusal(refusal);
      break;
    }
    case Job::kFlushOnly:
      FlushOnly(*client);
      break;
    case Job::kAbortTwice:
      AbortTwice(*client);
      break;
    case Job::kTimeCode:
      TimeCode();
      break;
    case Job::kProfiler:
      Profiler();
      break;
    case Job::kProgramObject:
      ProgramObject(*rpc);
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
