// A native image, loaded into the rig's process and placed on the bus. Destroying it unloads it, so
// the next one starts from fresh data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "hal/wire/native_link.h"
#include "rig/board/bus.h"
#include "rig/cores/elf_file.h"

namespace rig {

class Module {
 public:
  Module(const ElfFile& file, Bus& bus, std::string name, uint64_t load_address);
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module();

  hal::native::EntryPoint entry() const { return entry_; }
  uint64_t size() const { return size_; }

  /// How far into the module `pointer` lies, if it does. Its end counts as inside.
  std::optional<uint64_t> OffsetOf(uintptr_t pointer) const {
    const uint64_t offset = pointer - reinterpret_cast<uintptr_t>(start_);
    return offset <= size_ ? std::optional(offset) : std::nullopt;
  }

 private:
  void PlaceOnBus(const ElfFile& file, uint64_t load_address);
  void Unload();

  Bus& bus_;
  std::string name_;
  void* handle_ = nullptr;
  hal::native::EntryPoint entry_ = nullptr;
  std::byte* start_ = nullptr;
  uint64_t size_ = 0;
};

}  // namespace rig
