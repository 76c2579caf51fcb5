// The synchronising sink on its own, after the boot's other rows: "CfSink" of one channel that
// records what would go to the host, and pools whose ids name channel 0's kinds.
#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/common/imageflow/tests/cf_sink_fixture.h"
#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/heap.h"

namespace flow_test {

IdentifiedPool::IdentifiedPool(const char* name, CObject* parent, size_t count, size_t size,
                               size_t id)
    : CBufferPool(name, parent, count, std::span(&format_, 1), {.manager_index = id}),
      format_{.size = size} {
  // The base class is constructed before format_, so the plane size can only be read from format_
  // here, once its initialiser has run.
  ConfigureInternal(std::span(&format_, 1));
  block_ = vrn::AllocateOrStop(64, count * size);
  // Each spare buffer gets its own slice of the one block before Enqueue makes it available: with
  // a size of 2048, buffer 3 starts at byte 6144.
  for (size_t i = 0; i < count; ++i) {
    CBuffer* buffer = TakeSpare(os::kForever);
    const hal::Address address = hal::AddressOf(static_cast<std::byte*>(block_) + i * size);
    BufferAssign(buffer, i, std::span(&address, 1));
    Enqueue(buffer);
  }
}

// Reclaim has to come first, because the buffers' planes point into the block that is then freed.
IdentifiedPool::~IdentifiedPool() {
  Reclaim();
  vrn::Deallocate(block_);
}

void IdentifiedPool::Return(CBuffer* buffer) {
  CountExchange();
  Enqueue(buffer);
}

int RecordingSink::GiveAccessToHost(uint32_t pin, std::span<CBuffer* const> buffers,
                                    std::span<const std::byte> message) {
  Delivery delivery{.pin = pin, .count = static_cast<uint32_t>(buffers.size())};
  // Kinds past the fourteenth are not kept, though count still gives the full number. The
  // remainder strips the channel from the id: with 31 kinds per channel, id 34 is channel 1's kind
  // 3.
  for (size_t i = 0; i < buffers.size() && i < delivery.kinds.size(); ++i) {
    const size_t id = buffers[i]->PoolGet()->ManagerIndexGet();
    delivery.kinds[i] = static_cast<uint8_t>(id % kKindsPerChannel);
  }
  // A message shorter than four bytes fills only the leading bytes of word0; the others stay 0.
  std::memcpy(&delivery.word0, message.data(), std::min(message.size(), sizeof delivery.word0));
  // Taking a delivery does not free its place, so after kKept hand-overs in total later ones go
  // unrecorded, still answered with 0.
  if (written_ < kKept) deliveries_[written_++] = delivery;
  return 0;
}

// Leaves delivery untouched when nothing is waiting.
bool RecordingSink::Take(Delivery& delivery) {
  if (next_ >= written_) return false;
  delivery = deliveries_[next_++];
  return true;
}

namespace {

constexpr int kPipeDepth = 16;
constexpr size_t kBuffers = 16;
/// Host metadata: the header, the input section at 512, the checksum record at 1024.
constexpr size_t kMetaSize = 2048;
constexpr size_t kRawSize = 256;

SinkFixture* built = nullptr;

int Make(graph_test::Construction& construction) {
  CObject* parent = construction.controller;
  auto* f = new SinkFixture;
  f->sink = new RecordingSink("CfSink", parent, construction.priority + 7, SinkFixture::kChannels,
                              1, CSyncSink::kInputsPerChannel, nullptr);
  f->meta = new IdentifiedPool("CfSinkMeta", parent, kBuffers, kMetaSize, CSyncSink::kMetaKind);
  // For channel 0 the pool id equals the kind, 0 × 31 + 3 here.
  f->raw = new IdentifiedPool("CfSinkRaw", parent, kBuffers, kRawSize, 3);
  f->preview = new IdentifiedPool("CfSinkPreview", parent, kBuffers, kRawSize, 1);
  f->anonymous =
      new IdentifiedPool("CfSinkAnon", parent, kBuffers, kRawSize, CBufferPool::kUnmanaged);
  int status = 0;
  for (size_t input = 0; input < CSyncSink::kInputsPerChannel; ++input) {
    f->inputs[input] = new CPipe("CfSinkIn", parent, kPipeDepth);
    // Results are ORed together, so a non-zero status says that some step failed, not which one.
    status |= f->sink->BindInput(0, 0, input, f->inputs[input]);
  }
  status |= f->sink->Start();
  status |= f->sink->ChannelStart(0);
  // Published even when status is non-zero; until then SinkBuilt returns null, which the steps
  // check for.
  built = f;
  return status;
}

constexpr graph_test::Maker kRows[] = {
    {"the synchronising sink on its own", graph_test::After(graph_test::Order::kSetupAWB, 8), Make},
};

}  // namespace

SinkFixture* SinkBuilt() { return built; }

}  // namespace flow_test

GRAPH_MAKER(cf_sink, flow_test::kRows);
