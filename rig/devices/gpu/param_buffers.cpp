/*
 * Plays the GPU's part in sharing parameter-buffer pages with the firmware. Register writes load a
 * buffer's pointers from its descriptor or flush them back; between the two, the cached copy is
 * what counts. Taking pages moves the head and returning them moves the tail, both around a ring
 * whose entries are reached through the context's page tables. The pages taken are recorded apart
 * from the pointers, so they stay held across a read-back.
 */
#include "rig/devices/gpu/param_buffers.h"

#include <algorithm>

#include "base/bits.h"
#include "gpufw/wire/registers.h"
#include "gpufw/wire/work_layout.h"
#include "kernel/wire/handoff.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

using gpufw::wire::GfxPbDescriptor;

/// The slot handshake, the read-back and the reload; bits 8-15 name the loaded index.
namespace regs = gpufw::wire::parambuf_regs;
using regs::kAcquire, regs::kFlushAll, regs::kGranted, regs::kReadBack, regs::kReload;
constexpr base::Field kPointer{.shift = 0, .width = 22};

/// The GPU's translation: 16 KiB pages, three levels of 2,048 entries over 39 bits.
constexpr unsigned kPageShift = 14, kLevelBits = 11;
// Lowest address bit of each level's index, root first; the last equals the page shift.
constexpr unsigned kLevelShifts[3] = {36, 25, 14};
constexpr base::Bit kValid{0};

uint32_t IndexOf(uint64_t value) { return regs::kLoaded.as<uint32_t>(value); }

}  // namespace

bool ParamBuffers::Written(uint64_t offset, uint64_t value) {
  if (offset == kAcquire) {
    const bool acquire = regs::kGo.in(value);
    grants_ += acquire ? 1 : 0;
    // A write without the go bit releases the slot: the grant reads 0 and is not counted.
    registers_.Poke32(kGranted, acquire ? 1 : 0);
    return true;
  }
  if (offset == kReadBack) {
    if (value == kFlushAll) {
      for (const auto& [index, pointers] : loaded_) WriteBack(index, pointers);
      loaded_.clear();
    } else if (const auto found = loaded_.find(IndexOf(value)); found != loaded_.end()) {
      WriteBack(found->first, found->second);
      loaded_.erase(found);
    }
    // The work is done within the write, so the register reads 0 at once, even when the named
    // buffer was not loaded.
    registers_.Poke32(kReadBack, 0);
    return true;
  }
  if (offset == kReload) {
    // Without the erase, Load would answer the cached pointers. Head and tail moves that were not
    // read back are dropped here.
    loaded_.erase(IndexOf(value));
    (void)Load(IndexOf(value));
    registers_.Poke32(kReload, 0);
    return true;
  }
  return false;
}

// The pointer answered stays good while other buffers load, as map nodes do not move, but dies
// when a read-back or reload erases its entry.
ParamBuffers::Pointers* ParamBuffers::Load(uint32_t index) {
  if (const auto found = loaded_.find(index); found != loaded_.end()) return &found->second;
  if (descriptors_ == 0 || index >= gpufw::wire::kNoBuffer) return nullptr;
  const auto descriptor = bus_.Load<GfxPbDescriptor>(descriptors_ + uint64_t{index} * 16);
  Pointers& pointers = loaded_[index];
  // The address comes in two parts: a low part of 0x20 and a high part of 1 give 0x1000 |
  // 0x1000000000 = 0x1000001000.
  pointers.list = GfxPbDescriptor::kAddressLow.in(descriptor.words[0]) << 7 |
                  GfxPbDescriptor::kAddressHigh.in(descriptor.words[1]) << 36;
  pointers.pages = static_cast<uint32_t>(GfxPbDescriptor::kPages.in(descriptor.words[1]));
  pointers.head = static_cast<uint32_t>(kPointer.in(descriptor.words[2]));
  pointers.tail = static_cast<uint32_t>(kPointer.in(descriptor.words[3]));
  pointers.full = GfxPbDescriptor::kFull.in(descriptor.words[3]);
  return &pointers;
}

void ParamBuffers::WriteBack(uint32_t index, const Pointers& pointers) {
  const uint64_t at = descriptors_ + uint64_t{index} * 16;
  if (descriptors_ == 0) return;
  // Read, changed and stored whole, so that the address, the page count and the other bits of the
  // pointer words survive.
  auto descriptor = bus_.Load<GfxPbDescriptor>(at);
  descriptor.words[2] = static_cast<uint32_t>(kPointer.with(descriptor.words[2], pointers.head));
  descriptor.words[3] = static_cast<uint32_t>(GfxPbDescriptor::kFull.with(
      kPointer.with(descriptor.words[3], pointers.tail), pointers.full));
  bus_.Store(at, descriptor);
}

