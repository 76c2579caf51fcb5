// The configuration of the keyword detector, as the host supplies it: a header, then the blocks
// that it locates, in order, then room for the detector to work in. Every block is 4-byte aligned.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace keyword {

/// The most that the detector's buffer holds, work area included.
inline constexpr size_t kMaxBlobSize = 40'960;

struct BlobHeader {
  static constexpr std::array<char, 8> kMagic = {'C', 'B', 'L', 'O', 'B', 'v', '1', '\n'};
  static constexpr uint32_t kVersion = 2;

  struct Block {
    uint32_t offset;
    uint32_t size;
  };

  std::array<char, 8> magic = kMagic;
  uint32_t version = kVersion;
  uint32_t parameters_offset;
  uint32_t front_end_offset;
  uint32_t normalisation_offset;
  Block network;
  /// A count of models; for each, a count of states and that many ModelStates.
  Block models;
  Block work_area;
};
static_assert(sizeof(BlobHeader) == 48);

struct Parameters {
  uint32_t sample_rate;
  uint32_t keyword_model;
  /// If negative, the filler scores as the best unit of each frame.
  int32_t filler_model;
  uint32_t filler_dwell_seconds;
  /// Frames by which a detection's end is placed earlier.
  uint32_t latency;
  /// The network runs on one frame in skip + 1.
  uint32_t frame_skip;
  /// These two change no result.
  uint32_t secondary_state;
  float threshold;
  float secondary_threshold;
  float refractory_seconds;
  uint8_t normalise;
};
static_assert(offsetof(Parameters, threshold) == 28 && offsetof(Parameters, normalise) == 40);

struct FrontEndBlock {
  /// In units of 100 ns.
  float frame_shift = 100'000;
  float window_length = 250'000;
  float pre_emphasis = 0.97f;
  uint8_t zero_mean = 1;
  uint8_t hamming = 1;
  /// The features are the log mel energies, not cepstra.
  uint8_t filter_bank = 0;
  /// Filter the power spectrum, not the magnitudes.
  uint8_t power = 0;
  uint32_t channels = 26;
  /// In Hz; negative for none.
  float low_cut_off = -1;
  float high_cut_off = 7'999;
  float frequency_scale = 1;
  float least_half_width = 0;
  uint32_t cepstra = 12;
  uint32_t lifter = 22;
  /// One coefficient more; coefficient 0 goes to the end unless it is to stay first.
  uint8_t with_c0 = 1;
  uint8_t keep_c0_first = 0;
  /// Their product is added to every mel energy.
  float log_offset[2] = {0, 1};
  /// Widens the output three times, but no derivative features are computed and the output stays
  /// 0. Blobs have 0 here.
  uint8_t derivatives = 0;
  uint32_t derivative_windows[2] = {2, 2};
};
static_assert(sizeof(FrontEndBlock) == 68 && offsetof(FrontEndBlock, with_c0) == 44);

struct NormalisationBlock {
  uint32_t window_frames;
  uint32_t reserved;
  /// Below 1, the mean also leaks toward the frames that pass.
  float leak;
};

/// Followed by a name padded to 4 bytes, the LayerEntries, and the layers' data.
struct NetworkHeader {
  std::byte reserved[28];
  uint32_t inputs;
  uint32_t outputs;
  uint32_t layers;
  /// With 2 or more, this many frames make one input.
  uint32_t context_frames;
  /// How many features of each; 0 for all.
  uint32_t context_elements;
  uint32_t name_length;
};
static_assert(sizeof(NetworkHeader) == 52);

/// A float affine layer's data is its weights, one row an output, then its biases. An 8-bit one has
/// signed bytes in rows padded to 16, then 32-bit biases, and ends with a float: 255 times its
/// scale.
enum class LayerKind : uint32_t {
  kAffineSigmoid = 1,
  kAffineLogSoftmax = 2,
  /// (x + a) b, with a pair for each element.
  kShiftScale = 3,
  kAdd = 4,
  kByteAffineSigmoid = 8,
  kByteAffineLogSoftmax = 9,
  kAffine = 10,
  /// To the range from 0 to 1.
  kClip = 11,
  kByteAffine = 12,
  kSigmoid = 13,
  /// Stacks successive inputs. The data is a SpliceData.
  kSplice = 14,
  /// One small affine layer over each of several groups; the data ends with their number.
  kGroupedAffine = 17,
  /// The data is GatherRuns, ended by an empty one.
  kGather = 18,
  kMultiply = 19,
};

inline constexpr size_t kByteRowAlignment = 16;

struct LayerEntry {
  LayerKind kind;
  uint32_t outputs;
  /// From the end of the table of layers.
  uint32_t data_offset;
  uint32_t data_length;
};

struct SpliceData {
  /// The newest frames that are left out, and the frames left out between two that are taken.
  uint32_t offset;
  uint32_t stride;
};

struct GatherRun {
  uint32_t offset;
  uint32_t count;
};

struct ModelState {
  /// The network output that scores it.
  uint32_t unit;
  float expected_frames;
};

}  // namespace keyword
