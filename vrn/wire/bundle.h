// A bundle: named binary files that a driver dumps into one block of shared memory for the host.
// The header is followed by the directory table, the file table and the files' data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrn::wire {

/// The SHAREDMALLOC tag of a bundle: "DUMP".
inline constexpr uint32_t kBundleTag = 0x44554D50;
/// The `index` of a table entry that is not in use.
inline constexpr uint32_t kBundleFreeEntry = 0xFFFFFFFF;

/// Not terminated.
struct BundleName {
  char text[32];
  uint32_t length;
};

struct BundleHeader {
  BundleName name;
  uint32_t total_size;
  uint32_t reserved0;
  uint32_t directory_count;
  uint32_t file_count;
  std::byte reserved1[64];
  uint32_t directory_table_offset;
  uint32_t file_table_offset;
};
static_assert(sizeof(BundleHeader) == 124 && offsetof(BundleHeader, directory_count) == 44);

struct BundleDirectory {
  BundleName name;
  uint32_t reserved;
  uint32_t parent;
  uint32_t index;
};
static_assert(sizeof(BundleDirectory) == 48);

struct BundleFile {
  BundleName name;
  uint32_t size;
  uint32_t written;      ///< Where the last write ended.
  uint32_t data_offset;  ///< From the start of the bundle.
  uint32_t directory;
  uint32_t index;
  uint32_t attribute;
  uint32_t reserved;
  uint32_t cleaned;  ///< 1 when the last write was cleaned from the firmware's cache.
  uint32_t tags[16];
};
static_assert(sizeof(BundleFile) == 132 && offsetof(BundleFile, tags) == 68);

}  // namespace vrn::wire
