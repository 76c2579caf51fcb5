// The board's physical address space: RAM, plain register storage and device models. Cores, hosts
// and bus-master models all go through it. An access that nothing answers fails the run.
//
// A block of registers may lie inside a larger one, which it then hides. RAM overlaps nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/wire.h"
#include "rig/board/device.h"
#include "rig/board/ram_file.h"
#include "rig/board/storage.h"

namespace rig {

class Bus {
 public:
  struct Region {
    std::string name;
    uint64_t base;
    uint64_t size;
    /// A region has one of these two.
    Device* device = nullptr;
    std::byte* ram = nullptr;
    bool writable = true;

    bool Holds(uint64_t address, uint64_t length) const {
      return address >= base && base::Fits(address - base, length, size);
    }
  };

  /// Zeroed RAM. For an emulated core, base and size are multiples of 4 KiB.
  std::span<std::byte> AddRam(std::string name, uint64_t base, uint64_t size);
  /// RAM that the caller owns: a loaded module, or a second view of other RAM.
  void AddMemory(std::string name, uint64_t base, std::span<std::byte> bytes, bool writable = true);
  Storage& AddStorage(std::string name, uint64_t base, uint64_t size);
  /// The device stays the caller's.
  void AddDevice(std::string name, uint64_t base, uint64_t size, Device& device);
  /// Takes away every region of this name.
  void Remove(const std::string& name);

  /// One access of 1, 2, 4 or 8 bytes, to registers or RAM.
  uint64_t Read(uint64_t address, unsigned size);
  void Write(uint64_t address, unsigned size, uint64_t value);
  uint32_t Read32(uint64_t address) { return Read(address, sizeof(uint32_t)); }
  uint64_t Read64(uint64_t address) { return Read(address, sizeof(uint64_t)); }
  void Write32(uint64_t address, uint32_t value) { Write(address, sizeof value, value); }
  void Write64(uint64_t address, uint64_t value) { Write(address, sizeof value, value); }

  /// The RAM at `address`. The run fails if the range is not all in one region of RAM.
  std::span<std::byte> Bytes(uint64_t address, uint64_t length);
  std::optional<std::span<std::byte>> TryBytes(uint64_t address, uint64_t length,
                                               bool for_writing = false);

  /// Copies of records in RAM, at any alignment.
  template <base::WireType T>
  T Load(uint64_t address) {
    return *base::Load<T>(Bytes(address, sizeof(T)));
  }
  template <base::WireType T>
  void Store(uint64_t address, const T& record) {
    StoreBytes(address, base::BytesOf(record));
  }
  void StoreBytes(uint64_t address, std::span<const std::byte> bytes);

  /// The record in RAM itself, which must be aligned.
  template <base::WireType T>
  T& At(uint64_t address) {
    return *reinterpret_cast<T*>(Bytes(address, sizeof(T)).data());
  }

  /// The bus address of a byte of RAM.
  std::optional<uint64_t> AddressOf(const void* pointer) const;

  const std::list<Region>& regions() const { return regions_; }
  /// Changes whenever `regions` does.
  uint64_t generation() const { return generation_; }
  RamFile& ram_file() { return ram_file_; }

 private:
  /// A stretch of addresses that one region answers.
  struct Stretch {
    uint64_t begin = 0;
    uint64_t end = 0;
    const Region* region = nullptr;

    bool Holds(uint64_t address) const { return address >= begin && address < end; }
  };

  void Add(Region region);
  void RegionsChanged();
  void RebuildStretches();
  const Region* Find(uint64_t address, uint64_t length);

  RamFile ram_file_;
  std::list<Region> regions_;
  std::vector<std::unique_ptr<Storage>> storages_;
  std::vector<Stretch> stretches_;  // Disjoint, in address order.
  /// Whether the regions changed since the stretches were made.
  bool stale_ = false;
  /// The stretches found last, the latest first.
  std::array<Stretch, 2> recent_{};
  uint64_t generation_ = 0;
};

/// Hands out a range of RAM, as a host's allocator would. Nothing is given back.
class Arena {
 public:
  Arena(uint64_t base, uint64_t size) : next_(base), end_(base + size) {}

  uint64_t Allocate(uint64_t size, uint64_t alignment = 64);

 private:
  uint64_t next_;
  uint64_t end_;
};

}  // namespace rig
