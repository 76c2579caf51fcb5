/*
 * Turns per-block flags from sampled frames into a map of blocks that get a lower QP. Filled
 * buffers pass through the ring to StaticAreaWindowStep, which adds three of them into two-bit
 * counters and then has CalculateLowerMbQpFlag judge each block by its neighbours. The producer
 * moves only the producer index and the consumer only the consumer index. StaticAreaSampling
 * stands apart from this state and only works out which frames to sample.
 */
#include "cendro2/pipe/static_area.h"

#include <algorithm>
#include <atomic>
#include <bit>

namespace cendro {
namespace {

constexpr uint32_t kSelectionOfTask = 2;
constexpr uint32_t kTaskThreshold = 2;
constexpr uint32_t kHalvingWidth = 1920, kHalvingHeight = 1089;
/// Above this many frames a second, the samples move one frame earlier.
constexpr uint32_t kHighFrameRate = 120;

/// Each byte's bits spread to the even positions of 16.
constexpr std::array<uint16_t, 256> kSpread = [] {
  std::array<uint16_t, 256> table{};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    for (uint32_t bit = 0; bit < 8; ++bit)
      table[byte] = static_cast<uint16_t>(table[byte] | (byte >> bit & 1) << (2 * bit));
  }
  return table;
}();

// Widens 32 one-bit flags to 32 two-bit fields, so one 64-bit addition counts 32 blocks at once.
// The word 0b101 becomes 0b010001.
uint64_t Spread(uint32_t word) {
  uint64_t spread = 0;
  for (uint32_t byte = 0; byte < 4; ++byte)
    spread |= uint64_t{kSpread[word >> (8 * byte) & 0xFF]} << (16 * byte);
  return spread;
}

uint32_t Next(uint32_t index) {
  return index + 1 == _CavlcCbp0FlagBufQueueType::kSlots ? 0 : index + 1;
}

// HEVC goes by picture size and rounds down: 1920x1088 counts all rows, 1920x1089 half of them.
// H.264 goes by half_resolution and rounds up, so 45 rows give 23.
uint32_t RowsToCount(const StaticAreaGrid& state) {
  if (state.codec == Codec::kHevc)
    return state.picture_width > kHalvingWidth || state.picture_height >= kHalvingHeight
               ? state.height / 2
               : state.height;
  return state.half_resolution ? (state.height + 1) / 2 : state.height;
}

}  // namespace

void InitCbp0FlagBufQueue(_CavlcCbp0FlagBufQueueType& queue, std::span<uint32_t> storage) {
  constexpr size_t kWords = _CavlcCbp0FlagBufQueueType::kBufferBytes / sizeof(uint32_t);
  queue.producer = 0;
  // The consumer index names the slot released last, not the next one to read. Equal indices
  // therefore mean full, and a producer one step ahead means empty; that costs one slot, so four
  // commits from here (producer 4, consumer 4) fill the ring.
  queue.consumer = _CavlcCbp0FlagBufQueueType::kSlots - 1;
  for (uint32_t i = 0; i < queue.slots.size(); ++i) {
    // A slot that the storage does not fully cover gets null flags; five slots of 1088 words need
    // 5440.
    queue.slots[i] = {.window_start = 0,
                      .frame_id = 0,
                      .flags = storage.size() >= (i + 1) * kWords ? &storage[i * kWords] : nullptr};
  }
}

Cbp0FlagBuffer* TryGetEmptyCbp0FlagBufFromQueue(_CavlcCbp0FlagBufQueueType& queue) {
  return queue.producer == queue.consumer ? nullptr : &queue.slots[queue.producer];
}

uint32_t GetEmptyCbp0FlagBufFromQueueDone(_CavlcCbp0FlagBufQueueType& queue) {
  if (queue.producer == queue.consumer) return 0xFFFF'FFFF;
  std::atomic_thread_fence(std::memory_order_release);
  queue.producer = Next(queue.producer);
  return 0;
}

