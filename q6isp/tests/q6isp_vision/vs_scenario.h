// What the VIO and NCC scenarios share: the booted image, the staging area through which the host's
// records reach the filters' command rows, and reads of what the filters wrote.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"
#include "q6isp/wire/general_process.h"
#include "q6isp/wire/vio.h"
#include "q6isp/wire/vision_lists.h"

namespace vs_test {

/// A list of entries: the count, the offsets, then the entries one after another.
template <typename T>
std::vector<std::byte> List(const T* entries, size_t n) {
  const uint32_t count = static_cast<uint32_t>(n);
  const uint32_t first = 4 + 4 * count;
  std::vector<std::byte> list(first + n * sizeof(T));
  std::memcpy(list.data(), &count, 4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = first + i * static_cast<uint32_t>(sizeof(T));
    std::memcpy(list.data() + 4 + 4 * i, &offset, 4);
    std::memcpy(list.data() + offset, &entries[i], sizeof(T));
  }
  return list;
}

class VisionFilters : public vision_test::VisionScenario {
 protected:
  void SetUp() override {
    Boot();
    stage_ = Step("vsstage");
    ASSERT_NE(stage_, 0u);
  }

  std::span<std::byte> Bytes(uint64_t address, uint64_t length) {
    return board.bus().Bytes(address, length);
  }
  uint32_t Read32(uint64_t address) {
    uint32_t word;
    std::memcpy(&word, Bytes(address, 4).data(), 4);
    return word;
  }
  uint32_t StagedWord(size_t offset) { return Read32(stage_ + offset); }

  /// Runs a host command record through the filter's rows: its status (0 done, 1 failed).
  uint64_t Command(std::span<const std::byte> record) {
    std::memcpy(Bytes(stage_, record.size()).data(), record.data(), record.size());
    return Step("vscmd", record.size());
  }
  /// A channel command of argument words.
  uint64_t Word(uint16_t id, uint32_t channel, std::initializer_list<uint32_t> words) {
    std::vector<std::byte> record(12 + 4 * words.size());
    const q6isp::wire::CommandHeader header{.host_word = 0x5EED, .id = id, .status = {}};
    std::memcpy(record.data(), &header, sizeof header);
    std::memcpy(record.data() + 8, &channel, 4);
    size_t at = 12;
    for (const uint32_t w : words) {
      std::memcpy(record.data() + at, &w, 4);
      at += 4;
    }
    return Command(record);
  }
  /// CISP_CMD_CH_VIO_SET_CONFIG with the list inline; `size` the record's size word.
  uint64_t Config(uint32_t channel, uint32_t type, const std::vector<std::byte>& list,
                  uint32_t size = 0) {
    std::vector<std::byte> record(20 + list.size());
    const q6isp::wire::CommandHeader header{
        .host_word = 0x5EED, .id = q6isp::wire::CISP_CMD_CH_VIO_SET_CONFIG, .status = {}};
    std::memcpy(record.data(), &header, sizeof header);
    const uint32_t words[] = {channel, type, size != 0 ? size : static_cast<uint32_t>(list.size())};
    std::memcpy(record.data() + 8, words, sizeof words);
    std::memcpy(record.data() + 20, list.data(), list.size());
    return Command(record);
  }

  uint64_t stage_ = 0;
};

}  // namespace vs_test
