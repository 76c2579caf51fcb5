// The neural-engine client's steps: the five networks set up and called as the AI camera does, what
// the completions and the link-down callbacks saw, and the inert filters' commands.
//   clinit (r, n)       NetInitialize of records r to r + n - 1 (programs 9 to 13, 'acam'):
//                       how many succeeded
//   clbig (r, k)        record r's largest buffer of kind k
//   clblock (r)         1 when record r's description and context lie in its program block
//   clalloc (r)         one shared block for record r's largest input, output and scratch
//                       buffers: 0, or -1
//   clcall (r, f, c)    record r called on frame f for context c (slot 0): NetProcessor's answer
//   clcallt             the frame context's call time stamp
//   cldone (w)          completions so far; w = 1 the tag of the last, 2 its program, 3 its
//                       buffer count, 4 its length, 5 buffer 1's bus index
//   clreset             forgets completions and link-downs
//   cldown (w)          link-down callbacks so far; w = 1: how many ran while the program blocks
//                       were still the client's
//   clfree              gives the shared block back
//   clprop (id, v, w)   the client's property id: w = 1 writes v; answers the read value or
//                       the failure (all ones)
//   cliprop (f, id, v)  writes v to property id of inert filter f (0 key, 1 face, 2 attention,
//                       3 depth): the write's status
//   clirprop (f, id)    reads it back (all ones when never written)
//   clcal (ch, b, set)  the depth filter's calibration record of channel ch: set = 1 writes 1,024
//                       bytes of b, else answers byte b of the record read (all ones on failure)
//   cloob (ch, on)      the depth filter's out-of-bound switch: on = 0/1 sets it; answers it
//   clpce               1 when the depth filter holds the pattern-correlation processor
//   clkey (n)           posts n buffers of "keyPool" to the key-point filter's input; answers the
//                       pool's free buffers once they came back
//   clcalln (r, n)      n calls of record r one after the other, each awaited: completions
//   clprof (w)          a profile of NetInit once and IpcMalloc for 30 and 40 ticks, summarised:
//                       w = 0 NetInit's runs, 1 IpcMalloc's, 2 its total, 3 its longest, 4 both
//                       names kept, 5 the runs left after a clear
//   clsvd (n)           n decompositions of the surface fit's 9 x 9 design matrix: 0, or -1
//   clsvdd (s)          the digest of the decompositions drawn from seed s (cl_svd_cases.h)
#include <algorithm>
#include <array>
#include <cstring>

#include "q6isp/filters/PDE/CPCEAlgoProcessor.h"
#include "q6isp/filters/PDE/CPDEProc.h"
#include "q6isp/filters/Vision/Inert/CDcnAttnQ8.h"
#include "q6isp/filters/Vision/Inert/CFDDcnProcQ8.h"
#include "q6isp/filters/Vision/Inert/CKeypointQ8.h"
#include "q6isp/filters/Vision/Ombrel/CAllocatorLinear.h"
#include "q6isp/filters/Vision/Ombrel/CDcnProcQ8.h"
#include "q6isp/filters/Vision/Ombrel/CProfileUtility.h"
#include "q6isp/filters/neighbour_services.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_vision/cl_svd_cases.h"
#include "q6isp/tests/q6isp_vision/vision_graph.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"
#include "vrn/os/os.h"