// Leaves the consumer index alone, so the producer cannot refill the slot while it is being read.
Cbp0FlagBuffer* NextFilledCbp0FlagBuf(_CavlcCbp0FlagBufQueueType& queue) {
  const uint32_t next = Next(queue.consumer);
  if (next == queue.producer) return nullptr;
  std::atomic_thread_fence(std::memory_order_acquire);
  return &queue.slots[next];
}

// Call only after NextFilledCbp0FlagBuf gave a buffer: on an empty ring this step would make the
// indices equal, which reads as full.
void Cbp0FlagBufConsumed(_CavlcCbp0FlagBufQueueType& queue) {
  queue.consumer = Next(queue.consumer);
}

// Mode 0 overwrites, so a new window needs no clearing pass. Three frames bring a counter to at
// most 3, the limit of two bits; a fourth would carry into the next block's counter.
void AccumulateCbp0Cnts(StaticAreaGrid& state, std::span<const uint32_t> flags, uint32_t mode) {
  const size_t words = std::min(
      {size_t{state.words_per_row()} * RowsToCount(state), flags.size(), state.counts.size()});
  for (size_t i = 0; i < words; ++i) {
    const uint64_t spread = Spread(flags[i]);
    state.counts[i] = mode == 0 ? spread : state.counts[i] + spread;
  }
}

bool CalculateLowerMbQpFlag(StaticAreaGrid& state) {
  uint32_t width = state.width, height = state.height;
  if (state.half_resolution) {
    width = state.codec == Codec::kHevc ? width / 2 : (width + 1) / 2;
    height = state.codec == Codec::kHevc ? height / 2 : (height + 1) / 2;
  }
  const uint32_t threshold =
      state.eStaticAreasLowQpSel == kSelectionOfTask ? kTaskThreshold : state.state_word;
  // A two-bit counter cannot reach more than 3, and 0 would count every block as static. The
  // previous map and its flagged count stay as they were.
  if (threshold < 1 || threshold > 3) return false;
  // The row stride comes from the full width even at half resolution, matching how the counts were
  // laid out.
  const uint32_t words = state.words_per_row();
  const auto counter = [&](uint32_t x, uint32_t y) {
    const size_t at = size_t{y} * words + x / 32;
    return at < state.counts.size() ? static_cast<uint32_t>(state.counts[at] >> (2 * (x % 32)) & 3)
                                    : 0u;
  };
  state.flagged = 0;
  std::fill(state.lower_qp.begin(), state.lower_qp.end(), 0u);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t neighbours = 0, static_ones = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          // Signed 64-bit, so that column 0 minus 1 is -1 and fails the bounds test instead of
          // wrapping.
          const int64_t nx = int64_t{x} + dx, ny = int64_t{y} + dy;
          if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          ++neighbours;
          static_ones += counter(static_cast<uint32_t>(nx), static_cast<uint32_t>(ny)) >= threshold;
        }
      }
      // The block's own counter plays no part. An inner block needs 4 of its 8 neighbours static,
      // an edge block 2 of 5, a corner block 1 of 3.
      if (static_ones < neighbours / 2) continue;
      const size_t at = size_t{y} * words + x / 32;
      if (at < state.lower_qp.size()) state.lower_qp[at] |= 1u << (x % 32);
    }
  }
  for (const uint32_t word : state.lower_qp) state.flagged += std::popcount(word);
  return true;
}

