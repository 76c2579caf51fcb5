/*
 * Runs a small frame pipeline: a source fills buffers from two pools with a pattern and posts them
 * through a pipe to a sink, which hands them to the host through the pool manager. Frames owns the
 * parts, binds them together and starts them, and turns host commands into calls on them. Produce
 * goes through the source's task, while the other commands work on the pools and the manager
 * directly. One image may be held back between commands, and its reference then belongs to Frames.
 */
#include "vrn/link/tests/loopback/Frames.h"

#include <utility>

namespace loopback {
namespace {

using vrn::ChannelRef;
using RecycleMode = CBufferPoolDynamicManager::eRecycleMode;

constexpr size_t kStackSize = 2048;
constexpr int kPipeDepth = 4;
constexpr size_t kImagePin = 0, kMetadataPin = 1;
constexpr vrn::PlaneFormat kImageGeometry[] = {{kImagePlaneSizes[0]}, {kImagePlaneSizes[1]}};
constexpr vrn::PlaneFormat kMetadataGeometry[] = {{kMetadataPlaneSizes[0]}};

}  // namespace

FrameSource::FrameSource(CObject* parent, int priority)
    : CFilter("Source", parent, priority, /*inputs=*/0, /*outputs=*/1, /*pools=*/2) {
  Spawn(kStackSize);
}

CBuffer* FrameSource::Produce(const loopback::Produce& request) {
  // The order lives on this stack and CmdProcessor writes held into it, so it is read only after
  // Call has returned.
  Order order{request};
  Call(0, order);
  return order.held;
}

int FrameSource::CmdProcessor(int, size_t, size_t, void* arguments) {
  Order& order = vrn::RecordAt<Order>(arguments);
  for (uint32_t left = order.request.frames; left > 0; --left, ++frame_number_) {
    CBuffer* const image = TakeFilled(kImagePin);
    CBuffer* const metadata = TakeFilled(kMetadataPin);
    // Set on the image alone, whose pool is the cached one.
    image->WriteBackPendingSet();
    // Only the last frame of an order can be held. The extra reference passes to the caller, who
    // has to release it.
    if (left == 1 && order.request.hold) {
      image->Retain();
      order.held = image;
    }
    // The gap in the middle is deliberate test input: whoever takes the message must cope with a
    // null buffer.
    CBuffer* const frame[] = {image, nullptr, metadata};
    OutputGet(0)->Post(vrnMsg::Buffers(NextMessageSequence(), frame, vrn::BytesOf(frame_number_)),
                       os::kForever);
    // These drop the references that TakeFilled got from the pools; a held image keeps its extra
    // one.
    image->Release();
    metadata->Release();
  }
  return 0;
}

CBuffer* FrameSource::TakeFilled(size_t pool_pin) {
  CBuffer* const buffer = BufferPoolGet(pool_pin)->Get(os::kForever);
  for (size_t plane = 0; plane < buffer->Planes().size(); ++plane) {
    const std::span<std::byte> bytes = buffer->DataGet(plane);
    if (bytes.empty()) continue;
    // The payload stops kPlaneSlack bytes short of the plane, so the host can tell payload from
    // plane size. A plane that is not empty must be at least that large.
    const size_t payload = bytes.size() - kPlaneSlack;
    for (size_t i = 0; i < payload; ++i) bytes[i] = Pattern(frame_number_, i);
    buffer->PayloadSet(plane, payload);
  }
  return buffer;
}

FrameSink::FrameSink(CObject* parent, int priority, CBufferPoolDynamicManager& manager)
    : CFilter("Sink", parent, priority, /*inputs=*/1, /*outputs=*/0, /*pools=*/0),
      manager_(manager) {
  Spawn(kStackSize);
}

void FrameSink::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                std::span<std::byte> extra) {
  // Access is given first, while the buffers are still in hand, and the base class finishes with
  // them afterwards.
  manager_.GiveAccessToHost(kFramePin, buffers, extra);
  CFilter::BufferProcessor(input, buffers, extra);
}

Frames::Frames(CObject* parent, int priority)
    : manager_("PoolMan", parent, priority - 16, ChannelRef::Named("BUF_H2T"),
               ChannelRef::Named("BUF_T2H"), kMaxPools, /*empty_descriptors=*/true),
      images_("Images", parent, &manager_, kImagePool, kPoolDepth, kImageGeometry,
              {.cached = true, .to_be_synced = true}),
      metadata_("Metadata", parent, &manager_, kMetadataPool, kPoolDepth, kMetadataGeometry,
                {.to_be_synced = true}),
      dropping_("Dropping", parent, &manager_, kDroppingPool, 1, kMetadataGeometry,
                {.callback_mode = true}),
      pipe_("Pipe", parent, kPipeDepth),
      sink_(parent, priority - 8, manager_),
      source_(parent, priority - 4) {
  dropping_.CallbackRegister([](void*, CBuffer*) {}, nullptr);
  // The pins are bound before either filter starts, and the sink starts first so that the pipe has
  // its reader before frames can come.
  sink_.BindInput(0, &pipe_);
  source_.BindOutput(0, &pipe_);
  source_.BindBufferPool(kImagePin, &images_);
  source_.BindBufferPool(kMetadataPin, &metadata_);
  sink_.Start();
  source_.Start();
}

