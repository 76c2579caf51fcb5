/*
 * Models an H.264 encoder that loses nothing: a macroblock is either skipped, when its prediction
 * equals the source exactly, or written raw as I_PCM. PipeStarted latches the row range; PipeEnded
 * then snapshots the parameter blocks, cuts the rows into slices, codes them and posts the
 * statistics. The bytes wait in the output of their context until Transcode copies them to memory,
 * so Transcode has to follow that context's PipeEnded. Reconstructions are written in the same
 * tiled layout that prediction reads references in.
 */
#include "rig/devices/cendro2/avc_coder.h"

#include <algorithm>
#include <cstring>

#include "cendro2/wire/avc_registers.h"
#include "cendro2/wire/encoder_registers.h"
#include "rig/board/failure.h"
#include "rig/devices/cendro2/coder_steps.h"

namespace rig {
namespace {

namespace avc = cendro::wire::avc;
namespace ch = cendro::wire::dma_channel;
namespace geometry = cendro::wire::pipe_geometry;
namespace pictures = cendro::wire::picture_channels;
namespace recon = cendro::wire::recon_channels;

// These values index kPcmType, where 0 stands for P. I_PCM is type 25 among the intra types, which
// are numbered after 5 inter types in P slices and after 23 in B slices.
constexpr uint32_t kSliceB = 1, kSliceI = 2;
/// I_PCM in each slice type's mb_type numbering.
constexpr uint32_t kPcmType[3] = {30, 48, 25};
constexpr uint32_t kNv12 = 20;
constexpr uint32_t kLumaBytes = 256, kChromaBytes = 64, kMbBytes = 384;
namespace slices = avc::slice_words;
/// The PPS word's weighted_pred_flag and the low bit of weighted_bipred_idc (explicit weights).
constexpr uint32_t kWeightedPred = 1u << 18, kExplicitBipred = 1u << 20;

/// Luma, Cb or Cr, for a sample of an MB: 256 luma, then 64 Cb and 64 Cr.
unsigned ComponentOf(uint32_t i) {
  return i < kLumaBytes ? 0 : i < kLumaBytes + kChromaBytes ? 1 : 2;
}

// Mirrors the bits, 0x01 becoming 0x80, for header bytes that the registers hold lowest bit first.
uint8_t Reverse(uint8_t byte) {
  uint8_t out = 0;
  for (int i = 0; i < 8; ++i) out |= ((byte >> i) & 1) << (7 - i);
  return out;
}

/// Most significant bit first.
class Bits {
 public:
  // Takes the low `count` bits of the value, so Put(5, 3) appends 1, 0, 1 and a count of 0 appends
  // nothing.
  void Put(uint32_t value, unsigned count) {
    for (unsigned i = count; i-- > 0;) Bit((value >> i) & 1);
  }
  // Exp-Golomb code: value + 1 in binary, preceded by one zero fewer than it has digits. 3 gives
  // 100 with two zeros before it, 00100. The value must be below 2^32 - 1, as __builtin_clz has no
  // result for 0.
  void Ue(uint32_t value) {
    const uint32_t code = value + 1;
    const unsigned length = 32 - static_cast<unsigned>(__builtin_clz(code));
    Put(0, length - 1);
    Put(code, length);
  }
  void Align() {
    while (count_ != 0) Bit(0);
  }
  bool aligned() const { return count_ == 0; }
  unsigned pending() const { return count_; }
  // On a byte boundary this still adds a whole byte, 0x80, since the stop bit is unconditional.
  void TrailingBits() {
    Bit(1);
    Align();
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void Bit(uint32_t bit) {
    current_ = static_cast<uint8_t>(current_ << 1 | bit);
    if (++count_ == 8) {
      bytes_.push_back(current_);
      current_ = 0;
      count_ = 0;
    }
  }

  std::vector<uint8_t> bytes_;
  uint8_t current_ = 0;
  unsigned count_ = 0;
};

}  // namespace

uint8_t* AvcCoder::At(uint64_t address, uint64_t length) const {
  return PipeMemory(bus_, "H.264", address, length);
}

// Copies the register blocks into byte arrays that can be laid over the wire structures, so that
// the slices are coded from one snapshot. A step copies a full word, so the arrays' sizes must be
// multiples of four.
void AvcCoder::TakeBlocks() {
  for (uint32_t i = 0; i < cavlc_.size(); i += 4) {
    const uint32_t word = Register(avc::kCavlcBlock + i);
    std::memcpy(cavlc_.data() + i, &word, sizeof word);
  }
  for (uint32_t i = 0; i < slice_map_.size(); i += 4) {
    const uint32_t word = Register(avc::kMbInputBlock + offsetof(avc::MbInputBlock, slice_map) + i);
    std::memcpy(slice_map_.data() + i, &word, sizeof word);
  }
  // Bit 2 of the control word selects which of the two outputs this run fills; Transcode takes its
  // own selection from bit 1 of its start word.
  context_ = (Register(cendro::wire::pipe_control::kControl) >> 2) & 1;
  mb_features_ = Register(avc::kMbInputBlock + offsetof(avc::MbInputBlock, second_features));
  mb_qp_ = Register(avc::kMbInputBlock + offsetof(avc::MbInputBlock, qp));
  for (uint32_t i = 0; i < modulation_.size(); i += 4) {
    const uint32_t word =
        Register(avc::kMbInputBlock + offsetof(avc::MbInputBlock, qp_modulation) + i);
    std::memcpy(modulation_.data() + i, &word, sizeof word);
  }
}

// The row range is fixed here, so rewriting these two registers while the pipe runs does not move
// it. The other parameters are read in PipeEnded.
void AvcCoder::PipeStarted() {
  first_row_ = Register(geometry::kRestartRow);
  context_rows_ = Register(geometry::kContextHeight);
}

uint32_t AvcCoder::PipeEnded() {
  TakeBlocks();
  const uint32_t size = Register(geometry::kMbSize);
  width_ = static_cast<uint32_t>(geometry::kWidth.in(size));
  const auto height = static_cast<uint32_t>(geometry::kHeight.in(size));
  const auto slice_type =
      static_cast<uint32_t>(avc::pipe::kSliceType.in(Register(avc::pipe::kMode)));
  // A context codes the rows from its start row on, at most its height of them.
  const uint32_t first_row = first_row_, context_rows = context_rows_;
  if (width_ == 0 || height == 0 || slice_type > kSliceI) Fail("the H.264 pipe has no picture");
  if (first_row >= height || context_rows == 0)
    Fail("the H.264 pipe starts at row %u of %u with %u rows", first_row, height, context_rows);
  // The last context may ask for more rows than remain: from row 40 of 68 with 40 rows, the end is
  // 68.
  const uint32_t end_row = std::min(height, first_row + context_rows);
  const uint32_t format =
      static_cast<uint32_t>(pictures::kPixelFormat.in(Register(pictures::kSourceFormat)));
  if (format != kNv12) Fail("the H.264 model reads pixel format 20 only, not %u", format);
  if (avc::pipe::kChroma.in(Register(avc::pipe::kMode)) != 1)
    Fail("the H.264 model codes 4:2:0 only");

  avc::CavlcBlock block;
  std::memcpy(&block, cavlc_.data(), sizeof block);
  Output& output = outputs_[context_];
  // Just this context's output is replaced; the other one may still be waiting for its Transcode.
  output = {};
  header_bits_ = 0;
  skipped_.resize(width_ * height);
  variance_ = {};
  // These figures add up over the contexts of a frame and restart with its first row, whereas the
  // variances above restart with each context.
  if (first_row == 0) figures_ = {};
  const uint32_t mbs = width_ * end_row;
  uint32_t start = width_ * first_row;
  while (start < mbs) {
    uint32_t end;
    // A fixed slice length cuts 250 MBs at 100 a slice into 100, 100 and 50. Without one, a slice
    // covers the run of neighbouring rows with the same map entry: entries 0, 0, 1 at a width of
    // 10 end slices at MB 20 and MB 30. Neither kind crosses the context's last row.
    if (block.mbs_per_slice != 0) {
      end = std::min(mbs, start + block.mbs_per_slice);
    } else {
      uint32_t row = start / width_ + 1;
      while (row < end_row && slice_map_[row] == slice_map_[start / width_]) ++row;
      end = row * width_;
    }
    // Taken before the slice is coded, so the position is the byte offset of its start code.
    output.slice_positions.push_back(static_cast<uint32_t>(output.bytes.size()));
    CodeSlice(start, end, slice_type, output);
    start = end;
  }
  // Counted from the top of the picture, not from this context's first row.
  output.rows = end_row;
  if (end_row == height) ++counts_.frames;
  ReportStaticAreas(first_row, end_row);
  ReportAdaptiveQp();

  // The CAVLC unit's results over the start of its block.
  avc::CavlcResults results{};
  results.intra_mbs = slice_type == kSliceI ? mbs - width_ * first_row : 0;
  for (uint32_t i = 0; i < sizeof results; i += 4) {
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const uint8_t*>(&results) + i, sizeof word);
    registers_.Poke32(avc::kCavlcBlock + i, word);
  }
  // The total is taken from the finished bytes while header_bits_ is counted before escaping, so
  // whatever Escaped adds is reported as residual.
  const auto bits = static_cast<uint32_t>(output.bytes.size() * 8);
  registers_.Poke32(avc::kCavlcBlock + offsetof(avc::CavlcBlock, residual_bits),
                    bits - header_bits_);
  registers_.Poke32(avc::kCavlcBlock + offsetof(avc::CavlcBlock, slice_header_bits), header_bits_);
  // The result is the index of the last coded row, not a number of rows.
  return end_row - 1;
}

void AvcCoder::ReportStaticAreas(uint32_t first_row, uint32_t end_row) {
  const uint32_t words =
      Register(avc::kReconChromaFeatures + 4 + offsetof(avc::ReconChromaBlock, map));
  const uint32_t half =
      Register(avc::kReconChromaFeatures + 4 + offsetof(avc::ReconChromaBlock, map) + 4);
  if (words == 0) return;
  if (half != 0) Fail("the H.264 model flags static areas MB by MB only");
  // A flag word covers 32 MBs, so a row of 120 needs at least 4 words.
  if (words * 32 < width_) Fail("%u flag words a row hold no row of %u MBs", words, width_);
  // ReconChroma: a CBP0 flag for each MB without coefficients, that is each skipped one.
  for (uint32_t row = first_row; row < end_row; ++row) {
    for (uint32_t w = 0; w < words; ++w) {
      uint32_t flags = 0;
      // MB 37 of a row is bit 5 of word 1. Bits past the picture's width stay 0, and words wholly
      // past it are written as 0.
      for (uint32_t bit = 0; bit < 32 && w * 32 + bit < width_; ++bit)
        flags |= (skipped_[row * width_ + w * 32 + bit] ? 1u : 0u) << bit;
      // The index uses the absolute row, so a later context fills its own rows and leaves those of
      // an earlier one alone.
      registers_.Poke32(avc::kCbp0Flags + 4 * (row * words + w), flags);
    }
  }
  // MotionEst: the MBs that the lower-QP map lowered, and those of them with coefficients.
  const uint32_t me = avc::kMotionEstFeatures + 4;
  const uint32_t mode = Register(me + offsetof(avc::MotionEstBlock, map_mode));
  uint32_t lowered = 0, coded = 0;
  // With the map mode 0 the map is not read and both counts are reported as 0.
  if (mode != 0) {
    for (uint32_t row = first_row; row < end_row; ++row) {
      for (uint32_t x = 0; x < width_; ++x) {
        const uint32_t word = Register(avc::kLowerQpMap + 4 * (row * words + x / 32));
        if ((word >> (x % 32) & 1) == 0) continue;
        ++lowered;
        coded += skipped_[row * width_ + x] ? 0 : 1;
      }
    }
  }
  registers_.Poke32(me + offsetof(avc::MotionEstBlock, static_mb_count), lowered);
  registers_.Poke32(me + offsetof(avc::MotionEstBlock, low_qp_mb_count), coded);
}

// Adds one MB to the statistics; `bits` is its coded size, 0 for a skipped one. The QP worked out
// here feeds the reported sum and does not alter the coded samples.
void AvcCoder::MeasureMb(const std::array<uint8_t, kMbBytes>& source, uint32_t bits) {
  uint64_t sum = 0, squares = 0;
  for (uint32_t i = 0; i < kLumaBytes; ++i) {
    sum += source[i];
    squares += uint64_t{source[i]} * source[i];
  }
  // The mean of the squares less the square of the mean, in integers. With 128 samples of 10 and
  // 128 of 20, the sum is 3,840 and the squares add up to 64,000: (64,000 - 57,600) / 256 = 25.
  const auto variance = static_cast<uint32_t>((squares - sum * sum / kLumaBytes) / kLumaBytes);
  variance_.sum += variance;
  variance_.maximum = std::max(variance_.maximum, variance);
  variance_.minimum = std::min(variance_.minimum, variance);

  avc::QpModulationData data;
  std::memcpy(&data, modulation_.data(), sizeof data);
  auto qp = static_cast<int32_t>(mb_qp_);
  if (avc::second_feature::kQpModulation.in(mb_features_)) {
    // Table A holds falling variance thresholds up to its first negative entry.
    int32_t steps = 0, thresholds = 0;
    // Each threshold above the variance lowers the QP by one. With 400, 100, 25, -1 and a variance
    // of 30, two of three thresholds are above it, so a QP of 26 becomes 24.
    while (thresholds < 16 && data.table_a[thresholds] >= 0) {
      if (variance < static_cast<uint32_t>(data.table_a[thresholds])) ++steps;
      ++thresholds;
    }
    // An MB is flat when its variance is below every threshold in use. An empty table would
    // satisfy steps == thresholds with 0 == 0, hence the check for at least one.
    const bool flat =
        avc::second_feature::kFlatAreas.in(mb_features_) && thresholds > 0 && steps == thresholds;
    qp = std::max(qp - steps, 0);
    if (flat) {
      // The flat reduction comes on top of the steps and stops at its own floor: 23 less 4 with a
      // floor of 20 gives 20.
      qp = std::max(qp - data.FlatAreasDeltaQP, static_cast<int32_t>(data.flat_qp_floor));
      ++figures_.flat_count;
      figures_.flat_bits += bits;
    }
  }
  figures_.qp_sum += static_cast<uint32_t>(qp);
}

// The variance registers describe the context just coded; the flat and QP figures run on from the
// frame's first row.
void AvcCoder::ReportAdaptiveQp() {
  registers_.Poke32(avc::kMbInputVarianceSum, static_cast<uint32_t>(variance_.sum));
  registers_.Poke32(avc::kMbInputVarianceMax, variance_.maximum);
  registers_.Poke32(avc::kMbInputVarianceMin, variance_.minimum);
  const auto field = [this](size_t offset, uint32_t value) {
    registers_.Poke32(avc::kCavlcBlock + static_cast<uint32_t>(offset), value);
  };
  // The coder is lossless: no flat MB has any luma distortion.
  field(offsetof(avc::CavlcBlock, flat_max_ssd), 0);
  field(offsetof(avc::CavlcBlock, flat_mb_bits), figures_.flat_bits);
  field(offsetof(avc::CavlcBlock, flat_mb_count), figures_.flat_count);
  field(offsetof(avc::CavlcBlock, sum_mb_qps), figures_.qp_sum);
}

void AvcCoder::CodeSlice(uint32_t first_mb, uint32_t end_mb, uint32_t slice_type, Output& output) {
  avc::CavlcBlock block;
  std::memcpy(&block, cavlc_.data(), sizeof block);
  if (block.header_bits > 8 * sizeof block.header)
    Fail("a slice header of %u bits", block.header_bits);
  Bits bits;
  // The slice's first MB is coded here, as it differs from slice to slice, and the header bits
  // from the block follow it unchanged. They must therefore begin after that field.
  bits.Ue(first_mb);
  for (uint32_t i = 0; i < block.header_bits; ++i) {
    // Header bits go out from the lowest of each byte up: a 10-bit header is bits 0 to 7 of byte
    // 0, then bits 0 and 1 of byte 1.
    const uint8_t byte = Reverse(block.header[i / 8]);
    bits.Put((byte >> (7 - i % 8)) & 1, 1);
  }
  // The start code, the NAL byte and the header so far.
  header_bits_ += 40 + static_cast<uint32_t>(bits.bytes().size() * 8) + bits.pending();
  uint32_t skipped = 0;
  std::array<uint8_t, kMbBytes> source, prediction;
  // Counts the unfinished byte too: 5 whole bytes and 3 pending bits are 43.
  const auto position = [&bits] {
    return static_cast<uint32_t>(bits.bytes().size() * 8) + bits.pending();
  };
  for (uint32_t mb = first_mb; mb < end_mb; ++mb) {
    ReadSource(mb, source);
    // The source can serve as the reconstruction in both cases below, because a skipped MB's
    // prediction equals it and a PCM MB carries its samples unchanged.
    WriteRecon(mb, source);
    // Resizing keeps old flags, so a flag from an earlier picture has to be cleared here.
    skipped_[mb] = false;
    // One differing sample among the 384 is enough to code the MB, since a skipped one carries no
    // correction.
    if (slice_type != kSliceI && Predict(mb, slice_type, prediction) && prediction == source) {
      skipped_[mb] = true;
      ++skipped;
      ++counts_.skipped_mbs;
      MeasureMb(source, 0);
      continue;
    }
    // A coded MB's bits are its skip run, its type, the alignment and its samples.
    const uint32_t start = position();
    if (slice_type != kSliceI) bits.Ue(skipped);
    skipped = 0;
    bits.Ue(kPcmType[slice_type]);
    // PCM samples start on a byte boundary, with zero bits filling the gap after the type.
    bits.Align();
    for (const uint8_t sample : source) bits.Put(sample, 8);
    ++counts_.pcm_mbs;
    MeasureMb(source, position() - start);
  }
  // MBs skipped at the end of the slice have no coded MB after them to carry their run, so it is
  // written here. A slice skipped throughout has this run as its only MB data.
  if (skipped != 0) bits.Ue(skipped);
  bits.TrailingBits();
  const uint8_t nal = Reverse(static_cast<uint8_t>(block.nal_header));
  std::vector<uint8_t> rbsp = {nal};
  rbsp.insert(rbsp.end(), bits.bytes().begin(), bits.bytes().end());
  // The start code is added after escaping, as its zeros must reach the stream as they are.
  const std::vector<uint8_t> escaped = Escaped(rbsp);
  for (const uint8_t byte : {0, 0, 0, 1}) output.bytes.push_back(byte);
  output.bytes.insert(output.bytes.end(), escaped.begin(), escaped.end());
}

void AvcCoder::ReadSource(uint32_t mb, std::array<uint8_t, kMbBytes>& samples) const {
  const uint32_t x = mb % width_ * 16, y = mb / width_ * 16;
  const uint32_t luma = Register(pictures::kSourceLumaAddress),
                 luma_stride = Register(pictures::kSourceLumaStride);
  const uint32_t chroma = Register(pictures::kSourceChromaAddress);
  const uint32_t chroma_stride = Register(pictures::kSourceChromaStride);
  for (uint32_t row = 0; row < 16; ++row)
    std::memcpy(&samples[row * 16], At(luma + uint64_t{y + row} * luma_stride + x, 16), 16);
  for (uint32_t row = 0; row < 8; ++row) {
    const uint8_t* line = At(chroma + uint64_t{y / 2 + row} * chroma_stride + x, 16);
    for (uint32_t i = 0; i < 8; ++i) {
      // Cb and Cr alternate in the source and are separated here, giving the order that
      // ComponentOf and the PCM syntax expect.
      samples[kLumaBytes + row * 8 + i] = line[2 * i];
      samples[kLumaBytes + kChromaBytes + row * 8 + i] = line[2 * i + 1];
    }
  }
}

void AvcCoder::ReadTiled(const Picture& picture, uint32_t mb,
                         std::array<uint8_t, kMbBytes>& samples) const {
  // An MB's samples lie together, 256 bytes of luma and 128 of chroma, in the order of `samples`.
  // At a width of 120, MB 123 has its luma at 30,720 + 768 = 31,488 and its chroma at 15,360 + 384
  // = 15,744.
  const uint32_t row = mb / width_, column = mb % width_;
  std::memcpy(samples.data(),
              At(picture.luma + uint64_t{row} * (width_ << 8) + column * kLumaBytes, kLumaBytes),
              kLumaBytes);
  std::memcpy(
      samples.data() + kLumaBytes,
      At(picture.chroma + uint64_t{row} * width_ * 2 * kChromaBytes + column * 2 * kChromaBytes,
         2 * kChromaBytes),
      2 * kChromaBytes);
}

void AvcCoder::WriteRecon(uint32_t mb, const std::array<uint8_t, kMbBytes>& samples) {
  const uint32_t row = mb / width_, column = mb % width_;
  const uint32_t luma = Register(recon::kLumaAddress), luma_stride = Register(recon::kLumaStride);
  const uint32_t chroma = Register(recon::kChromaAddress),
                 chroma_stride = Register(recon::kChromaStride);
  if ((Register(recon::kLuma) & 1) == 0) Fail("the H.264 pipe writes no reconstruction");
  // ReadTiled derives its strides from the width alone, so a picture written with others could not
  // be read back as a reference.
  if (luma_stride != width_ << 8 || chroma_stride != width_ * 2 * kChromaBytes)
    Fail("the reconstruction's strides %#x, %#x are not those of macroblock rows", luma_stride,
         chroma_stride);
  std::memcpy(At(luma + uint64_t{row} * luma_stride + column * kLumaBytes, kLumaBytes),
              samples.data(), kLumaBytes);
  std::memcpy(
      At(chroma + uint64_t{row} * chroma_stride + column * 2 * kChromaBytes, 2 * kChromaBytes),
      samples.data() + kLumaBytes, 2 * kChromaBytes);
}

// Looks for index 0 of the list, the entry a skipped MB predicts from. `entry` receives the
// selector's number, which WeightsOf needs. The first match decides: if one of its addresses is 0
// the result is false, and later selectors are not tried.
bool AvcCoder::ReferenceOf(unsigned list, Picture& picture, uint32_t& entry) const {
  for (uint32_t n = 0; n < 4; ++n) {
    const uint32_t selector = Register(geometry::kSelectors + 4 * n);
    if (!geometry::kSelectorUsed.in(selector) ||
        geometry::kSelectorList.in(selector) != (list == 1) ||
        geometry::kSelectorIndex.in(selector) != 0)
      continue;
    const uint32_t luma_channel = pictures::kReferenceLuma + ch::kStride * n;
    picture.luma = Register(luma_channel + 0x08);
    picture.chroma = Register(pictures::kReferenceChroma + ch::kStride * n + ch::kAddress);
    entry = n;
    return picture.luma != 0 && picture.chroma != 0;
  }
  return false;
}

// The weight words of the pipe units, for the first two entries: weight in bits 0 to 7, offset
// in bits 16 to 23, both signed; the denominators come from the SliceHeader word. A later entry
// has the default weight.
AvcCoder::Weights AvcCoder::WeightsOf(uint32_t entry) const {
  const uint32_t header = Register(slices::Register(slices::kSliceHeader));
  const uint32_t luma_log2 = header >> 12 & 7, chroma_log2 = header >> 16 & 7;
  Weights weights{};
  for (unsigned k = 0; k < 3; ++k) {
    weights.log2_denominator[k] = k == 0 ? luma_log2 : chroma_log2;
    if (entry >= 2) {
      // Weight 2^n with offset 0 leaves a sample as it is: for n = 5, (32 * p + 16) >> 5 is p.
      weights.weight[k] = 1 << weights.log2_denominator[k];
      continue;
    }
    const uint32_t word = Register(slices::Register(slices::SelectorWeights(entry) + k));
    // The casts through int8_t extend the sign: 0xF0 is -16.
    weights.weight[k] = static_cast<int8_t>(word & 0xFF);
    weights.offset[k] = static_cast<int8_t>(word >> 16 & 0xFF);
  }
  return weights;
}

// Builds what a skipped MB would show, from the MB at the same place in each reference, without
// motion. False means that a needed reference is missing, and the caller then codes the samples.
bool AvcCoder::Predict(uint32_t mb, uint32_t slice_type,
                       std::array<uint8_t, kMbBytes>& prediction) const {
  Picture forward{}, backward{};
  uint32_t first = 0, second = 0;
  if (!ReferenceOf(0, forward, first)) return false;
  ReadTiled(forward, mb, prediction);
  const uint32_t pps = Register(slices::Register(slices::kPps));
  if (slice_type != kSliceB) {
    if ((pps & kWeightedPred) != 0) Weigh(prediction, WeightsOf(first));
    return true;
  }
  if (!ReferenceOf(1, backward, second)) return false;
  std::array<uint8_t, kMbBytes> other;
  ReadTiled(backward, mb, other);
  if ((pps & kExplicitBipred) != 0) {
    WeighBoth(prediction, other, WeightsOf(first), WeightsOf(second));
    return true;
  }
  for (uint32_t i = 0; i < kMbBytes; ++i)
    prediction[i] = static_cast<uint8_t>((prediction[i] + other[i] + 1) >> 1);
  return true;
}

// Explicit weighted sample prediction of 8-bit samples (ITU-T H.264 8.4.2.3.2), one list.
void AvcCoder::Weigh(std::array<uint8_t, kMbBytes>& samples, const Weights& w) {
  for (uint32_t i = 0; i < kMbBytes; ++i) {
    const unsigned k = ComponentOf(i);
    const int32_t log2wd = static_cast<int32_t>(w.log2_denominator[k]);
    const int32_t p = samples[i] * w.weight[k];
    // A sample of 100 with weight 40, denominator 2^5 and offset 3 gives (4,000 + 16) >> 5 = 125,
    // plus 3 is 128. A denominator of 1 takes the other branch, because the rounding term would
    // shift by -1.
    const int32_t value =
        log2wd >= 1 ? ((p + (1 << (log2wd - 1))) >> log2wd) + w.offset[k] : p + w.offset[k];
    samples[i] = static_cast<uint8_t>(std::clamp(value, 0, 255));
  }
}

// The same with both lists: the weighted sum, rounded, and the mean of the two offsets.
void AvcCoder::WeighBoth(std::array<uint8_t, kMbBytes>& samples,
                         const std::array<uint8_t, kMbBytes>& other, const Weights& w0,
                         const Weights& w1) {
  for (uint32_t i = 0; i < kMbBytes; ++i) {
    const unsigned k = ComponentOf(i);
    // One denominator serves both lists, as WeightsOf takes them from the same header word for any
    // entry.
    const int32_t log2wd = static_cast<int32_t>(w0.log2_denominator[k]);
    const int32_t sum = samples[i] * w0.weight[k] + other[i] * w1.weight[k];
    // The extra shift halves the sum of two predictions. Samples 100 and 50 with weights 32, n = 5
    // and offsets 2 and 5 give (4,800 + 32) >> 6 = 75, plus (2 + 5 + 1) >> 1 = 4, so 79.
    const int32_t value =
        ((sum + (1 << log2wd)) >> (log2wd + 1)) + ((w0.offset[k] + w1.offset[k] + 1) >> 1);
    samples[i] = static_cast<uint8_t>(std::clamp(value, 0, 255));
  }
}

// Delivers a context's finished bytes. The output is left in place, so a repeated start delivers
// the same bytes until PipeEnded codes that context again.
void AvcCoder::Transcode() {
  namespace coder = cendro::wire::avc_transcoder;
  const uint32_t context = (Register(avc::pipe::kTranscodeStart) >> 1) & 1;
  const Output& output = outputs_[context];
  const uint32_t address = Register(avc::kBitstream + ch::kAddress);
  const uint32_t capacity = Register(avc::kBitstream + ch::kSize);
  const auto length = static_cast<uint32_t>(std::min<size_t>(output.bytes.size(), capacity));
  if (length != 0) std::memcpy(At(address, length), output.bytes.data(), length);
  // The full size is reported even when the copy was cut: 5,000 bytes into a buffer of 4,096
  // copies 4,096 and reports 5,000.
  registers_.Poke32(coder::kBytes, static_cast<uint32_t>(output.bytes.size()));
  registers_.Poke32(coder::kRows, output.rows);
  // At most 16 positions are reported, and the count is capped with them, so it can be lower than
  // the number of slices coded.
  const auto count = static_cast<uint32_t>(std::min<size_t>(output.slice_positions.size(), 16));
  registers_.Poke32(coder::kSliceCount, count);
  for (uint32_t i = 0; i < count; ++i)
    registers_.Poke32(coder::kSlicePositions + 4 * i, output.slice_positions[i]);
}

}  // namespace rig
