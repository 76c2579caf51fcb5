// The co-processor cluster as its loader sees it: a reset that clears every core's memories and
// slot registers, and the load of a segmented image (a 32-byte "fwsg" trailer naming a table of
// 32-byte segment records) into the window through the mapper. The image is data: nothing but
// its container is read, and every offset and size in it is checked against the image and the
// window before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "zizov/audio/trelk/TrelkMapper.h"

namespace audio {

/// The memory sizes of one core, in 32-bit words.
struct TrelkCoreMemory {
  uint32_t reserved0;
  uint32_t firstSize;   ///< Memories C and D.
  uint32_t secondSize;  ///< Memory B.
  uint32_t thirdSize;   ///< Memory A.
  uint32_t reserved1;
};
static_assert(sizeof(TrelkCoreMemory) == 20);

/// What the image says of itself, from its identity record.
class TrelkImageIdentity {
 public:
  static constexpr size_t kMaxText = 256;
  TrelkImageIdentity() = default;
  TrelkImageIdentity(const TrelkImageIdentity&) = delete;
  TrelkImageIdentity& operator=(const TrelkImageIdentity&) = delete;
  ~TrelkImageIdentity() { clear(); }

  void setName(const char* text, size_t length) { Replace(name_, text, length); }
  void setVersion(const char* text, size_t length) { Replace(version_, text, length); }
  void clear();
  const char* name() const { return name_; }
  const char* version() const { return version_; }

  std::byte uuid[16]{};
  uint8_t lrsd = 0;

 private:
  static void Replace(char*& target, const char* text, size_t length);
  char* name_ = nullptr;
  char* version_ = nullptr;
};

class TrelkCluster {
 public:
  TrelkCluster(uint64_t physical, std::span<const TrelkCoreMemory> cores)
      : region_{.base = 0, .size = 0x100'0000, .physical = physical, .mapped = {}},
        cores_(cores),
        mapper_(region_) {}

  /// Clears the cluster for a load; 0x80000007 when it reports no cores.
  MRL_status reset(hal::Window window);
  /// Loads `image` through the mapper into the window, filling `identity`.
  MRL_status loadFirmware(std::span<const std::byte> image, TrelkImageIdentity& identity);

  uint32_t status() const { return status_; }
  TrelkMapper& mapper() { return mapper_; }

 private:
  MRL_status BuildSegments(std::span<const std::byte> image, TrelkSegment*& list, uint32_t& count);
  MRL_status LoadSegments(std::span<const std::byte> image, TrelkSegment* list, uint32_t count);
  void ReadIdentity(std::span<const std::byte> image, const TrelkSegment* list, uint32_t count,
                    TrelkImageIdentity& identity);
  void ResetCore(hal::Window window, uint32_t core);

  TrelkRegion region_;
  std::span<const TrelkCoreMemory> cores_;
  TrelkMapper mapper_;
  uint32_t status_ = 0;
};

}  // namespace audio
