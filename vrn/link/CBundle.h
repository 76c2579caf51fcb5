// A block of shared memory into which a driver dumps named files for the host (vrn/wire/bundle.h).
// The host can write to the block, so no offset is used from it unchecked. One task at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "hal/address.h"
#include "vrn/core/CObject.h"
#include "vrn/wire/bundle.h"

class CBundle : public CObject {
 public:
  static constexpr uint32_t kNone = vrn::wire::kBundleFreeEntry;

  /// When the host has no memory for it, the bundle has room for nothing.
  CBundle(uint32_t directory_capacity, uint32_t file_capacity, uint32_t data_size,
          std::string_view name);
  ~CBundle() override;

  /// The new entry's index; kNone when the table is full, or for a file that does not fit in what
  /// is left of the data size given at construction.
  uint32_t CreateDir(std::string_view name, uint32_t parent);
  uint32_t CreateFile(std::string_view name, uint32_t size, uint32_t directory, uint32_t attribute);

  /// Writes as much of `data` as fits in the file from `offset` on. -1 for an unknown file.
  int WriteFile(uint32_t file, std::span<const std::byte> data, uint32_t offset = 0,
                bool clean = false);
  /// -1 for an unknown file or a slot above 15.
  int SetTag(uint32_t file, uint32_t slot, uint32_t value);
  /// Cleans the whole bundle from the data cache.
  int FlushAll();

  /// Null without memory.
  hal::Address AddressGet() const { return address_; }
  size_t SizeGet() const { return bytes_.size(); }

 private:
  vrn::wire::BundleHeader& Header() const;

  hal::Address address_;
  std::span<std::byte> bytes_;
  std::span<vrn::wire::BundleDirectory> directories_;
  std::span<vrn::wire::BundleFile> files_;
  uint32_t directory_count_ = 0;
  uint32_t file_count_ = 0;
  uint32_t data_end_ = 0;    ///< Offset of the next file's data.
  uint32_t data_limit_ = 0;  ///< Where the data area ends; the rest is rounding.
};
