// The host's records of the VIO scenarios and budgets: lists, channel commands and
// CISP_CMD_CH_VIO_SET_CONFIG with its list inline.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "q6isp/wire/command.h"
#include "q6isp/wire/vio.h"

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

/// A channel command of argument words.
inline std::vector<std::byte> WordRecord(uint16_t id, uint32_t channel,
                                         std::initializer_list<uint32_t> words) {
  std::vector<std::byte> record(12 + 4 * words.size());
  const q6isp::wire::CommandHeader header{.host_word = 0x5EED, .id = id, .status = {}};
  std::memcpy(record.data(), &header, sizeof header);
  std::memcpy(record.data() + 8, &channel, 4);
  size_t at = 12;
  for (const uint32_t w : words) {
    std::memcpy(record.data() + at, &w, 4);
    at += 4;
  }
  return record;
}

/// CISP_CMD_CH_VIO_SET_CONFIG with the list inline; `size` the record's size word (0: the list's).
inline std::vector<std::byte> ConfigRecord(uint32_t channel, uint32_t type,
                                           const std::vector<std::byte>& list, uint32_t size = 0) {
  std::vector<std::byte> record(20 + list.size());
  const q6isp::wire::CommandHeader header{
      .host_word = 0x5EED, .id = q6isp::wire::CISP_CMD_CH_VIO_SET_CONFIG, .status = {}};
  std::memcpy(record.data(), &header, sizeof header);
  const uint32_t words[] = {channel, type, size != 0 ? size : static_cast<uint32_t>(list.size())};
  std::memcpy(record.data() + 8, words, sizeof words);
  std::memcpy(record.data() + 20, list.data(), list.size());
  return record;
}

}  // namespace vs_test