// The counter is the window's state: 0 to 2 while filling, kFull only until the recursive call at
// the end computes the map, then kComputed until a start bit arrives. A start bit in mid-window
// drops what was gathered and begins again.
WindowStep StaticAreaWindowStep(StaticAreaWindow& window) {
  constexpr size_t kWords = _CavlcCbp0FlagBufQueueType::kBufferBytes / sizeof(uint32_t);
  if (window.counter == StaticAreaWindow::kFull) {
    window.counter = StaticAreaWindow::kComputed;
    (void)CalculateLowerMbQpFlag(window.state);
    // The frame id goes in before the ready flag, because TakeMap reads them in the opposite
    // order. Both are set even when no threshold applied, so a waiting controller is still
    // released.
    window.computed_frame_id = window.window_frame_id;
    window.flags_ready.store(1);
    return WindowStep::kComputed;
  }
  const Cbp0FlagBuffer* buffer = NextFilledCbp0FlagBuf(window.queue);
  if (buffer == nullptr) return WindowStep::kEmpty;
  const bool starts = (buffer->window_start & 1) != 0;
  if (!starts && window.counter == StaticAreaWindow::kComputed) {
    // Sampled after its window was finished: it belongs to none.
    Cbp0FlagBufConsumed(window.queue);
    return WindowStep::kTaken;
  }
  if (starts) {
    window.window_frame_id = buffer->frame_id;
    window.counter = 0;
    window.flags_ready.store(0);
  }
  if (buffer->flags != nullptr)
    AccumulateCbp0Cnts(window.state, std::span(buffer->flags, kWords), window.counter);
  // Released only after the flags are added up, since the producer may then refill the slot. A
  // buffer without flags still counts towards the three.
  Cbp0FlagBufConsumed(window.queue);
  ++window.counter;
  return window.counter == StaticAreaWindow::kFull ? StaticAreaWindowStep(window)
                                                   : WindowStep::kTaken;
}

StaticAreaSchedule StaticAreaSampling(bool hierarchical, uint32_t gopM,
                                      uint32_t eStaticAreasLowQpSel, uint32_t frame_rate) {
  const bool task = eStaticAreasLowQpSel == kSelectionOfTask;
  const bool high_rate = frame_rate > kHighFrameRate;
  StaticAreaSchedule schedule{};
  if (hierarchical) {
    schedule = {.period = high_rate ? 8u : 4u, .start = 1};
  } else if (gopM == 3) {
    schedule = {.period = 3, .start = 0};
  } else if (gopM == 2) {
    schedule = {.period = 4, .start = 1};
  } else if (gopM == 1) {
    schedule = {.period = task ? 4u : 3u, .start = 0};
  } else {
    schedule = {.period = gopM, .start = 1};
  }
  const uint32_t early = (hierarchical || task) && high_rate ? 1 : 0;
  // A period of 0 or 1 samples nothing later than its first frame.
  const uint32_t span = schedule.period > early ? schedule.period - early : 0;
  schedule.second = span / 2;
  schedule.third = span > 0 ? span - 1 : 0;
  if (!hierarchical) {
    // With the task, M = 1 and 60 frames a second, the period is 4, second 2 and third 3; third
    // ends the period, so second is sampled twice instead. At 144 the span shrinks to 3, giving 1
    // and 2 with no repeat.
    schedule.repeat = task && schedule.third + 1 == schedule.period;
    if (schedule.repeat) schedule.third = schedule.second;
  } else if (task && !high_rate && gopM == 1) {
    schedule.start = 0;
    schedule.second = 1;
    schedule.third = 2;
  }
  return schedule;
}

void WriteLowerQpMap(const StaticAreaGrid& state, hal::Window map) {
  // Covers the full height even at half resolution; rows that the computation left out go out as
  // zeros.
  const size_t words =
      std::min(size_t{state.words_per_row()} * state.height, state.lower_qp.size());
  for (size_t i = 0; i < words; ++i) map.write32(static_cast<uint32_t>(4 * i), state.lower_qp[i]);
}

bool CalculateLowerMbQpFlag(StaticAreaGrid& state, hal::Window registers) {
  if (!CalculateLowerMbQpFlag(state)) return false;
  // On the task's path the map stays in memory, for TakeMap to copy.
  if (state.eStaticAreasLowQpSel != kSelectionOfTask)
    WriteLowerQpMap(state,
                    registers.at(state.codec == Codec::kHevc ? kLowerQpMapHevc : kLowerQpMapAvc));
  return true;
}

}  // namespace cendro
