// A host command record as the data masters read it: its bytes, found once and bounded by its
// kind's size, with the fields that `wire::kCommandLayouts` places.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/wire.h"
#include "gpufw/wire/work_layout.h"

namespace gpufw {

class CommandRecord {
 public:
  /// The record at `address` if its type is a work kind and all its bytes are mapped.
  static std::optional<CommandRecord> At(uint64_t address);

  uint64_t address() const { return address_; }
  uint32_t kind() const { return kind_; }
  /// The data master that runs it.
  uint32_t data_master() const { return wire::kCommandClass[kind_]; }
  const wire::CommandLayout& layout() const { return wire::kCommandLayouts[kind_]; }
  std::span<std::byte> bytes() const { return bytes_; }

  uint32_t U32(uint32_t offset) const {
    return base::Load<base::Le<uint32_t>>(bytes_, offset).value_or(base::Le<uint32_t>{});
  }
  uint64_t U64(uint32_t offset) const {
    return base::Load<base::Le<uint64_t>>(bytes_, offset).value_or(base::Le<uint64_t>{});
  }
  uint8_t U8(uint32_t offset) const {
    return offset < bytes_.size() ? static_cast<uint8_t>(bytes_[offset]) : 0;
  }
  void Set32(uint32_t offset, uint32_t value) const {
    (void)base::Store(bytes_, base::Le<uint32_t>(value), offset);
  }

  uint64_t list() const { return U64(layout().list); }
  uint32_t list_length() const { return U32(layout().list_length); }
  uint64_t completion() const { return U64(layout().completion); }
  uint32_t trace_value() const { return layout().trace_value != 0 ? U32(layout().trace_value) : 0; }
  uint32_t stamp_value() const { return U32(layout().stamp_value); }
  uint32_t stamp_slot() const { return U32(layout().stamp_slot); }
  uint32_t kick_bits() const { return U32(layout().kick_bits); }
  uint32_t size_word() const { return U32(layout().size_word); }
  uint64_t stamp_entry() const { return address_ + layout().stamp_entry; }

 private:
  uint64_t address_ = 0;
  uint32_t kind_ = 0;
  std::span<std::byte> bytes_;
};

/// The command record address at ring index `index` of the channel; 0 past its ring.
uint64_t ChannelCommand(const wire::WorkChannel& channel, uint32_t index);

}  // namespace gpufw
