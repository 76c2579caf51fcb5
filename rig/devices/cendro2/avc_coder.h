// The smallest H.264 coder that a decoder can hold the firmware to: it works only from what the
// firmware programmed into the encoder block. When the pipe ends, each macroblock is skipped if
// the source equals its prediction from the programmed references (mv 0; the average of both
// lists in a B slice, or with explicit weights the weighted prediction of a decoder, with the
// weights that the pipe units were given), else coded as I_PCM; the reconstruction goes where it
// was programmed to.
// Static areas: ReconChroma flags each skipped MB (no coefficients), and MotionEst counts the MBs
// of the programmed lower-QP map and how many of them were coded. Adaptive QP: MbInput reports the
// luma variance of the MBs it read, and gives each MB a QP by MbInput's tables (one step down for
// each of table A's thresholds above the MB's variance); an MB below all of them is flat and is
// lowered by the flat areas' delta too, never below their floor. CAVLC reports the sum of the
// MBs' QPs and, of the flat MBs, their count, their bits and their largest luma distortion (0,
// lossless). The QPs reach no bit of the stream, since I_PCM and skipped MBs carry none. Slices are
// CAVLC: start code, the NAL header byte and first_mb_in_slice of the hardware, then the firmware's
// slice header from the CAVLC unit's block, then the slice data, escaped.
//
// The transcoder then copies the context's slices to the programmed output buffer, never past
// its programmed size, and reports bytes, rows and slice positions as the entropy coder does.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/storage.h"

namespace rig {

class AvcCoder {
 public:
  struct Output {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> slice_positions;
    uint32_t rows = 0;
  };

  struct Counts {
    uint32_t frames = 0;
    uint32_t pcm_mbs = 0;
    uint32_t skipped_mbs = 0;
  };

  AvcCoder(Bus& bus, Storage& registers) : bus_(bus), registers_(registers) {}

  /// The pipe ended: codes the context's rows from the blocks that the units were given. Answers
  /// the last row done.
  /// The pipe latches where its context starts and how many rows it codes.
  void PipeStarted();
  uint32_t PipeEnded();
  /// Writes the slices of the transcoder's context to the output buffer and reports them.
  void Transcode();

  const Counts& counts() const { return counts_; }

 private:
  struct Picture {
    uint32_t luma;
    uint32_t chroma;
  };

  /// The frame's adaptive-QP figures, summed over its contexts.
  struct QpFigures {
    uint32_t qp_sum = 0;
    uint32_t flat_count = 0;
    uint32_t flat_bits = 0;
  };
  /// The context's luma variance, per MB in samples' squared units.
  struct Variance {
    uint64_t sum = 0;
    uint32_t maximum = 0;
    uint32_t minimum = UINT32_MAX;
  };

  void TakeBlocks();
  /// Counts one MB of `bits` bits into the variance and the QP figures.
  void MeasureMb(const std::array<uint8_t, 384>& source, uint32_t bits);
  void ReportAdaptiveQp();
  /// The CBP0 flags of the rows coded, and what the lower-QP map lowered.
  void ReportStaticAreas(uint32_t first_row, uint32_t end_row);
  void CodeSlice(uint32_t first_mb, uint32_t end_mb, uint32_t slice_type, Output& output);
  /// The weights of one reference for luma, Cb and Cr.
  struct Weights {
    std::array<int32_t, 3> weight, offset;
    std::array<uint32_t, 3> log2_denominator;
  };
  bool Predict(uint32_t mb, uint32_t slice_type, std::array<uint8_t, 384>& prediction) const;
  Weights WeightsOf(uint32_t entry) const;
  static void Weigh(std::array<uint8_t, 384>& samples, const Weights& weights);
  static void WeighBoth(std::array<uint8_t, 384>& samples, const std::array<uint8_t, 384>& other,
                        const Weights& w0, const Weights& w1);
  void ReadSource(uint32_t mb, std::array<uint8_t, 384>& samples) const;
  void ReadTiled(const Picture& picture, uint32_t mb, std::array<uint8_t, 384>& samples) const;
  void WriteRecon(uint32_t mb, const std::array<uint8_t, 384>& samples);
  /// The picture of the first entry that selects reference 0 of `list`, and that entry.
  bool ReferenceOf(unsigned list, Picture& picture, uint32_t& entry) const;
  uint8_t* At(uint64_t address, uint64_t length) const;
  uint32_t Register(uint32_t offset) const { return registers_.Peek32(offset); }

  Bus& bus_;
  Storage& registers_;
  /// The CAVLC unit's block and the MbInput unit's slice map, as the pipe took them.
  std::array<uint8_t, 1264> cavlc_{};
  std::array<uint8_t, 256> slice_map_{};
  /// MbInput's QP, feature bits and QP-modulation data, as the pipe took them.
  uint32_t mb_qp_ = 0, mb_features_ = 0;
  std::array<uint8_t, 144> modulation_{};
  QpFigures figures_;
  Variance variance_;
  uint32_t context_ = 0;
  std::array<Output, 2> outputs_{};
  Counts counts_;
  uint32_t width_ = 0;  ///< In macroblocks.
  uint32_t first_row_ = 0, context_rows_ = 0;
  /// Of the context's slices: the bits ahead of their slice data.
  uint32_t header_bits_ = 0;
  /// Whether each MB of the picture was skipped when it was last coded.
  std::vector<bool> skipped_;
};

}  // namespace rig
