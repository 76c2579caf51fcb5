#include "rig/devices/gpu/param_buffers.h"

#include "gpufw/wire/work_layout.h"

namespace rig {
namespace {

using gpufw::wire::GfxPbDescriptor;

/// The slot handshake, the read-back and the reload; bits 8-15 name the loaded index.
constexpr uint64_t kAcquire = 0x16860, kGranted = 0x16868, kReadBack = 0x16870, kReload = 0x16878;
constexpr uint64_t kGo = 1, kFlushAll = 3;
constexpr base::Field kPointer{.shift = 0, .width = 22};

uint32_t IndexOf(uint64_t value) { return static_cast<uint32_t>(value >> 8 & 0xFF); }

}  // namespace

bool ParamBuffers::Written(uint64_t offset, uint64_t value) {
  if (offset == kAcquire) {
    const bool acquire = (value & kGo) != 0;
    grants_ += acquire ? 1 : 0;
    registers_.Poke32(kGranted, acquire ? 1 : 0);
    return true;
  }
  if (offset == kReadBack) {
    if (value == kFlushAll) {
      for (const auto& [index, held] : held_) WriteBack(index, held);
      held_.clear();
    } else if (const auto found = held_.find(IndexOf(value)); found != held_.end()) {
      WriteBack(found->first, found->second);
      held_.erase(found);
    }
    registers_.Poke32(kReadBack, 0);
    return true;
  }
  if (offset == kReload) {
    held_.erase(IndexOf(value));
    (void)Load(IndexOf(value));
    registers_.Poke32(kReload, 0);
    return true;
  }
  return false;
}

ParamBuffers::Held* ParamBuffers::Load(uint32_t index) {
  if (const auto found = held_.find(index); found != held_.end()) return &found->second;
  if (descriptors_ == 0 || index >= gpufw::wire::kNoBuffer) return nullptr;
  const auto descriptor = bus_.Load<GfxPbDescriptor>(descriptors_ + uint64_t{index} * 16);
  Held& held = held_[index];
  held.pages = static_cast<uint32_t>(GfxPbDescriptor::kPages.in(descriptor.words[1]));
  held.head = static_cast<uint32_t>(kPointer.in(descriptor.words[2]));
  held.tail = static_cast<uint32_t>(kPointer.in(descriptor.words[3]));
  held.full = GfxPbDescriptor::kFull.in(descriptor.words[3]);
  return &held;
}

void ParamBuffers::WriteBack(uint32_t index, const Held& held) {
  const uint64_t at = descriptors_ + uint64_t{index} * 16;
  if (descriptors_ == 0) return;
  auto descriptor = bus_.Load<GfxPbDescriptor>(at);
  descriptor.words[2] = static_cast<uint32_t>(kPointer.with(descriptor.words[2], held.head));
  descriptor.words[3] = static_cast<uint32_t>(
      GfxPbDescriptor::kFull.with(kPointer.with(descriptor.words[3], held.tail), held.full));
  bus_.Store(at, descriptor);
}

uint32_t ParamBuffers::Take(uint32_t index, uint32_t wanted) {
  Held* held = Load(index);
  if (held == nullptr || held->pages == 0) return 0;
  uint32_t got = 0;
  for (; got < wanted && !held->full; ++got) {
    held->head = (held->head + 1) % held->pages;
    held->full = held->head == held->tail;
  }
  taken_ += got;
  return got;
}

}  // namespace rig
