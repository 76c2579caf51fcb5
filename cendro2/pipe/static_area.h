// Static areas: the pipe reports one CBP0 flag a block (coded without residual) on three sampled
// frames of each period; the counts over such a window mark blocks whose neighbours stayed static,
// and those blocks get a lower QP in the next pictures.
//
// The queue between the codec controller's data collection and the task is a single-producer,
// single-consumer ring of five buffers that needs no lock.
#pragma once

#include <array>
#include <cstdint>
#include <span>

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
struct StaticAreaState {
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

/// Adds (mode not 0) or assigns (mode 0) one frame's flags into the counts.
void AccumulateCbp0Cnts(StaticAreaState& state, std::span<const uint32_t> flags, uint32_t mode);
/// Computes the lower-QP map from the counts and answers whether a threshold applied.
bool CalculateLowerMbQpFlag(StaticAreaState& state);

}  // namespace cendro
