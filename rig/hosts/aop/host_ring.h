// The host's end of one of a hub endpoint's rings: it reads what the hub writes, and writes what
// the hub reads. The hub creates every ring; a ring that makes no sense fails the run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rig {

class HostRing {
 public:
  struct Record {
    uint32_t tag = 0;
    uint32_t key = 0;  ///< Word 2.
    uint32_t word3 = 0;
    std::vector<std::byte> payload;
  };

  HostRing() = default;
  explicit HostRing(std::span<std::byte> bytes) : bytes_(bytes) {}

  explicit operator bool() const { return !bytes_.empty(); }
  /// The ring as it lies in host memory, header first.
  std::span<std::byte> bytes() const { return bytes_; }
  std::optional<Record> Read();
  /// False when there is no room.
  [[nodiscard]] bool Write(std::span<const std::byte> payload, uint32_t key, uint32_t word3 = 0);
  /// The same with the record's tag; in a legacy ring (format 6) the first word is the length
  /// whatever the tag.
  [[nodiscard]] bool Write(std::span<const std::byte> payload, uint32_t key, uint32_t word3,
                           uint32_t tag);
  /// Lays out an empty ring over the bytes: the area's size, minor version 6 and `format`.
  void Create(uint16_t format);

 private:
  uint32_t Word(size_t offset) const;
  void SetWord(size_t offset, uint32_t value);
  std::span<std::byte> data() const;

  std::span<std::byte> bytes_;
};

}  // namespace rig
