// What the VIO and NCC scenarios share: the booted image, the staging area through which the host's
// records reach the filters' command rows, and reads of what the filters wrote.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

#include "q6isp/tests/q6isp_vision/q6isp_vision_rig.h"
#include "q6isp/tests/q6isp_vision/vs_host_records.h"
#include "q6isp/wire/general_process.h"
#include "q6isp/wire/vio.h"
#include "q6isp/wire/vision_lists.h"

namespace vs_test {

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
    return Command(WordRecord(id, channel, words));
  }
  /// CISP_CMD_CH_VIO_SET_CONFIG with the list inline; `size` the record's size word.
  uint64_t Config(uint32_t channel, uint32_t type, const std::vector<std::byte>& list,
                  uint32_t size = 0) {
    return Command(ConfigRecord(channel, type, list, size));
  }

  uint64_t stage_ = 0;
};

}  // namespace vs_test
