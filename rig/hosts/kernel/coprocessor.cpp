#include "rig/hosts/kernel/coprocessor.h"

namespace rig {
namespace {

ImageInfo WithDefaults(ImageInfo image) {
  if (image.virtual_base == 0) image.virtual_base = kernel::wire::kImageOffset;
  if (image.midr == 0) image.midr = CoprocessorLayout::kDefaultMidr;
  return image;
}

KernelHost::Memory AsRam(Bus& bus, KernelHost::Memory memory) {
  if (!bus.TryBytes(memory.base, memory.size)) bus.AddRam("host memory", memory.base, memory.size);
  return memory;
}

}  // namespace

Coprocessor::Coprocessor(Board& board, const CoprocessorLayout& layout)
    : core_(Core::Make(board, WithDefaults(layout.image))),
      wrapper_(*core_, layout.wrapper_base, layout.cpu_control_base),
      mailbox_(board, layout.wrapper_base,
               [this](uint32_t id, bool level) { wrapper_.SetLevel(id, level); }),
      loader_(*core_),
      host_(*core_, mailbox_, AsRam(board.bus(), layout.host_memory)) {}

void Coprocessor::Start() {
  PowerOff();
  host_.Reset();
  loader_.Load();
  loader_.Start();
}

void Coprocessor::Boot() {
  Start();
  host_.AwaitBoot();
}

void Coprocessor::Sleep(PowerValue value) {
  host_.management().RequestPower(value);
  // The core has a few instructions left to run. A pending interrupt may keep it from ever waiting.
  static_cast<void>(
      core_->board().TryRunUntil([this] { return core_->state() == Core::State::kWaiting; }, 1ms));
  PowerOff();
}

void Coprocessor::PowerOff() {
  core_->PowerOff();
  wrapper_.LosePower();
  mailbox_.Reset();
}

void Coprocessor::Wake() {
  loader_.Start();
  host_.AwaitBoot();
}

}  // namespace rig
