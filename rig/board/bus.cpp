/*
 * Finds which region answers an address and passes the access to its device or its memory. The
 * regions are the truth; the sorted stretches and the two recent ones are derived from them for
 * speed. Add and Remove only mark these as outdated through RegionsChanged, and Find rebuilds them
 * at the next lookup. Read, Write and TryBytes all depend on Find, and an access that finds no
 * region ends in Fail, except in TryBytes, which answers nullopt.
 */
#include "rig/board/bus.h"

#include <algorithm>
#include <utility>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

// Ends are exclusive: 0x1000 + 0x1000 and a region at 0x2000 only touch.
bool Overlap(const Bus::Region& a, const Bus::Region& b) {
  return a.base < b.base + b.size && b.base < a.base + a.size;
}

// Equal sizes are refused because RebuildStretches picks the smaller region, and a tie would leave
// neither hidden.
bool Nested(const Bus::Region& a, const Bus::Region& b) {
  const bool registers = a.device && b.device;
  return registers && a.size != b.size && (a.Holds(b.base, b.size) || b.Holds(a.base, a.size));
}

}  // namespace

std::span<std::byte> Bus::AddRam(std::string name, uint64_t base, uint64_t size) {
  const std::span<std::byte> bytes = ram_file_.Allocate(size, base);
  AddMemory(std::move(name), base, bytes);
  return bytes;
}

void Bus::AddMemory(std::string name, uint64_t base, std::span<std::byte> bytes, bool writable) {
  Add({.name = std::move(name),
       .base = base,
       .size = bytes.size(),
       .ram = bytes.data(),
       .writable = writable});
}

Storage& Bus::AddStorage(std::string name, uint64_t base, uint64_t size) {
  // Held by pointer, so the reference handed out stays good when the vector grows.
  Storage& storage = *storages_.emplace_back(std::make_unique<Storage>(size));
  AddDevice(std::move(name), base, size, storage);
  return storage;
}

void Bus::AddDevice(std::string name, uint64_t base, uint64_t size, Device& device) {
  Add({.name = std::move(name), .base = base, .size = size, .device = &device});
}

void Bus::Add(Region region) {
  for (const Region& other : regions_) {
    if (!Overlap(region, other) || Nested(region, other)) continue;
    Fail("\"%s\" (%#lx + %#lx) overlaps \"%s\" (%#lx + %#lx) on the bus", region.name.c_str(),
         region.base, region.size, other.name.c_str(), other.base, other.size);
  }
  regions_.push_back(std::move(region));
  RegionsChanged();
}

// Only the mapping goes: RAM from AddRam and registers from AddStorage live on with the bus.
void Bus::Remove(const std::string& name) {
  regions_.remove_if([&](const Region& region) { return region.name == name; });
  RegionsChanged();
}

// A board adds a few hundred regions before its first access: the stretches are made again only
// when an access needs them.
void Bus::RegionsChanged() {
  stale_ = true;
  // Find looks here before it checks stale_, so a leftover could point to a removed region or hide
  // a newly nested block. An empty stretch holds no address.
  recent_ = {};
  ++generation_;
}

// Cuts the address space at every region's start and end. A block at 0x1000 + 0x1000 with another
// at 0x1400 + 0x100 inside gives three stretches: 0x1000 to 0x1400 and 0x1500 to 0x2000 for the
// outer, 0x1400 to 0x1500 for the inner.
void Bus::RebuildStretches() {
  std::vector<uint64_t> edges;
  for (const Region& region : regions_) {
    edges.insert(edges.end(), {region.base, region.base + region.size});
  }
  std::ranges::sort(edges);
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

  stretches_.clear();
  for (size_t i = 1; i < edges.size(); ++i) {
    Stretch stretch{.begin = edges[i - 1], .end = edges[i]};
    for (const Region& region : regions_) {
      const bool innermost = !stretch.region || region.size < stretch.region->size;
      // Testing the first byte is enough, as no region begins or ends within a stretch.
      if (innermost && region.Holds(stretch.begin, 1)) stretch.region = &region;
    }
    if (stretch.region) stretches_.push_back(stretch);
  }
  stale_ = false;
}