namespace {

constexpr uint64_t kNone = ~uint64_t{0};
constexpr uint32_t kProcedureAcam = 0x6163'616D;
constexpr uint32_t kPrograms[] = {9, 10, 11, 12, 13};
constexpr size_t kRecords = std::size(kPrograms);

struct Completion {
  uint32_t count;
  uint32_t tag, program, buffers, length, index1;
};

struct LinkDowns {
  uint32_t count;
  uint32_t withBlocks;
};

struct ClientTest {
  std::array<COmbrelModelInfo, kRecords> networks;
  CAllocatorLinear* allocator;
  uint64_t input, output, scratch;
  COmbrelSharedMemoryHandle shared;
  CDcnProcQ8::FrameContext frame;
  Completion done;
  LinkDowns downs;
};
constinit ClientTest test{};

void Done(const sOmbrelIpcProgramCallParam* block, size_t length, void*) {
  test.done = {.count = test.done.count + 1,
               .tag = block->message.tag,
               .program = block->message.programId,
               .buffers = block->bufNbr,
               .length = static_cast<uint32_t>(length),
               .index1 = block->index[1]};
}

void Down(void* context) {
  ++test.downs.count;
  const auto& network = *static_cast<const COmbrelModelInfo*>(context);
  if (COmbrelClient::instance->ProgramBlockOf(network.programId) != nullptr)
    ++test.downs.withBlocks;
}

uint64_t Init(uint64_t first, uint64_t count, uint64_t) {
  uint64_t ok = 0;
  for (uint64_t r = first; r < first + count && r < kRecords; ++r) {
    COmbrelModelInfo& network = test.networks[r];
    network = {};
    network.programId = static_cast<uint16_t>(kPrograms[r]);
    network.flags = 2;
    network.procedureId = kProcedureAcam;
    ok += CDcnProcQ8::NetInitialize(&network, Done, &network, Down) == 0 ? 1 : 0;
  }
  return ok;
}

uint64_t Largest(uint64_t record, uint64_t kind, uint64_t) {
  if (record >= kRecords || kind > 2) return kNone;
  const size_t slot = kind == 0 ? 0 : (kind == 2 ? 1 : 2);
  return test.networks[record].largestBuffer[slot];
}

uint64_t InBlock(uint64_t record, uint64_t, uint64_t) {
  if (record >= kRecords) return kNone;
  const COmbrelModelInfo& network = test.networks[record];
  const auto* block = COmbrelClient::instance->ProgramBlockOf(network.programId);
  return block != nullptr && network.description == &block->description &&
                 network.context == &block->context
             ? 1
             : 0;
}

uint64_t Allocate(uint64_t record, uint64_t, uint64_t) {
  if (record >= kRecords) return kNone;
  delete test.allocator;
  const COmbrelModelInfo& network = test.networks[record];
  test.allocator = new CAllocatorLinear(0, CAllocatorLinear::kNeuralEngineShared);
  test.allocator->request(&test.input, network.largestBuffer[0], 64);
  test.allocator->request(&test.output, network.largestBuffer[2], 64);
  test.allocator->request(&test.scratch, network.largestBuffer[1], 64);
  if (test.allocator->allocate() != 0) return kNone;
  test.shared = {.base = test.input,
                 .size = test.allocator->totalSize(),
                 .deviceAddress = static_cast<uint32_t>(test.allocator->deviceAddress())};
  return 0;
}

uint64_t Call(uint64_t record, uint64_t frame, uint64_t context) {
  if (record >= kRecords) return kNone;
  CDcnProcQ8::FrameContext::Slot& slot = test.frame.slot[0];
  slot.inputs[0] = slot.inputs[1] = test.input;
  slot.outputs[0] = test.output;
  slot.shared = test.scratch;
  test.frame.frameNumber = frame;
  return static_cast<uint64_t>(CDcnProcQ8::NetProcessor(&test.frame, static_cast<unsigned>(context),
                                                        &test.networks[record], &test.shared, 0));
}

uint64_t CallTime(uint64_t, uint64_t, uint64_t) { return test.frame.callTime; }

uint64_t Completions(uint64_t what, uint64_t, uint64_t) {
  const Completion& d = test.done;
  const uint64_t fields[] = {d.count, d.tag, d.program, d.buffers, d.length, d.index1};
  return what < std::size(fields) ? fields[what] : kNone;
}

uint64_t Reset(uint64_t, uint64_t, uint64_t) {
  test.done = {};
  test.downs = {};
  return 0;
}

uint64_t Downs(uint64_t what, uint64_t, uint64_t) {
  return what == 0 ? test.downs.count : test.downs.withBlocks;
}

uint64_t Free(uint64_t, uint64_t, uint64_t) {
  delete test.allocator;
  test.allocator = nullptr;
  return 0;
}

uint64_t Property(uint64_t id, uint64_t value, uint64_t write) {
  COmbrelClient& client = *COmbrelClient::instance;
  if (write != 0 && client.PropertyWrite(static_cast<unsigned>(id), static_cast<unsigned>(value)))
    return kNone;
  unsigned int read = 0;
  return client.PropertyRead(static_cast<unsigned>(id), read) == 0 ? read : kNone;
}

CInertVisionFilter* Inert(uint64_t which) {
  static constexpr const char* kNames[] = {"FlowKey", "FlowFDDcn", "FlowADDcn", "PDE"};
  if (which >= std::size(kNames)) return nullptr;
  return static_cast<CInertVisionFilter*>(vision_test::VisionGraph::Filter(kNames[which]));
}

uint64_t InertWrite(uint64_t which, uint64_t id, uint64_t value) {
  CInertVisionFilter* filter = Inert(which);
  if (filter == nullptr) return kNone;
  return static_cast<uint64_t>(
      filter->PropertyWrite(0, static_cast<unsigned>(id), static_cast<unsigned>(value)));
}

uint64_t InertRead(uint64_t which, uint64_t id, uint64_t) {
  CInertVisionFilter* filter = Inert(which);
  unsigned int value = 0;
  if (filter == nullptr || filter->PropertyRead(0, static_cast<unsigned>(id), value) != 0)
    return kNone;
  return value;
}

CPDEProc* Depth() { return static_cast<CPDEProc*>(vision_test::VisionGraph::Filter("PDE")); }

uint64_t CalData(uint64_t channel, uint64_t byte, uint64_t set) {
  std::array<std::byte, CPDEProc::kCalDataSize> record{};
  if (set != 0) {
    record.fill(static_cast<std::byte>(byte));
    return Depth()->CalDataSet(channel, record.data()) == 0 ? 0 : kNone;
  }
  if (byte >= record.size() || Depth()->CalDataGet(channel, record.data()) != 0) return kNone;
  return static_cast<uint64_t>(record[byte]);
}

uint64_t OutOfBound(uint64_t channel, uint64_t on, uint64_t) {
  if (on <= 1) (void)Depth()->EnableOutOfBoundDepth(channel, on == 1);
  return Depth()->OutOfBoundDepth(channel) ? 1 : 0;
}

uint64_t HoldsPce(uint64_t, uint64_t, uint64_t) {
  return Depth()->PCEAlgo() == vision_test::VisionGraph::Filter("PCEAlgoT") ? 1 : 0;
}

uint64_t KeyRelease(uint64_t count, uint64_t, uint64_t) {
  vision_test::VisionGraph& graph = *vision_test::Graph();
  CBufferPool* pool = graph.Pool("keyPool", 2, 256);
  CPipe* pipe = graph.Pipe("Algo2KEY", 8);
  for (uint64_t i = 0; i < count; ++i) {
    CBuffer* buffer = pool->Get(os::kNoWait);
    if (buffer == nullptr) return kNone;
    CBuffer* const references[] = {buffer};
    if (pipe->Post(vrnMsg::Buffers(i, references), os::kNoWait) != 0) return kNone;
    buffer->Release();
  }
  for (int wait = 0; wait < 10 && pool->BufferInPoolGet() < pool->BufferTotGet(); ++wait)
    os::Sleep(1);
  return pool->BufferInPoolGet();
}

uint64_t CallsAwaited(uint64_t record, uint64_t count, uint64_t) {
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t before = test.done.count;
    if (Call(record, i, 0) != 0) return kNone;
    for (int wait = 0; wait < 20 && test.done.count == before; ++wait) os::Sleep(1);
  }
  return test.done.count;
}