std::optional<uint64_t> ParamBuffers::Translate(uint64_t address) {
  using kernel::wire::ContextEntry;
  if (context_table_ == 0 || address >> ContextEntry::kAddressBits != 0) return std::nullopt;
  const auto context =
      bus_.Load<ContextEntry>(context_table_ + uint64_t{context_} * sizeof(ContextEntry));
  if (!ContextEntry::kValid.in(context.lower_space)) return std::nullopt;
  uint64_t table = context.lower_space & ContextEntry::kRoot.mask();
  // Address 0x2004004 uses index 0 at the root, then 1 and 1, and ends at offset 4 of the page.
  for (const unsigned shift : kLevelShifts) {
    const uint64_t index = base::Field{.shift = shift, .width = kLevelBits}.in(address);
    const uint64_t entry = bus_.Read64(table + index * 8);
    if (!kValid.in(entry)) return std::nullopt;
    // The same mask serves each level: it strips the flag bits and leaves the next table, or after
    // the last level the page itself.
    table = entry & ~base::LowBits(kPageShift) & base::LowBits(48);
  }
  return table | (address & base::LowBits(kPageShift));
}

// Translated anew for each entry, because neighbouring pages of the list need not be neighbours on
// the bus.
uint64_t ParamBuffers::Entry(uint32_t index, const Pointers& pointers, uint32_t position) {
  const uint64_t address = pointers.list + uint64_t{position} * 4;
  const std::optional<uint64_t> entry = Translate(address);
  if (!entry)
    Fail("parameter buffer %u: the GPU cannot reach its page list at 0x%llx", index,
         static_cast<unsigned long long>(address));
  return *entry;
}

uint32_t ParamBuffers::Take(uint32_t index, uint32_t wanted) {
  Pointers* pointers = Load(index);
  if (pointers == nullptr || pointers->pages == 0) return 0;
  uint32_t got = 0;
  // Full means that the GPU has taken everything, so nothing is left. With 4 pages, head 3 and
  // tail 1, a wish for 3 gets positions 3 and 0; the head then meets the tail and the answer is 2.
  for (; got < wanted && !pointers->full; ++got) {
    const uint32_t page = bus_.Read32(Entry(index, *pointers, pointers->head));
    if (!holding_.insert(page).second)
      Fail("parameter buffer %u: the GPU took page 0x%x at %u while it held it", index, page,
           pointers->head);
    out_[index].push_back(page);
    pointers->head = (pointers->head + 1) % pointers->pages;
    // Equal pointers alone are ambiguous: with the flag clear the whole list is free to take, with
    // it set none is.
    pointers->full = pointers->head == pointers->tail;
  }
  taken_ += got;
  return got;
}

uint32_t ParamBuffers::Return(uint32_t index) {
  Pointers* pointers = Load(index);
  std::vector<uint32_t>& out = out_[index];
  if (pointers == nullptr || pointers->pages == 0 || out.empty()) return 0;
  // Capped at what is out. The early return above leaves a pending loss for a later return that
  // has pages.
  const auto kept = static_cast<uint32_t>(std::min<size_t>(lose_, out.size()));
  lose_ = 0;
  const auto count = static_cast<uint32_t>(out.size()) - kept;
  // Oldest first, so the loss falls on the newest: with 5 out and 2 to lose, the first 3 go back
  // and the tail moves by 3.
  for (uint32_t i = 0; i < count; ++i) {
    bus_.Write32(Entry(index, *pointers, pointers->tail), out[i]);
    holding_.erase(out[i]);
    pointers->tail = (pointers->tail + 1) % pointers->pages;
  }
  // If every page was lost the tail has not moved, and clearing the flag would offer the whole
  // list again.
  if (count != 0) pointers->full = false;
  // What was lost is neither held nor returned: the GPU has forgotten it.
  for (uint32_t i = count; i < out.size(); ++i) holding_.erase(out[i]);
  out.clear();
  returned_ += count;
  return count;
}

std::vector<uint32_t> ParamBuffers::held(uint32_t index) const {
  // Looked up with find, so that asking about an unknown buffer adds no entry.
  const auto found = out_.find(index);
  return found != out_.end() ? found->second : std::vector<uint32_t>{};
}

}  // namespace rig