// A copy between a device and RAM, or a driver that polls one register and writes another block,
// alternates between two stretches: the last two found are looked at before the search.
const Bus::Region* Bus::Find(uint64_t address, uint64_t length) {
  if (!recent_[0].Holds(address)) {
    if (recent_[1].Holds(address)) {
      std::swap(recent_[0], recent_[1]);
    } else {
      if (stale_) RebuildStretches();
      // The first stretch that ends after the address is the only candidate; the address may still
      // lie in a gap before it.
      const auto found = std::ranges::upper_bound(stretches_, address, {}, &Stretch::end);
      if (found == stretches_.end() || address < found->begin) return nullptr;
      recent_[1] = std::exchange(recent_[0], *found);
    }
  }
  // Measured to the end of the stretch, not of the region: in the example at RebuildStretches, 8
  // bytes at 0x13fc find only 4 left and get no answer, rather than reaching under the inner
  // block.
  return length <= recent_[0].end - address ? recent_[0].region : nullptr;
}

uint64_t Bus::Read(uint64_t address, unsigned size) {
  const Region* const region = Find(address, size);
  if (!region) Fail("nothing answers a read of %u bytes at %#lx", size, address);
  const uint64_t offset = address - region->base;
  // The mask drops what a model answers beyond the access's width: one byte keeps the low 8 bits.
  if (region->device) return region->device->Read(offset, size) & base::LowBits(8 * size);
  uint64_t value = 0;
  std::memcpy(&value, region->ram + offset, size);
  return value;
}

void Bus::Write(uint64_t address, unsigned size, uint64_t value) {
  const Region* const region = Find(address, size);
  // Read-only memory refuses a write just as an empty address does.
  if (!region || !region->writable) {
    Fail("nothing answers a write of %u bytes (%#lx) at %#lx", size, value, address);
  }
  const uint64_t offset = address - region->base;
  if (region->device) {
    region->device->Write(offset, size, value & base::LowBits(8 * size));
  } else {
    std::memcpy(region->ram + offset, &value, size);
  }
}

std::optional<std::span<std::byte>> Bus::TryBytes(uint64_t address, uint64_t length,
                                                  bool for_writing) {
  const Region* const region = Find(address, length);
  if (!region || !region->ram || (for_writing && !region->writable)) return std::nullopt;
  return std::span(region->ram + (address - region->base), length);
}

std::span<std::byte> Bus::Bytes(uint64_t address, uint64_t length) {
  const auto bytes = TryBytes(address, length);
  if (!bytes) Fail("no RAM answers for %#lx bytes at %#lx", length, address);
  return *bytes;
}

void Bus::StoreBytes(uint64_t address, std::span<const std::byte> bytes) {
  // The whole range is looked up before the copy, so a refused store changes no byte.
  const auto target = TryBytes(address, bytes.size(), /*for_writing=*/true);
  if (!target) Fail("no RAM answers a write of %#zx bytes at %#lx", bytes.size(), address);
  std::ranges::copy(bytes, target->begin());
}

std::optional<uint64_t> Bus::AddressOf(const void* pointer) const {
  for (const Region& region : regions_) {
    // A pointer below the region wraps to a huge unsigned offset, so one comparison checks both
    // ends. Where two regions show the same memory, the one added first answers.
    const uint64_t offset =
        reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(region.ram);
    if (region.ram && offset < region.size) return region.base + offset;
  }
  return std::nullopt;
}

// From 0x1010, 0x20 bytes aligned to 64 land at 0x1040 and the next search starts at 0x1060. A
// request that does not fit leaves next_ as it was.
uint64_t Arena::Allocate(uint64_t size, uint64_t alignment) {
  const uint64_t address = base::AlignUp(next_, alignment);
  if (!base::Fits(address, size, end_)) Fail("the host has no room for %#lx more bytes", size);
  next_ = address + size;
  return address;
}

}  // namespace rig
