// The engine test image's vision list, through the user agent's input 1: one global resize and
// key-point operation (index 3, the key points of 64 x 32) and a run list whose two good entries
// run it with seven buffers each, beside entries that name what is not there. The scenario judges
// the runs, the results and the hand-on against closed forms of the input.
#include <cstring>
#include <iterator>

#include "hal/memory.h"
#include "q6isp/IspEngine/Q8/CIspOperationResKeyQ8.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentQ8.h"
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentVisionQ8.h"
#include "q6isp/tests/isp_engine_warp.h"
#include "q6isp/wire/vision_lists.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/rtxc/rtxc_port.h"

namespace engine_test {
namespace {

namespace wire = q6isp::wire;
using Agent = CIspEngineAgentVisionQ8;

constexpr uint32_t kOperation = 3;
constexpr uint32_t kWidth = 64, kHeight = 32;
/// 16-bit samples: the operations' pixel format 4.
constexpr uint16_t kSixteenBits = 4;
constexpr unsigned kRuns = 2, kPerRun = 7, kArray = kRuns * kPerRun;
constexpr int kAgentPriority = 30;
/// The user agent runs its workers this much lower, so the vision agent keeps kAgentPriority.
constexpr int kUserAgentPriority = kAgentPriority - CIspEngineAgentQ8::kWorkerPriorityOffset;

const vrn::PlaneFormat kRecord[] = {{.size = 8192, .alignment = 64, .stride = 0}};
const vrn::PlaneFormat kImage[] = {
    {.size = kWidth * kHeight * 2, .alignment = 64, .stride = kWidth * 2}};

template <typename T>
void Put(CBuffer* buffer, size_t offset, const T& value) {
  std::memcpy(buffer->DataGet(0).data() + offset, &value, sizeof value);
}

/// A byte offset past every list's payload.
constexpr uint32_t kOutside = 8000;

/// A key-point entry: the detector on, the block image alone (mode A bits 0 and 9), tiles of
/// 13 x 7 from the origin with thresholds of 40, cells of 8 x 8, 8 across and 4 down.
wire::sCIspVisionOperationEntry OperationOf(uint32_t index, uint32_t type) {
  wire::sCIspVisionOperationEntry entry{};
  CIspOperationResKeyQ8::resetConfig(entry.config);
  entry.config.control = 2;
  entry.config.width = kWidth;
  entry.config.height = kHeight;
  entry.config.modeA = 1u << 9;
  entry.config.keyLimit0 = 13;  // Tile width and height (+72, +74).
  entry.config.keyLimit1 = 7;
  for (uint16_t& threshold : entry.config.kernel) threshold = 40;  // +76 to +124.
  entry.config.resizeWidth = 8;  // Cell width and height (+144, +146).
  entry.config.resizeHeight = 8;
  entry.config.resizePhase0 = 8;  // Cells across and down (+148, +150).
  entry.config.resizePhase1 = 4;
  entry.index = index;
  entry.type = type;
  return entry;
}

/// The operation list: the resize and key-point entry, an entry of another type, one whose index
/// is out of range and one whose offset lies outside the list.
void FillOperations(CBuffer* list) {
  std::memset(list->DataGet(0).data(), 0, list->DataGet(0).size());
  const wire::sCIspVisionOperationEntry entries[] = {
      OperationOf(kOperation, CIspOperationQ8::kResKey), OperationOf(kOperation, 6),
      OperationOf(300, CIspOperationQ8::kResKey)};
  const uint32_t count = std::size(entries) + 1, first = 32;
  Put(list, 0, count);
  for (uint32_t e = 0; e < std::size(entries); ++e) {
    const uint32_t offset = first + e * uint32_t{sizeof entries[e]};
    Put(list, 4 + 4 * e, offset);
    Put(list, offset, entries[e]);
  }
  Put(list, 4 + 4 * std::size(entries), kOutside);
  list->PayloadSet(0, first + std::size(entries) * sizeof entries[0]);
}

wire::sCIspVisionRunEntry RunOf(uint32_t operation, uint32_t firstBuffer, uint32_t count) {
  wire::sCIspVisionRunEntry entry{};
  entry.operation = operation;
  entry.descriptorCount = count;
  for (uint32_t d = 0; d < wire::sCIspVisionRunEntry::kMaxDescriptors; ++d) {
    const bool half = d == 1;
    entry.descriptors[d] = {.buffer = firstBuffer + d,
                            .offset = 0,
                            .stride = static_cast<uint16_t>(half ? kWidth : 2 * kWidth),
                            .height = static_cast<uint16_t>(half ? kHeight / 2 : kHeight),
                            .width = static_cast<uint16_t>(half ? kWidth / 2 : kWidth),
                            .pixelFormat = kSixteenBits};
  }
  return entry;
}

/// Two good entries, then a missing operation, too many buffers, a buffer out of range, a local
/// operation out of range and an entry whose offset lies outside the run list.
void FillRuns(CBuffer* runs) {
  std::memset(runs->DataGet(0).data(), 0, runs->DataGet(0).size());
  const wire::sCIspVisionRunEntry entries[] = {
      RunOf(kOperation, 0, kPerRun),  RunOf(kOperation, kPerRun, kPerRun),
      RunOf(5, 0, kPerRun),           RunOf(kOperation, 0, 8),
      RunOf(kOperation, 10, kPerRun), RunOf(wire::sCIspVisionRunEntry::kLocal | 300, 0, kPerRun)};
  const uint32_t count = std::size(entries) + 1, first = 32;
  Put(runs, 0, count);
  for (uint32_t e = 0; e < std::size(entries); ++e) {
    const uint32_t offset = first + e * uint32_t{sizeof(wire::sCIspVisionRunEntry)};
    Put(runs, 4 + 4 * e, offset);
    Put(runs, offset, entries[e]);
  }
  Put(runs, 4 + 4 * std::size(entries), kOutside);
  runs->PayloadSet(0, first + std::size(entries) * sizeof(wire::sCIspVisionRunEntry));
}

/// Sends `set` in the metadata of `first`, whose reference goes with it.
void PostSet(CPipe& in, CBuffer* first, const Agent::sVisionBuffers& set, unsigned number) {
  std::memcpy(first->DataGet(0).data(), &set, sizeof set);
  first->PayloadSet(0, sizeof set);
  for (CBuffer* buffer : {first, set.list, set.runList, set.third}) buffer->WriteBack();
  CBuffer* const message[] = {first};
  (void)in.Post(vrnMsg::Buffers(number, message), os::kForever);
  first->Release();
}

/// A second set whose only list entry, at the first position, makes another global operation and
/// runs nothing: it must not take the packets of the operation that the first set made there.
void SecondSet(CPipe& in, CPipe& out, CBufferPool& records) {
  Agent::sVisionBuffers set{};
  CBuffer* first = records.Get(os::kForever);
  set.list = records.Get(os::kForever);
  set.runList = records.Get(os::kForever);
  set.third = records.Get(os::kForever);
  std::memset(set.list->DataGet(0).data(), 0, set.list->DataGet(0).size());
  const uint32_t count = 1, offset = 16;
  Put(set.list, 0, count);
  Put(set.list, 4, offset);
  Put(set.list, offset, OperationOf(kOperation + 1, CIspOperationQ8::kResKey));
  set.list->PayloadSet(0, offset + sizeof(wire::sCIspVisionOperationEntry));
  std::memset(set.runList->DataGet(0).data(), 0, sizeof(uint32_t));
  set.runList->PayloadSet(0, sizeof(uint32_t));
  set.third->PayloadSet(0, 0);
  PostSet(in, first, set, 1);
  vrnMsg handed{};
  if (out.Pend(&handed, os::Milliseconds(2000)) != 0) {
    CLogger::Print("vision second set: no hand-on\n");
    return;
  }
  CLogger::Print("vision second set: %zu buffers handed\n", handed.References().size());
  for (CBuffer* buffer : handed.References()) {
    if (buffer != nullptr) buffer->Release();
  }
}

}  // namespace

void VisionListJob() {
  auto* user = new CIspEngineAgentQ8("FlowUserAgent", CRoot::Instance(), kUserAgentPriority, 96, 1);
  auto* agent = static_cast<Agent*>(ChildNamed(*user, "VisionUserAgent"));
  auto* in = new CPipe("VisionIn", nullptr, 4);
  auto* out = new CPipe("VisionOut", nullptr, 8);
  out->AttachFilter(CPipe::AnonymousConsumer());
  (void)user->BindInput(0, 1, 0, in);
  (void)user->BindOutput(0, 0, 0, out);
  (void)user->Start();
  (void)user->ChannelStart(0);
  auto* records = new CBufferPoolStatic("VisionRecords", nullptr, 4, kRecord);
  auto* images = new CBufferPoolStatic("VisionImages", nullptr, kArray, kImage);
  Agent::sVisionBuffers set{};
  CBuffer* first = records->Get(os::kForever);
  set.list = records->Get(os::kForever);
  set.runList = records->Get(os::kForever);
  set.third = records->Get(os::kForever);
  set.arrayCount = kArray;
  for (unsigned b = 0; b < kArray; ++b) {
    CBuffer* image = images->Get(os::kForever);
    const std::span<std::byte> bytes = image->DataGet(0);
    std::memset(bytes.data(), 0, bytes.size());
    if (b % kPerRun == 0) {
      // Input: sample (x, y) = 16 x + 32 y + b.
      for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
          const uint16_t value = static_cast<uint16_t>(16 * x + 32 * y + b);
          std::memcpy(bytes.data() + 2 * (y * kWidth + x), &value, sizeof value);
        }
      }
    }
    image->PayloadSet(0, bytes.size());
    image->WriteBack();
    set.array[b] = image;
    CLogger::Print("vision buffer %u at 0x%llx\n", b,
                   static_cast<unsigned long long>(hal::Translate(image->AddressGet())->value()));
  }
  FillOperations(set.list);
  FillRuns(set.runList);
  set.third->PayloadSet(0, 0);
  PostSet(*in, first, set, 0);

  // The lists' buffers come back in one message, the array's five to a message.
  for (unsigned m = 0; m < 4; ++m) {
    vrnMsg handed{};
    if (out->Pend(&handed, os::Milliseconds(2000)) != 0) {
      CLogger::Print("vision hand-on %u: none\n", m);
      break;
    }
    unsigned count = 0, firstArray = kArray;
    for (CBuffer* buffer : handed.References()) {
      if (buffer == nullptr) continue;
      ++count;
      for (unsigned b = 0; b < kArray; ++b) {
        if (buffer == set.array[b] && b < firstArray) firstArray = b;
      }
    }
    CLogger::Print("vision hand-on %u: %u buffers, first array %u\n", m, count, firstArray);
    for (CBuffer* buffer : handed.References()) {
      if (buffer != nullptr) buffer->Release();
    }
  }
  const CIspOperationResKeyQ8* operation = agent->GlobalOperationGet(kOperation);
  if (operation != nullptr) {
    const uint32_t* packets = static_cast<const uint32_t*>(operation->PioBufferGet());
    CLogger::Print("vision operation: type %u, banks %u %u, stored bank field %u\n",
                   operation->OperationTypeGet(), operation->BankCountGet(0),
                   operation->BankCountGet(1), packets[0] >> 21 & 7);
  }
  SecondSet(*in, *out, *records);
  const CIspOperationResKeyQ8* later = agent->GlobalOperationGet(kOperation + 1);
  if (operation != nullptr && later != nullptr) {
    CLogger::Print("vision packets of operations %u and %u: %s\n", kOperation, kOperation + 1,
                   operation->PioBufferGet() == later->PioBufferGet() ? "shared" : "apart");
  }
  CLogger::Print("%s stack used %zu of %zu\n", agent->NameGet(),
                 rtxc_task_stack_watermark(agent->TaskGet()), Agent::kStackBytes);
  (void)user->ChannelStop(0, os::kForever);
  (void)user->Stop();
  delete user;
  delete in;
  delete out;
  delete images;
  delete records;
}

}  // namespace engine_test
