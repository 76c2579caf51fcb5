#include "zizov/proximity/VL62L0Memory.h"

#include <algorithm>

#include "kernel/core/thread.h"
#include "zizov/SPU/service/log.h"
#include "zizov/proximity/VL62L0.h"
#include "zizov/wire/proximity_sensor.h"

namespace proximity {

using spu::Status;
namespace {

namespace chip = spu::proximity::sensor;
namespace reg = chip::reg;
namespace memory_control = chip::memory_control;
namespace memory_word = chip::memory_word;
namespace module_block = chip::module_block;
/// Byte addresses of the memory's words.
constexpr uint32_t Word(uint32_t word) { return 4 * word; }

constexpr uint8_t kSpadPriority[] = {83, 86, 82, 87, 81, 84, 80, 85, 77, 88, 76, 89,
                                     73, 92, 72, 93, 79, 90, 78, 91, 75, 94, 74, 95};
constexpr float kWeightedSpad = 0.1333f;
constexpr char kAlphabet[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZZZ";
constexpr size_t kAlphabetLength = sizeof(kAlphabet) - 1;

/// The top two bits of each of four bytes, the first byte's highest.
uint8_t PackTopBits(std::span<const uint8_t, 4> bytes) {
  uint8_t packed = 0;
  for (const uint8_t byte : bytes) packed = static_cast<uint8_t>(packed << 2 | byte >> 6);
  return packed;
}

float GroupWeight(size_t group) { return group < 5 ? 1.0f : kWeightedSpad; }

}  // namespace

Status SensorMemory::Open(VL62L0& sensor) {
  SPU_TRY(sensor.Write(reg::kMemoryControl, memory_control::kOpen));
  SPU_TRY(sensor.Write(reg::kMemoryOpenB, 1));
  MRL_thread_sleep(base::Micros(50));
  return sensor.Write(reg::kMemoryOpenA, 1);
}

Status SensorMemory::Close(VL62L0& sensor) {
  SPU_TRY(sensor.Write(reg::kMemoryOpenA, 0));
  SPU_TRY(sensor.Write(reg::kMemoryOpenB, 0));
  return sensor.Write(reg::kMemoryControl, memory_control::kClose);
}

/// Word by word: address, strobe, four data bytes.
Status SensorMemory::ReadBytes(VL62L0& sensor, uint32_t address, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    const uint32_t at = address + static_cast<uint32_t>(done);
    SPU_TRY(sensor.Write(reg::kWordAddress, static_cast<uint8_t>(at / 4)));
    SPU_TRY(sensor.Write(reg::kWordStrobe, 0));
    SPU_TRY(sensor.Write(reg::kWordStrobe, 1));
    std::array<std::byte, 4> word;
    SPU_TRY(sensor.Read(reg::kWordData, word));
    for (uint32_t i = at % 4; i < 4 && done < out.size(); ++i)
      out[done++] = std::to_integer<uint8_t>(word[i]);
  }
  return spu::kOk;
}

Status SensorMemory::Read(VL62L0& sensor) {
  SPU_TRY(Open(sensor));
  SPU_TRY(ReadBytes(sensor, Word(memory_word::kRevisionControl), word8_));
  uint8_t version = 0;
  SPU_TRY(ReadBytes(sensor, Word(memory_word::kVersion), {&version, 1}));
  version_ = chip::kMemoryVersion.as<uint8_t>(version);
  std::array<uint8_t, 6> slot{};
  SPU_TRY(ReadBytes(sensor, Word(memory_word::kCandidateSpads), slot));
  std::array<uint8_t, kMapBytes> candidates{};
  if (version_ >= 1) {
    for (size_t i = 0; i < slot.size(); ++i)
      candidates[6 * (version_ - 1) + i] = static_cast<uint8_t>(~slot[i]);
  }
  const uint32_t count_word = revision() < chip::kLateSpadCountRevision
                                  ? memory_word::kEarlySpadCount
                                  : memory_word::kSpadCount;
  SPU_TRY(ReadBytes(sensor, Word(count_word), {&spad_count_, 1}));
  SPU_TRY(ReadBytes(sensor, Word(memory_word::kGoodSpads), good_map_));
  for (uint8_t& byte : good_map_) byte = static_cast<uint8_t>(~byte);
  std::array<uint8_t, module_block::kBytes> block{};
  SPU_TRY(ReadBytes(sensor, Word(memory_word::kModule), block));
  uint8_t word118 = 0;
  SPU_TRY(ReadBytes(sensor, Word(memory_word::kComplemented), {&word118, 1}));
  complement118_ = static_cast<uint8_t>(~word118 & 7);
  std::array<uint8_t, 4> packed{};
  SPU_TRY(ReadBytes(sensor, Word(memory_word::kPacked), packed));
  packed96_ = PackTopBits(packed);
  SPU_TRY(ReadBytes(sensor, Word(memory_word::kSerial), packed));
  packed92_ = PackTopBits(packed);
  SPU_TRY(ReadBytes(sensor, Word(memory_word::kSerial), serial_));
  std::array<uint8_t, 2> id{};
  has_identification_ = ReadBytes(sensor, Word(memory_word::kIdentification), id) == spu::kOk &&
                        ReadBytes(sensor, Word(memory_word::kIdentificationLast),
                                  {&identification_[2], 1}) == spu::kOk;
  identification_[0] = id[0];
  identification_[1] = id[1];
  SelectSpads(candidates);
  TakeIndexValues(block);
  return Close(sensor);
}

Status SensorMemory::ReadSerial(VL62L0& sensor) {
  SPU_TRY(Open(sensor));
  const Status status = ReadBytes(sensor, Word(memory_word::kSerial), serial_);
  const Status closed = Close(sensor);
  return status != spu::kOk ? status : closed;
}

/// The SPADs of the priority list that the candidate map has, up to the memory's count.
void SensorMemory::SelectSpads(const std::array<uint8_t, kMapBytes>& candidates) {
  selected_map_.fill(0);
  uint8_t chosen = 0;
  for (const uint8_t spad : kSpadPriority) {
    if (chosen >= spad_count_) break;
    const uint8_t bit = static_cast<uint8_t>(1u << (spad % 8));
    if ((candidates[spad / 8] & bit) == 0) continue;
    selected_map_[spad / 8] |= bit;
    ++chosen;
  }
  spad_count_ = chosen;
}

void SensorMemory::TakeIndexValues(
    std::span<const uint8_t, spu::proximity::sensor::module_block::kBytes> block) {
  // The bytes that hold each index's trim code; each correction follows its code.
  std::array<size_t, kIndices> at = module_block::kEarlyTrims;
  if (revision() == 37) at = module_block::kTrims37;
  if (revision() >= 38) at = module_block::kLateTrims;
  for (size_t i = 0; i < kIndices; ++i) {
    trim_[i] = block[at[i]];
    correction_[i] = static_cast<int8_t>(block[at[i] + 1]);
  }
  const uint8_t base = block[module_block::kThresholdBase];
  threshold_base_ = base < 8 ? 10 : static_cast<uint8_t>(base >> 3);
  six_bit_ = block[module_block::kThresholdStep] & 0x3F;
  distance_offset_ = static_cast<float>(static_cast<int8_t>(block[module_block::kDistanceOffset])) *
                     (revision() < 33 ? 0.2f : 0.5f);
}

float SensorMemory::multiplier(size_t index) const {
  const bool late = revision() >= 38;
  constexpr float kEarly[] = {11.91f, 12.83f, 12.9f, 13.09f};
  constexpr float kLate[] = {11.91f, 12.09f, 12.83f, 13.09f};
  return late ? kLate[index] : kEarly[index];
}

void SensorMemory::ComputeScales() {
  for (size_t i = 0; i < kIndices; ++i) {
    const float corrected = 1 + static_cast<float>(correction_[i]) / 10'000;
    scale_[i] = corrected / multiplier(i) / 64;
    residual_[i] = corrected;
  }
}

Status SensorMemory::CalibrateGroups(VL62L0& sensor) {
  for (size_t g = 0; g < kGroups; ++g) {
    SPU_TRY(sensor.Write(reg::kSpads, static_cast<uint8_t>(1u << g)));
    SPU_TRY(sensor.Write(reg::kAfterResetB, 0));
    SPU_TRY(sensor.Write(reg::kGroupStrobe, 1));
    MRL_thread_sleep(base::Micros(5));
    SPU_TRY(sensor.Write(reg::kGroupStrobe, 0));
    std::array<std::byte, 2> counts;
    SPU_TRY(sensor.Read(reg::kSpadCount, counts));
    const auto weighted = std::to_integer<uint8_t>(counts[0]);
    const auto plain = std::to_integer<uint8_t>(counts[1]);
    group_spads_[g] = static_cast<uint8_t>(weighted + plain);
    group_effective_[g] = static_cast<float>(weighted) * kWeightedSpad + static_cast<float>(plain);
  }
  for (size_t i = 0; i < kGroupCombinations.size(); ++i)
    combinations_[i] = WeightedCount(kGroupCombinations[i]);
  float least = 0;
  for (size_t g = 0; g < kGroups; ++g) {
    if (group_effective_[g] > 0 && (least == 0 || group_effective_[g] < least)) {
      least = group_effective_[g];
      smallest_group_ = static_cast<uint8_t>(g);
    }
  }
  return spu::kOk;
}

float SensorMemory::WeightedCount(uint8_t mask) const {
  float sum = 0;
  for (size_t g = 0; g < kGroups; ++g) {
    if ((mask >> g & 1) != 0) sum += static_cast<float>(group_spads_[g]) * GroupWeight(g);
  }
  return sum;
}

/// Six bits a character; a value beyond the alphabet reads as its last character.
void SensorMemory::SerialString(std::span<char, kSerialLength> out) const {
  for (size_t i = 0; i < kSerialLength; ++i) {
    const uint8_t value = serial_[i] & 0x3F;
    out[i] = revision() < 33 ? static_cast<char>(value + 32)
                             : kAlphabet[std::min<size_t>(value, kAlphabetLength - 1)];
  }
}

}  // namespace proximity
