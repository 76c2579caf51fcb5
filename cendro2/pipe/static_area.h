// Static areas: the pipe reports one CBP0 flag a block (coded without residual) on three sampled
// frames of each period; the counts over such a window mark blocks whose neighbours stayed static,
// and those blocks get a lower QP in the next pictures.
//
// The queue between the codec controller's data collection and the task is a single-producer,
// single-consumer ring of five buffers that needs no lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "hal/registers.h"

namespace cendro {

/// One buffer of CBP0 flags, 32 blocks a word.
struct Cbp0FlagBuffer {
  uint8_t window_start;  ///< Bit 0: this frame starts a window.
  uint32_t frame_id;
  uint32_t* flags;
};

struct _CavlcCbp0FlagBufQueueType {
  static constexpr uint32_t kSlots = 5;
  static constexpr uint32_t kBufferBytes = 0x1100;

  uint32_t producer;
  uint32_t consumer;
  std::array<Cbp0FlagBuffer, kSlots> slots;
};

/// Producer at 0, consumer at 4: empty, with room for four. `storage` holds kSlots buffers.
void InitCbp0FlagBufQueue(_CavlcCbp0FlagBufQueueType& queue, std::span<uint32_t> storage);
/// The next buffer to fill, or null when the ring is full.
Cbp0FlagBuffer* TryGetEmptyCbp0FlagBufFromQueue(_CavlcCbp0FlagBufQueueType& queue);
/// Commits the buffer taken; all ones when the ring was full.
uint32_t GetEmptyCbp0FlagBufFromQueueDone(_CavlcCbp0FlagBufQueueType& queue);
/// The next filled buffer for the consumer, or null; Consumed() then moves past it.
Cbp0FlagBuffer* NextFilledCbp0FlagBuf(_CavlcCbp0FlagBufQueueType& queue);
void Cbp0FlagBufConsumed(_CavlcCbp0FlagBufQueueType& queue);

enum class Codec : uint8_t { kH264, kHevc };

/// The grid of blocks and the maps over it.
struct StaticAreaGrid {
  uint32_t width;           ///< In blocks.
  uint32_t height;          ///< In blocks.
  uint32_t picture_width;   ///< In pixels, for HEVC's halving rule.
  uint32_t picture_height;  ///< In pixels.
  bool half_resolution;
  Codec codec;
  /// 0 off; 2 runs the task, whose threshold is 2. Otherwise the state word is the threshold.
  uint32_t eStaticAreasLowQpSel;
  uint32_t state_word;
  /// Two-bit counters, 32 blocks a u64, rows of whole words.
  std::span<uint64_t> counts;
  /// One bit a block, 32 blocks a u32, rows of whole words.
  std::span<uint32_t> lower_qp;
  uint32_t flagged;

  uint32_t words_per_row() const { return (width + 31) / 32; }
};

/// Where the MotionEst microcode reads the lower-QP map, when the task does not run.
inline constexpr uint32_t kLowerQpMapHevc = 0x1184450, kLowerQpMapAvc = 0x1184930;

/// The static-area task's state: its queue, the window being filled and the map that it gives.
/// A window begins with a buffer that has its window-start bit and ends after three buffers.
struct StaticAreaWindow {
  static constexpr uint32_t kFull = 3;
  static constexpr uint32_t kComputed = 4;

  _CavlcCbp0FlagBufQueueType queue{};
  /// Of the buffer that began the window being filled.
  uint32_t window_frame_id = 0;
  /// Of the window whose map was computed last.
  uint32_t computed_frame_id = 0;
  /// Buffers taken into the window: 0 to 3, then kComputed. No window before the first start.
  uint32_t counter = kComputed;
  std::atomic<uint8_t> flags_ready{0};
  StaticAreaGrid state{};
};

enum class WindowStep : uint8_t {
  kEmpty,     ///< Nothing queued.
  kTaken,     ///< A buffer went into the window, or was dropped for lack of one.
  kComputed,  ///< The window was full and its map is computed.
};

/// One step of the static-area task over its queue.
WindowStep StaticAreaWindowStep(StaticAreaWindow& window);

/// Which frames of each period the pipe samples for the static-area task.
struct StaticAreaSchedule {
  uint32_t period;
  uint32_t start;
  uint32_t second;
  uint32_t third;
  /// The second sample is taken twice.
  bool repeat;
};

/// The schedule for a GOP of M (`gopM`), recomputed every picture.
StaticAreaSchedule StaticAreaSampling(bool hierarchical, uint32_t gopM,
                                      uint32_t eStaticAreasLowQpSel, uint32_t frame_rate);

/// Adds (mode not 0) or assigns (mode 0) one frame's flags into the counts.
void AccumulateCbp0Cnts(StaticAreaGrid& state, std::span<const uint32_t> flags, uint32_t mode);
/// Computes the lower-QP map from the counts and answers whether a threshold applied.
bool CalculateLowerMbQpFlag(StaticAreaGrid& state);
/// The same, and outside the task's path the map also goes to where the MotionEst microcode
/// reads it, in the encoder's register window.
bool CalculateLowerMbQpFlag(StaticAreaGrid& state, hal::Window registers);
/// Writes the map's words, row by row, from the start of `map`.
void WriteLowerQpMap(const StaticAreaGrid& state, hal::Window map);

}  // namespace cendro