Frames::~Frames() {
  // The held image goes back before its pool is emptied. Recycling is then set to kNever, and each
  // pool is drained until a Get without waiting finds nothing.
  if (held_) held_->Release();
  for (CBufferPoolDynamic* pool : {&images_, &metadata_}) {
    manager_.Recycle(pool->ManagerIndexGet(), RecycleMode::kNever);
    while (CBuffer* const buffer = pool->Get(os::kNoWait)) buffer->Release();
  }
}

int Frames::Run(Produce& command) {
  // Becomes null if the command did not ask to hold a frame.
  held_ = source_.Produce(command);
  return 0;
}

int Frames::Run(ReleaseHeld& command) {
  // Clearing held_ here keeps the destructor from releasing the buffer a second time. The command
  // needs a frame held by an earlier Produce.
  std::array<CBuffer*, vrn::kMaxBuffersPerMessage> room{std::exchange(held_, nullptr)};
  // With 2 extra buffers the span has 3 entries: the held image and two from the metadata pool.
  // With none, the image is released without being given to the host. The sum must not exceed
  // kMaxBuffersPerMessage.
  const auto buffers = std::span(room).first(1 + command.extra_buffers);
  for (CBuffer*& extra : buffers.subspan(1)) extra = metadata_.Get(os::kForever);
  const int result = command.extra_buffers ? manager_.GiveAccessToHost(0, buffers, {}) : 0;
  for (CBuffer* buffer : buffers) buffer->Release();
  return result;
}

int Frames::Run(Drop& command) {
  // Any pool number other than kImagePool means the metadata pool. An empty pool gives -1 at once,
  // as waiting here would block the controller.
  CBuffer* const buffer = (command.pool == kImagePool ? images_ : metadata_).Get(os::kNoWait);
  if (!buffer) return -1;
  buffer->PayloadSet(command.payload);
  buffer->Release();
  return 0;
}

int Frames::Run(DropDetached& command) {
  CBufferPoolDynamic& pool = command.pool == kImagePool ? images_ : metadata_;
  CBuffer* const buffer = pool.Get(os::kNoWait);
  if (!buffer) return -1;
  // The buffer is released while the manager does not know its pool. The pool then returns under
  // the same index, so later commands find it again.
  manager_.Detach(pool.ManagerIndexGet());
  buffer->Release();
  manager_.Attach(pool.ManagerIndexGet(), &pool);
  return 0;
}

int Frames::Run(Recycle& command) {
  manager_.Recycle(command.pool, static_cast<RecycleMode>(command.mode));
  return 0;
}

int Frames::Run(InFlight& command) {
  command.count = manager_.InFlight(command.pool);
  return 0;
}

int Frames::Run(HandOverNothing& command) {
  std::array<std::byte, 64> message;
  for (size_t i = 0; i < message.size(); ++i) message[i] = Pattern(command.number, i);
  CBuffer* const frame[] = {nullptr, nullptr};
  // Both buffers are null, so only the message bytes reach the manager. A length of 100 is cut to
  // the 64 bytes available.
  return manager_.GiveAccessToHost(
      kFramePin, frame, std::span(message).first(std::min<size_t>(command.length, message.size())));
}

int Frames::Run(Releases& command) {
  CBuffer* const buffer = metadata_.Get(os::kNoWait);
  if (!buffer) return -1;
  uint32_t calls = 0;
  buffer->ReleaseCallbackSet([](void* count, CBuffer*) { ++*static_cast<uint32_t*>(count); },
                             &calls);
  buffer->Retain();
  CBufferProxy proxy(nullptr, /*cached=*/false);
  proxy.Activate();
  proxy.SetRef(buffer);

  for (size_t step = 0; step < std::size(command.retain); ++step) {
    (step == 0 ? static_cast<CBuffer*>(&proxy) : buffer)->Release();
    command.retain[step] = buffer->GetRetain();
    command.callbacks[step] = calls;
  }
  // The callback points at the local counter, so it must be removed before this method returns and
  // the buffer is used again.
  buffer->ReleaseCallbackSet(nullptr, nullptr);
  return 0;
}

}  // namespace loopback
