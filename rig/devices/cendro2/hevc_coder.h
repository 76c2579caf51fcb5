// The smallest HEVC coder that a decoder can hold the firmware to: it works only from what the
// firmware programmed into the encoder block. When the pipe ends, each 32x32 coding-tree block is
// one coding unit: skipped (merge candidate 0, which is the zero vector of reference 0 of each
// list the slice uses) when the source equals that prediction from the programmed references,
// else PCM of 8 bits; with explicit weights the prediction is weighted as a decoder weights it; the
// reconstruction goes where it was programmed to. While the feature word (SEB5's, which every
// frame gives) asks for luma-variance statistics, MbInput reports the sum of the luma variances of
// the run's 16x16 blocks, and the statistics channel, when armed, takes each 32x32 block's
// record of its four; the channel is then spent until armed again.
//
// The transcoder then codes the context's blocks with CABAC, one substream a coding-tree row
// (wavefronts: each row starts from the contexts that the row above held after its second block),
// with the slice type, QP and cabac_init_flag of the coders' slice word. Unit 0 writes the even
// rows, unit 1 the odd rows, each escaped, into its programmed temporary buffer; each reports its
// row sizes and bytes, and the positions of the slice segments that begin in its rows.
//
// Slices and slice segments begin where SEB5's parameters say: a slice where the row map that the
// firmware gave the unit changes its number, a segment every `segment_rows` rows of the picture
// besides. A slice starts its contexts afresh and sees no block of another slice; a dependent
// segment takes them from the row above, as any row does.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"

namespace rig {

class HevcCoder {
 public:
  struct Counts {
    uint32_t frames = 0;
    uint32_t pcm_blocks = 0;
    uint32_t skipped_blocks = 0;
  };

  HevcCoder(Bus& bus, Storage& registers) : bus_(bus), registers_(registers) {}

  /// The pipe started: takes the explicit weights of its reference slots.
  void PipeStarted();
  /// The pipe ended: decides the context's blocks. Answers the last 16-pixel row done.
  uint32_t PipeEnded();
  /// Codes the transcoder context's blocks into the units' buffers and reports them.
  /// A started run has delivered nothing yet: no sizes, positions or bytes written.
  void TranscodeStarted();
  void Transcode();

  const Counts& counts() const { return counts_; }

 private:
  static constexpr uint32_t kCtb = 32;
  static constexpr uint32_t kLumaBytes = kCtb * kCtb, kChromaBytes = kCtb * kCtb / 4;
  static constexpr uint32_t kBlockBytes = kLumaBytes + 2 * kChromaBytes;
  using Block = std::array<uint8_t, kBlockBytes>;

  struct Picture {
    uint32_t luma;
    uint32_t luma_stride;
    uint32_t chroma;
    uint32_t chroma_stride;
  };
  /// What the pipe left for the transcoder of one context.
  struct Decisions {
    uint32_t width = 0, height = 0;  ///< In blocks.
    uint32_t slice_type = 2;
    /// The coding-tree rows of the last run: from the first, up to the end.
    uint32_t first_row = 0, end_row = 0;
    /// The contexts that the row above held after its second block.
    std::vector<uint8_t> wavefront;
    /// The slice of each coding-tree row, and whether a slice segment begins at the row.
    std::vector<uint8_t> slice_of_row;
    std::vector<uint8_t> segment_starts;
    std::vector<uint8_t> skipped;
    std::vector<Block> samples;
  };

  /// Takes SEB5's slice layout for the context's rows.
  void TakeSliceLayout(Decisions& decisions) const;
  void ReadSource(uint32_t x, uint32_t y, Block& block) const;
  void ReadTiled(const Picture& picture, uint32_t x, uint32_t y, Block& block) const;
  void WriteTiled(const Picture& picture, uint32_t x, uint32_t y, const Block& block) const;
  /// The weights of one reference for luma, Cb and Cr.
  struct Weights {
    std::array<int32_t, 3> weight, offset;
    std::array<uint32_t, 3> log2_denominator;
  };
  bool ReferenceOf(unsigned list, Picture& picture, unsigned& slot) const;
  Weights WeightsOf(unsigned slot) const;
  bool Predict(uint32_t x, uint32_t y, uint32_t slice_type, Block& prediction) const;
  /// MbInput's luma-variance statistics of the run, and the statistics channel's records.
  void ReportLumaVariance(const Decisions& decisions);
  std::vector<uint8_t> CodeRow(const Decisions& decisions, uint32_t row, uint32_t slice_type,
                               uint32_t qp, bool cabac_init, std::vector<uint8_t>& wavefront) const;
  uint8_t* At(uint64_t address, uint64_t length) const;
  uint32_t Register(uint32_t offset) const { return registers_.Peek32(offset); }

  Bus& bus_;
  Storage& registers_;
  std::array<Decisions, 2> contexts_{};
  /// The weighted-prediction word and each slot's luma, Cb and Cr weight words.
  uint32_t weighting_ = 0;
  std::array<std::array<uint32_t, 3>, 4> slot_weights_{};
  Counts counts_;
};

}  // namespace rig