uint64_t Profile(uint64_t what, uint64_t, uint64_t) {
  CProfileUtility profile;
  profile.startNode(3, "NetInit");
  os::Sleep(1);
  profile.stopNode(3);
  profile.stopNode(3);  // not running: nothing more
  profile.updateNode(2, "IpcMalloc", 30);
  profile.updateNode(2, nullptr, 40);
  profile.updateNode(CProfileUtility::kNodes, "beyond", 1);
  profile.summary(CProfileUtility::kNodes + 1);
  const CProfileUtility::Node& init = *profile.node(3);
  const CProfileUtility::Node& malloc = *profile.node(2);
  const bool named =
      std::strcmp(init.name, "NetInit") == 0 && std::strcmp(malloc.name, "IpcMalloc") == 0;
  const uint64_t answers[] = {init.count, malloc.count, malloc.total, malloc.longest,
                              named ? 1u : 0u};
  if (what < std::size(answers)) return answers[what];
  profile.clear();
  return profile.node(2)->count + profile.node(3)->count;
}

uint64_t Decompositions(uint64_t count, uint64_t, uint64_t) {
  constexpr long n = 9;
  double a[n * n], u[n * n], s[n], v[n * n];
  for (uint64_t k = 0; k < count; ++k) {
    // Rows [1, x, x², y, xy, y², 0, 0, 0] of a 3 × 3 grid of points.
    std::fill(std::begin(a), std::end(a), 0.0);
    for (long i = 0; i < n; ++i) {
      const double x = -1.0 + 0.9 * static_cast<double>(i % 3),
                   y = -0.7 + 0.8 * static_cast<double>(i / 3);
      const double row[6] = {1, x, x * x, y, x * y, y * y};
      for (long c = 0; c < 6; ++c) a[i + c * n] = row[c];
    }
    if (svd_os(n, a, u, s, v) != 0) return kNone;
  }
  return 0;
}

uint64_t DecompositionDigest(uint64_t seed, uint64_t, uint64_t) {
  return cl_svd::Digest(static_cast<uint32_t>(seed));
}

constexpr std::array<DrvStep, 21> kRows{{
    {"clinit", Init},          {"clbig", Largest},    {"clblock", InBlock},
    {"clalloc", Allocate},     {"clcall", Call},      {"clcallt", CallTime},
    {"cldone", Completions},   {"clreset", Reset},    {"cldown", Downs},
    {"clfree", Free},          {"clprop", Property},  {"cliprop", InertWrite},
    {"clirprop", InertRead},   {"clcal", CalData},    {"cloob", OutOfBound},
    {"clpce", HoldsPce},       {"clkey", KeyRelease}, {"clcalln", CallsAwaited},
    {"clsvd", Decompositions}, {"clprof", Profile},   {"clsvdd", DecompositionDigest},
}};

}  // namespace

DRV_STEPS(cl, kRows);
