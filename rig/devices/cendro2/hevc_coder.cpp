/*
 * Codes HEVC pictures of 32x32 blocks, each either skipped or stored as raw PCM samples.
 * PipeStarted latches the prediction weights; PipeEnded reads the source, writes the
 * reconstruction and records samples, skip flags and slice layout in one of two contexts.
 * Transcode later takes that context and codes its rows through CodeRow and the Cabac engine,
 * sharing them out between two output units. The context is the only link between the two halves,
 * so a pipe run has to fill it first. It also lets a later run continue a picture that an earlier
 * one began.
 */
#include "rig/devices/cendro2/hevc_coder.h"

#include <algorithm>
#include <cstring>

#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/hevc_mcpu_images.h"
#include "cendro2/wire/mcpu_units.h"
#include "rig/board/failure.h"
#include "rig/devices/cendro2/coder_steps.h"

namespace rig {
namespace {

namespace wire = cendro::wire;
namespace parameters = wire::hevc_parameters;

// The remaining slice type, P, is 0 and is whatever the code handles as neither B nor I.
constexpr uint32_t kSliceB = 1, kSliceI = 2;
constexpr uint32_t kNv12 = 20;
// Registers that the firmware programs and this coder reads.
// The pipe's geometry, slot words and picture channels are those of either codec.
namespace geometry = wire::pipe_geometry;
namespace pictures = wire::picture_channels;
constexpr uint32_t kPictureSize = geometry::kMbSize;
constexpr uint32_t kContextSelect = wire::pipe_control::kControl;
/// In 16-pixel rows.
constexpr uint32_t kStartRow = geometry::kRestartRow, kContextHeight = geometry::kContextHeight;
constexpr uint32_t kSlotWords = geometry::kSelectors;
constexpr uint32_t kSourceLuma = pictures::kSourceLumaAddress,
                   kSourceLumaStride = pictures::kSourceLumaStride;
constexpr uint32_t kSourceChroma = pictures::kSourceChromaAddress,
                   kSourceChromaStride = pictures::kSourceChromaStride;
constexpr uint32_t kSourceFormat = pictures::kSourceFormat;
constexpr uint32_t kReferenceLuma = pictures::kReferenceLuma,
                   kReferenceChroma = pictures::kReferenceChroma;
namespace recon = cendro::wire::recon_channels;
constexpr uint32_t kChannelStride = cendro::wire::dma_channel::kStride;
constexpr uint32_t kStatisticsControl = cendro::wire::block_data_channels::kStatistics;
constexpr uint32_t kStatisticsAddress = kStatisticsControl + cendro::wire::dma_channel::kAddress;
constexpr uint32_t kStatisticsSize = kStatisticsControl + cendro::wire::dma_channel::kSize;

// CABAC (ITU-T H.265 9.3): the LPS ranges and state transitions.
constexpr uint8_t kRangeLps[64][4] = {
    {128, 176, 208, 240}, {128, 167, 197, 227}, {128, 158, 187, 216}, {123, 150, 178, 205},
    {116, 142, 169, 195}, {111, 135, 160, 185}, {105, 128, 152, 175}, {100, 122, 144, 166},
    {95, 116, 137, 158},  {90, 110, 130, 150},  {85, 104, 123, 142},  {81, 99, 117, 135},
    {77, 94, 111, 128},   {73, 89, 105, 122},   {69, 85, 100, 116},   {66, 80, 95, 110},
    {62, 76, 90, 104},    {59, 72, 86, 99},     {56, 69, 81, 94},     {53, 65, 77, 89},
    {51, 62, 73, 85},     {48, 59, 69, 80},     {46, 56, 66, 76},     {43, 53, 63, 72},
    {41, 50, 59, 69},     {39, 48, 56, 65},     {37, 45, 54, 62},     {35, 43, 51, 59},
    {33, 41, 48, 56},     {32, 39, 46, 53},     {30, 37, 43, 50},     {29, 35, 41, 48},
    {27, 33, 39, 45},     {26, 31, 37, 43},     {24, 30, 35, 41},     {23, 28, 33, 39},
    {22, 27, 32, 37},     {21, 26, 30, 35},     {20, 24, 29, 33},     {19, 23, 27, 31},
    {18, 22, 26, 30},     {17, 21, 25, 28},     {16, 20, 23, 27},     {15, 19, 22, 25},
    {14, 18, 21, 24},     {14, 17, 20, 23},     {13, 16, 19, 22},     {12, 15, 18, 21},
    {12, 14, 17, 20},     {11, 14, 16, 19},     {11, 13, 15, 18},     {10, 12, 15, 17},
    {10, 12, 14, 16},     {9, 11, 13, 15},      {9, 11, 12, 14},      {8, 10, 12, 14},
    {8, 9, 11, 13},       {7, 9, 11, 12},       {7, 9, 10, 12},       {7, 8, 10, 11},
    {6, 8, 9, 11},        {6, 7, 9, 10},        {6, 7, 8, 9},         {2, 2, 2, 2}};
constexpr uint8_t kNextLps[64] = {0,  0,  1,  2,  2,  4,  4,  5,  6,  7,  8,  9,  9,  11, 11, 12,
                                  13, 13, 15, 15, 16, 16, 18, 18, 19, 19, 21, 21, 22, 22, 23, 24,
                                  24, 25, 26, 26, 27, 27, 28, 29, 29, 30, 30, 30, 31, 32, 32, 33,
                                  33, 33, 34, 34, 35, 35, 35, 36, 36, 36, 37, 37, 37, 38, 38, 63};

/// The contexts this coder uses, and their init values by init type (0 I, 1, 2).
enum Context : unsigned { kSplit, kSkip0, kSkip1, kSkip2, kPredMode, kContexts };
// The columns follow the order of the Context enumerators, so the two must change together.
constexpr uint8_t kInitValues[3][kContexts] = {
    {139, 154, 154, 154, 154}, {107, 197, 185, 201, 149}, {107, 197, 185, 201, 134}};

/// One context variable: the state and the most probable symbol, packed as state << 1 | mps.
uint8_t InitContext(uint8_t value, uint32_t qp) {
  // A value of 154 has slope 0 and offset 64, so at any QP the context starts in state 0 with 1 as
  // the probable symbol. A value of 139 at QP 26 gives 63: state 0 again, but with 0 as the
  // probable symbol.
  const int slope = (value >> 4) * 5 - 45, offset = ((value & 15) << 3) - 16;
  const int state =
      std::clamp(((slope * static_cast<int>(std::min(qp, 51u))) >> 4) + offset, 1, 126);
  return state <= 63 ? static_cast<uint8_t>((63 - state) << 1)
                     : static_cast<uint8_t>((state - 64) << 1 | 1);
}

// Binary arithmetic encoder. Between calls, until a terminating bin ends the engine, range_ stays
// at 256 or more. The context variables belong to the caller and are updated in place, which is
// how CodeRow can copy them partway through a row.
class Cabac {
 public:
  explicit Cabac(std::vector<uint8_t>& contexts) : contexts_(contexts) {}

  void Decision(unsigned context, unsigned bin) {
    uint8_t& c = contexts_[context];
    const unsigned state = c >> 1, mps = c & 1;
    // Bits 6 and 7 of the range choose the table's column. From a fresh range of 510 and state 0,
    // column 3 gives an LPS range of 240 and leaves 270 for the probable symbol.
    const uint32_t lps = kRangeLps[state][(range_ >> 6) & 3];
    range_ -= lps;
    if (bin != mps) {
      // The improbable symbol takes the upper part of the interval, so low_ moves up by the part
      // left to the probable one.
      low_ += range_;
      range_ = lps;
      // The probable symbol changes over only when the context was already at its least certain
      // state.
      const unsigned next_mps = state == 0 ? 1 - mps : mps;
      c = static_cast<uint8_t>(kNextLps[state] << 1 | next_mps);
    } else {
      // State 62 is the ceiling for adaptation; 63 is never reached from here.
      c = static_cast<uint8_t>(std::min(state + 1, 62u) << 1 | mps);
    }
    Renormalise();
  }
  // Codes a bin without a context, giving the value 1 a fixed range of 2. A 1 flushes the engine,
  // so what follows must be RawBytes or Finish, not another bin.
  void Terminate(unsigned bin) {
    range_ -= 2;
    if (bin != 0) {
      low_ += range_;
      Flush();
    } else {
      Renormalise();
    }
  }
  /// After a flush: zero bits to the byte boundary, then raw bytes, then a fresh engine.
  void RawBytes(const uint8_t* bytes, size_t count) {
    while (bit_count_ != 0) Put(0);
    // The bytes bypass the bit writer, which works because the padding above left no partial byte
    // behind.
    out_.insert(out_.end(), bytes, bytes + count);
    Restart();
  }
  // Pads to a whole byte and moves the buffer out, so the object is spent afterwards.
  std::vector<uint8_t> Finish() {
    while (bit_count_ != 0) Put(0);
    return std::move(out_);
  }

 private:
  // Begins a new arithmetic codeword after raw samples. The context variables are left alone,
  // since their adaptation carries on across PCM blocks.
  void Restart() {
    low_ = 0;
    range_ = 510;
    first_bit_ = true;
    outstanding_ = 0;
  }
  // Doubles the interval until the range is at least 256 again, emitting a bit whenever the top
  // bit of low_ is settled.
  void Renormalise() {
    while (range_ < 256) {
      if (low_ < 256) {
        PutBit(0);
      } else if (low_ >= 512) {
        low_ -= 512;
        PutBit(1);
      } else {
        // The interval straddles the middle, so a later carry could still change this bit. It is
        // counted, and PutBit writes it once the next bit is settled.
        low_ -= 256;
        ++outstanding_;
      }
      range_ <<= 1;
      low_ <<= 1;
    }
  }
  void Flush() {
    // A range of 2 needs seven doublings to reach 256, which pushes out enough of low_ for a
    // decoder to finish on the right value.
    range_ = 2;
    Renormalise();
    PutBit((low_ >> 9) & 1);
    Put((low_ >> 8) & 1);
    Put(1);  // The stop bit, or the alignment bit equal to one.
  }
  void PutBit(unsigned bit) {
    // The first bit of a codeword is an artefact of the width of low_ and carries no information,
    // so it is dropped.
    if (first_bit_) {
      first_bit_ = false;
    } else {
      Put(bit);
    }
    // Each postponed bit turns out as the inverse of the bit that settled it: a 1 with two
    // outstanding is written as 1 0 0.
    for (; outstanding_ > 0; --outstanding_) Put(1 - bit);
  }
  void Put(unsigned bit) {
    current_ = static_cast<uint8_t>(current_ << 1 | bit);
    if (++bit_count_ == 8) {
      out_.push_back(current_);
      current_ = 0;
      bit_count_ = 0;
    }
  }

  std::vector<uint8_t>& contexts_;
  std::vector<uint8_t> out_;
  uint32_t low_ = 0, range_ = 510;
  bool first_bit_ = true;
  uint32_t outstanding_ = 0;
  uint8_t current_ = 0;
  unsigned bit_count_ = 0;
};

}  // namespace

uint8_t* HevcCoder::At(uint64_t address, uint64_t length) const {
  return PipeMemory(bus_, "HEVC", address, length);
}

// Decides the run's blocks and stores all that Transcode needs in the selected context. Positions
// in the registers and the returned last row count 16-pixel rows, while the context counts
// 32-pixel blocks, hence the halving throughout.
uint32_t HevcCoder::PipeEnded() {
  const uint32_t size = Register(kPictureSize);
  const uint32_t width16 = size & 0x1FFF, height16 = size >> 16 & 0x1FFF;
  if (width16 == 0 || height16 == 0 || width16 % 2 != 0 || height16 % 2 != 0)
    Fail("the HEVC model codes pictures of whole 32x32 blocks, not %ux%u MBs", width16, height16);
  if ((Register(kSourceFormat) >> 8 & 0xFF) != kNv12)
    Fail("the HEVC model reads pixel format 20 only");
  if ((Register(recon::kLuma) & 1) == 0) Fail("the HEVC pipe writes no reconstruction");
  const uint32_t select = (Register(kContextSelect) >> 2) & 1;
  Decisions& decisions = contexts_[select];
  // A context codes the 16-pixel rows from its start row on, at most its height of them; a run
  // that does not start at the top continues the picture whose rows above it a run has just
  // coded, in this context or in the other, whose blocks it then reads as its neighbours.
  const uint32_t start16 = Register(kStartRow) & 0xFFF, rows16 = Register(kContextHeight);
  if (start16 % 2 != 0 || start16 >= height16)
    Fail("the HEVC pipe starts at 16-pixel row %u of %u", start16, height16);
  // A context can be continued when it holds a picture of the same size that stops exactly where
  // this run starts.
  const auto ended_here = [&](const Decisions& d) {
    return d.width == width16 / 2 && d.height == height16 / 2 && d.end_row == start16 / 2;
  };
  // This context is preferred. Otherwise the other one's samples, skip flags and saved CABAC
  // contexts are copied in, because coding the first row needs the row above.
  if (start16 != 0 && !ended_here(decisions)) {
    const Decisions& other = contexts_[select ^ 1];
    if (!ended_here(other))
      Fail("the HEVC pipe continues at row %u a picture that no context coded up to it", start16);
    decisions.samples = other.samples;
    decisions.skipped = other.skipped;
    decisions.wavefront = other.wavefront;
  }
  // A height of 0 runs to the bottom, and a taller one is clipped: start 32 and height 40 in a
  // picture of 68 rows end at 68.
  const uint32_t end16 = rows16 != 0 ? std::min(height16, start16 + rows16) : height16;
  decisions.width = width16 / 2;
  decisions.height = height16 / 2;
  decisions.first_row = start16 / 2;
  // An odd end is rounded up, so a block that is half covered is still coded.
  decisions.end_row = (end16 + 1) / 2;
  decisions.slice_type = (Register(parameters::Register(parameters::kSliceHeader)) >> 1) & 3;
  TakeSliceLayout(decisions);
  const uint32_t blocks = decisions.width * decisions.height;
  // Only a run from the top clears the skip flags. A continued picture keeps those of the rows
  // above, which choose contexts for its first row.
  if (start16 == 0) {
    decisions.skipped.assign(blocks, 0);
    decisions.samples.resize(blocks);
  }
  const Picture recon{.luma = Register(recon::kLumaAddress),
                      .luma_stride = Register(recon::kLumaStride),
                      .chroma = Register(recon::kChromaAddress),
                      .chroma_stride = Register(recon::kChromaStride)};
  Block prediction;
  for (uint32_t i = decisions.first_row * decisions.width; i < decisions.end_row * decisions.width;
       ++i) {
    const uint32_t x = i % decisions.width, y = i / decisions.width;
    Block& block = decisions.samples[i];
    ReadSource(x, y, block);
    // The source itself serves as the reconstruction: a skipped block equals its prediction
    // exactly and a PCM block is lossless, so a decoder ends up with the same samples either way.
    WriteTiled(recon, x, y, block);
    const bool skip = decisions.slice_type != kSliceI &&
                      Predict(x, y, decisions.slice_type, prediction) && prediction == block;
    decisions.skipped[i] = skip;
    ++(skip ? counts_.skipped_blocks : counts_.pcm_blocks);
  }
  ReportLumaVariance(decisions);
  // A picture coded in several runs counts once, with the run that reaches its bottom.
  if (decisions.end_row == decisions.height) ++counts_.frames;
  return end16 - 1;
}

// Computes four luma variances for each block, one per 16x16 quarter. Their sum is stored whenever
// a variance feature is on; the records go to memory only if the statistics channel was armed.
void HevcCoder::ReportLumaVariance(const Decisions& decisions) {
  // Every frame gives SEB5 the feature word; MbInput has it only with QP modulation.
  const uint32_t seb5 = wire::LayoutOf(wire::McpuUnit::kSeb5).data_window;
  const uint32_t features = Register(seb5 + offsetof(wire::HevcSeb5Image, features));
  const uint32_t sum_word = wire::LayoutOf(wire::McpuUnit::kMbInput).data_window +
                            offsetof(wire::HevcMbInputImage, variance_sum);
  if (!wire::hevc_feature::kLumaVarianceCurrent.in(features) &&
      !wire::hevc_feature::kLumaVarianceOther.in(features))
    return;
  const uint32_t control = Register(kStatisticsControl);
  const bool armed = (control & 1) != 0;
  const uint32_t address = Register(kStatisticsAddress), size = Register(kStatisticsSize);
  uint64_t sum = 0;
  const uint32_t first = decisions.first_row * decisions.width;
  for (uint32_t i = first; i < decisions.end_row * decisions.width; ++i) {
    const Block& block = decisions.samples[i];
    wire::HevcBlockStatistics record{};
    for (uint32_t quarter = 0; quarter < 4; ++quarter) {
      // Of 256 samples: (sum of squares - square of sum / 256) / 256, in whole units.
      uint64_t samples = 0, squares = 0;
      for (uint32_t row = 0; row < 16; ++row) {
        for (uint32_t column = 0; column < 16; ++column) {
          const uint32_t at = (quarter / 2 * 16 + row) * kCtb + quarter % 2 * 16 + column;
          samples += block[at];
          squares += uint64_t{block[at]} * block[at];
        }
      }
      // A flat quarter gives 0. One that is half 0 and half 2 has a sum of 256 and squares of 512,
      // which gives (512 - 256) / 256 = 1.
      record.luma_variance[quarter] =
          static_cast<uint32_t>((squares - samples * samples / 256) / 256);
      sum += record.luma_variance[quarter];
    }
    // The sum above still needs every block, so an unarmed channel skips just the record.
    if (!armed) continue;
    // Records are packed from the run's first block, not the picture's, so a run that starts lower
    // still writes from the buffer's beginning.
    const uint64_t offset = uint64_t{i - first} * sizeof record;
    if (offset + sizeof record > size)
      Fail("the statistics channel holds %u bytes, not block %u's record", size, i);
    std::memcpy(At(address + offset, sizeof record), &record, sizeof record);
  }
  registers_.Poke32(sum_word, static_cast<uint32_t>(sum));
  // The channel's transfer is done: the next run writes only when armed again.
  if (armed) registers_.Poke32(kStatisticsControl, control & ~1u);
}

// Works out the slice of each block row and whether a segment starts there. A fixed slice size
// takes precedence over the slice map; with neither, the picture is one slice.
void HevcCoder::TakeSliceLayout(Decisions& decisions) const {
  const uint32_t seb5 = wire::LayoutOf(wire::McpuUnit::kSeb5).data_window;
  const auto word = [&](size_t offset) { return Register(seb5 + static_cast<uint32_t>(offset)); };
  const uint32_t count = word(offsetof(wire::HevcSeb5Image, slice_count));
  // A layout that was given its slices counts a segment height of 0 as one row, as the firmware's
  // own layout reads it; units that were never configured leave one segment a slice.
  const uint32_t given = word(offsetof(wire::HevcSeb5Image, segment_rows));
  const uint32_t segment_rows = count == 0 ? 0 : std::max(given, uint32_t{1});
  const uint32_t slice_ctbs = word(offsetof(wire::HevcSeb5Image, slice_ctbs));
  decisions.slice_of_row.assign(decisions.height, 0);
  decisions.segment_starts.assign(decisions.height, 0);
  // A slice size of the whole picture or more makes one slice, which no row end cuts.
  if (slice_ctbs != 0 && slice_ctbs % decisions.width != 0 &&
      slice_ctbs < decisions.width * decisions.height)
    Fail("the HEVC model cuts slices at whole rows, not every %u blocks", slice_ctbs);
  for (uint32_t row = 0; row < decisions.height; ++row) {
    uint8_t slice = 0;
    if (slice_ctbs != 0) {
      // With 60 blocks a row and 120 a slice, rows 0 and 1 fall in slice 0 and rows 2 and 3 in
      // slice 1.
      slice = static_cast<uint8_t>(row * decisions.width / slice_ctbs);
    } else if (count > 1) {
      // The map has one byte a row, and rows past 255 take its last entry. The byte is picked out
      // of the 32-bit word that holds it.
      const uint32_t at = offsetof(wire::HevcSeb5Image, slice_map) + std::min(row, 255u);
      slice = static_cast<uint8_t>(word(at & ~3u) >> 8 * (at & 3));
    }
    decisions.slice_of_row[row] = slice;
    const bool new_slice = row == 0 || slice != decisions.slice_of_row[row - 1];
    // Segment heights apply only without a fixed slice size, and are counted from the picture's
    // top, not from the slice's start.
    const bool new_segment = slice_ctbs == 0 && segment_rows != 0 && row % segment_rows == 0;
    // A restarted run begins a segment of its own.
    decisions.segment_starts[row] = new_slice || new_segment || row == decisions.first_row;
  }
}

// Gathers one block from the linear source picture. A block holds its luma lines first, then the
// whole Cb plane, then Cr, the order in which the PCM samples are later written.
void HevcCoder::ReadSource(uint32_t x, uint32_t y, Block& block) const {
  const uint32_t luma = Register(kSourceLuma), luma_stride = Register(kSourceLumaStride);
  const uint32_t chroma = Register(kSourceChroma), chroma_stride = Register(kSourceChromaStride);
  for (uint32_t row = 0; row < kCtb; ++row)
    std::memcpy(&block[row * kCtb],
                At(luma + uint64_t{y * kCtb + row} * luma_stride + x * kCtb, kCtb), kCtb);
  for (uint32_t row = 0; row < kCtb / 2; ++row) {
    const uint8_t* line =
        At(chroma + uint64_t{y * kCtb / 2 + row} * chroma_stride + x * kCtb, kCtb);
    // One 32-byte chroma line carries 16 interleaved pairs, which are split into the two planes
    // here.
    for (uint32_t i = 0; i < kCtb / 2; ++i) {
      block[kLumaBytes + row * 16 + i] = line[2 * i];
      block[kLumaBytes + kChromaBytes + row * 16 + i] = line[2 * i + 1];
    }
  }
}

// Reconstructed pictures lie in 16x16 tiles: a luma tile is 256 bytes, a chroma tile 128 bytes of
// interleaved Cb and Cr; each row of tiles takes the channel's stride.
void HevcCoder::ReadTiled(const Picture& picture, uint32_t x, uint32_t y, Block& block) const {
  // A block covers two by two tiles. For block x = 1, y = 0, tile 3 is at column 3 and tile row 1,
  // so its luma lies one stride plus 768 bytes in.
  for (uint32_t tile = 0; tile < 4; ++tile) {
    const uint32_t tx = 2 * x + tile % 2, ty = 2 * y + tile / 2;
    const uint8_t* luma = At(picture.luma + uint64_t{ty} * picture.luma_stride + tx * 256, 256);
    const uint8_t* chroma =
        At(picture.chroma + uint64_t{ty} * picture.chroma_stride + tx * 128, 128);
    for (uint32_t row = 0; row < 16; ++row) {
      std::memcpy(&block[(tile / 2 * 16 + row) * kCtb + tile % 2 * 16], luma + row * 16, 16);
      // A chroma tile has eight lines, half as many as the luma tile.
      if (row >= 8) continue;
      for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t at = (tile / 2 * 8 + row) * 16 + tile % 2 * 8 + i;
        block[kLumaBytes + at] = chroma[row * 16 + 2 * i];
        block[kLumaBytes + kChromaBytes + at] = chroma[row * 16 + 2 * i + 1];
      }
    }
  }
}

// The exact inverse of ReadTiled. The two have to keep the same layout, since a reconstruction
// written here can be read back as a later picture's reference.
void HevcCoder::WriteTiled(const Picture& picture, uint32_t x, uint32_t y,
                           const Block& block) const {
  for (uint32_t tile = 0; tile < 4; ++tile) {
    const uint32_t tx = 2 * x + tile % 2, ty = 2 * y + tile / 2;
    uint8_t* luma = At(picture.luma + uint64_t{ty} * picture.luma_stride + tx * 256, 256);
    uint8_t* chroma = At(picture.chroma + uint64_t{ty} * picture.chroma_stride + tx * 128, 128);
    for (uint32_t row = 0; row < 16; ++row) {
      std::memcpy(luma + row * 16, &block[(tile / 2 * 16 + row) * kCtb + tile % 2 * 16], 16);
      if (row >= 8) continue;
      for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t at = (tile / 2 * 8 + row) * 16 + tile % 2 * 8 + i;
        chroma[row * 16 + 2 * i] = block[kLumaBytes + at];
        chroma[row * 16 + 2 * i + 1] = block[kLumaBytes + kChromaBytes + at];
      }
    }
  }
}

// Keeps the weights as they stand at the start of the run. PipeEnded predicts with these copies,
// so a rewrite of the parameters while the pipe runs does not affect it.
void HevcCoder::PipeStarted() {
  weighting_ = Register(parameters::Register(parameters::kWeightedPrediction));
  for (uint32_t s = 0; s < slot_weights_.size(); ++s)
    for (uint32_t k = 0; k < 3; ++k)
      slot_weights_[s][k] = Register(
          parameters::Register(parameters::kSlotWeights + parameters::kSlotWeightWords * s + k));
}

// Finds the first slot that is enabled (bit 31), belongs to the list (bit 0) and has index 0 in
// bits 16 to 19.
bool HevcCoder::ReferenceOf(unsigned list, Picture& picture, unsigned& slot) const {
  for (uint32_t s = 0; s < 4; ++s) {
    const uint32_t word = Register(kSlotWords + 4 * s);
    if ((word >> 31) == 0 || (word & 1) != list || (word >> 16 & 0xF) != 0) continue;
    picture = {.luma = Register(kReferenceLuma + kChannelStride * s + 0x08),
               .luma_stride = Register(kReferenceLuma + kChannelStride * s + 0x0C),
               .chroma = Register(kReferenceChroma + kChannelStride * s + 0x0C),
               .chroma_stride = Register(kReferenceChroma + kChannelStride * s + 0x10)};
    slot = s;
    // A zero address in that slot means no reference; later slots are not tried.
    return picture.luma != 0 && picture.chroma != 0;
  }
  return false;
}

// Word 0 of a slot: luma weight in bits 0 to 7, offset in bits 16 to 25; words 1 and 2 the same
// for Cb and Cr. The weighting word: the two flags, the luma denominator in bits 8 to 10 and the
// chroma one's difference in bits 12 to 15.
HevcCoder::Weights HevcCoder::WeightsOf(unsigned slot) const {
  // Moves the field to the top of the word and shifts it back arithmetically to extend its sign:
  // an 8-bit 0xFF becomes -1 and 0x80 becomes -128.
  const auto signed_field = [](uint32_t word, unsigned shift, unsigned width) {
    const uint32_t value = word >> shift & ((1u << width) - 1);
    return static_cast<int32_t>(value << (32 - width)) >> (32 - width);
  };
  const auto luma_log2 = static_cast<int32_t>(weighting_ >> 8 & 7);
  // The chroma denominator is coded as a difference from luma: a luma value of 6 and a field of
  // 0xF give 5.
  const int32_t chroma_log2 = luma_log2 + signed_field(weighting_, 12, 4);
  Weights weights{};
  for (unsigned k = 0; k < 3; ++k) {
    const uint32_t word = slot_weights_[slot][k];
    weights.weight[k] = signed_field(word, 0, 8);
    weights.offset[k] = signed_field(word, 16, 10);
    weights.log2_denominator[k] = static_cast<uint32_t>(k == 0 ? luma_log2 : chroma_log2);
  }
  return weights;
}

// Weighted sample prediction of 8-bit samples at full-sample positions (ITU-T H.265 8.5.3.3.4.3):
// the 14-bit intermediate is the sample shifted left by 6.
bool HevcCoder::Predict(uint32_t x, uint32_t y, uint32_t slice_type, Block& prediction) const {
  Picture forward{}, backward{};
  unsigned forward_slot = 0, backward_slot = 0;
  // Without a usable reference there is no prediction, and the caller falls back to PCM.
  if (!ReferenceOf(0, forward, forward_slot)) return false;
  ReadTiled(forward, x, y, prediction);
  const bool bi = slice_type == kSliceB;
  Block second{};
  if (bi) {
    if (!ReferenceOf(1, backward, backward_slot)) return false;
    ReadTiled(backward, x, y, second);
  }
  // B slices take their weighting flag from bit 1, P slices from bit 0.
  const bool weighted = (weighting_ >> (bi ? 1 : 0) & 1) != 0;
  const Weights w0 = WeightsOf(forward_slot), w1 = WeightsOf(backward_slot);
  for (uint32_t i = 0; i < kBlockBytes; ++i) {
    const unsigned k = i < kLumaBytes ? 0 : i < kLumaBytes + kChromaBytes ? 1 : 2;
    const int32_t p0 = prediction[i] << 6, p1 = second[i] << 6;
    int32_t value;
    if (!weighted) {
      // The plain average rounds halves up: samples 10 and 11 give (640 + 704 + 64) >> 7 = 11.
      // With one reference the sample passes unchanged.
      value = bi ? (p0 + p1 + 64) >> 7 : prediction[i];
    } else {
      // The 6 undoes the shift of the intermediates. With denominator 6, weight 64 and offset 0, a
      // sample of 100 comes out as 100 in a P slice.
      const uint32_t log2wd = w0.log2_denominator[k] + 6;
      value = bi ? (p0 * w0.weight[k] + p1 * w1.weight[k] +
                    ((w0.offset[k] + w1.offset[k] + 1) << log2wd)) >>
                       (log2wd + 1)
                 : ((p0 * w0.weight[k] + (1 << (log2wd - 1))) >> log2wd) + w0.offset[k];
    }
    // Weights and offsets can push a value out of the 8-bit range, so it is clamped before it
    // replaces the sample in place.
    prediction[i] = static_cast<uint8_t>(std::clamp(value, 0, 255));
  }
  return true;
}

// Codes one block row as a substream of its own, with a fresh arithmetic engine but with contexts
// inherited from the row above. Rows of a slice must therefore be coded from top to bottom, with
// the same wavefront vector handed along.
std::vector<uint8_t> HevcCoder::CodeRow(const Decisions& decisions, uint32_t row,
                                        uint32_t slice_type, uint32_t qp, bool cabac_init,
                                        std::vector<uint8_t>& wavefront) const {
  // Init type 0 for I; P takes 1 and B 2, swapped by cabac_init_flag.
  const unsigned init_type = slice_type == kSliceI                   ? 0
                             : (slice_type == kSliceB) != cabac_init ? 2
                                                                     : 1;
  // The first row of the row's slice: nothing above it belongs to the slice.
  uint32_t slice_top = row;
  while (slice_top > 0 && decisions.slice_of_row[slice_top - 1] == decisions.slice_of_row[row])
    --slice_top;
  std::vector<uint8_t> contexts(kContexts);
  // The wavefront is what the row above saved after its second block. A slice's first row, or a
  // picture one block wide, has nothing to inherit and starts from the init values.
  if (row != slice_top && decisions.width >= 2) {
    contexts = wavefront;
  } else {
    for (unsigned c = 0; c < kContexts; ++c)
      contexts[c] = InitContext(kInitValues[init_type][c], qp);
  }
  Cabac cabac(contexts);
  for (uint32_t x = 0; x < decisions.width; ++x) {
    const uint32_t i = row * decisions.width + x;
    // The 32x32 block is never split, so this flag is 0 for every block.
    cabac.Decision(kSplit, 0);
    if (slice_type != kSliceI) {
      // The skip flag's context is the number of skipped neighbours, left and above: with both
      // skipped it is kSkip2. A block above that belongs to another slice does not count, as a
      // decoder cannot use it.
      const unsigned left = x > 0 && decisions.skipped[i - 1];
      const unsigned above = row > slice_top && decisions.skipped[i - decisions.width];
      cabac.Decision(kSkip0 + left + above, decisions.skipped[i]);
    }
    if (!decisions.skipped[i]) {
      if (slice_type != kSliceI) cabac.Decision(kPredMode, 1);
      cabac.Terminate(1);  // pcm_flag
      cabac.RawBytes(decisions.samples[i].data(), kBlockBytes);
    }
    // Saved after the second block, for the row below. The terminating bins that follow use no
    // context, so the copy is final.
    if (x == 1) wavefront = contexts;
    // end_of_slice_segment_flag, then end_of_subset_one_bit at the end of a row.
    const bool segment_ends =
        row + 1 == decisions.end_row || decisions.segment_starts[row + 1] != 0;
    // The run's last row is tested before the next row's segment flag, so that flag is never read
    // past the end of the picture.
    const bool last = segment_ends && x + 1 == decisions.width;
    cabac.Terminate(last ? 1 : 0);
    // The segment goes on in the next row, but this substream ends here and needs a terminating 1
    // of its own.
    if (!last && x + 1 == decisions.width) cabac.Terminate(1);
  }
  // Escaping row by row gives the same bytes as escaping the joined rows: the final 1 bit makes a
  // row's last byte nonzero, so no run of zeros crosses a join.
  return Escaped(cabac.Finish());
}

// Zeroes what both units report, so that a reader sees no progress until Transcode stores the new
// figures.
void HevcCoder::TranscodeStarted() {
  for (const wire::HevcCoder& coder : wire::kHevcCoders) {
    registers_.Poke32(coder.write_pointer(), 0);
    registers_.Poke32(coder.position_count(), 0);
    registers_.Poke32(coder.size_count(), 0);
  }
}

// Codes the selected context's rows and hands them to the two units in turn, even rows of the run
// to unit 0 and odd ones to unit 1. The slice type and the units' start rows must agree with what
// the pipe decided, or the run fails.
void HevcCoder::Transcode() {
  Decisions& decisions = contexts_[wire::pipe_control::kHevcTranscodeContext.in(
      Register(wire::pipe_control::kHevcTranscode))];
  // Slice type, QP and cabac_init_flag are taken from unit 1's slice word and used for the rows of
  // both units.
  const uint32_t word = Register(wire::kHevcCoders[1].slice_word());
  const uint32_t slice_type = word >> 10 & 3, qp = word >> 13 & 0x3F;
  const bool cabac_init = (word >> 23 & 1) != 0;
  if (slice_type != decisions.slice_type)
    Fail("the HEVC transcoder codes slice type %u of a picture decided as %u", slice_type,
         decisions.slice_type);
  // Each unit starts at its first row of the run, unit 1 one coding-tree row below unit 0.
  for (unsigned unit = 0; unit < 2; ++unit) {
    const uint32_t first16 = Register(wire::kHevcCoders[unit].first_row()) & 0xFFF;
    if (first16 != ((2 * decisions.first_row + 2 * unit) & 0xFFF))
      Fail("the HEVC transcoder's unit %u starts at 16-pixel row %u of a run coded from row %u",
           unit, first16, 2 * decisions.first_row);
  }
  std::array<uint32_t, 2> written{}, rows{};
  std::array<std::vector<uint32_t>, 2> sizes, positions;
  uint32_t run_bytes = 0;
  for (uint32_t row = decisions.first_row; row < decisions.end_row; ++row) {
    // The rows are coded one after another although two units share them, because each updates the
    // wavefront that the next one starts from.
    const std::vector<uint8_t> bytes =
        CodeRow(decisions, row, slice_type, qp, cabac_init, decisions.wavefront);
    const unsigned unit = (row - decisions.first_row) % 2;
    // A segment's position is where its bytes begin once the rows are joined in order.
    if (decisions.segment_starts[row] != 0) positions[unit].push_back(run_bytes);
    // Counts the bytes of both units together, so a position refers to the joined stream, not to
    // an offset in one unit's buffer.
    run_bytes += static_cast<uint32_t>(bytes.size());
    const uint32_t channel = wire::kHevcCoders[unit].output;
    const uint32_t address = Register(channel + 0x0C), capacity = Register(channel + 0x10);
    // Clips the copy to the space left: with a capacity of 1000 and 900 written, a row of 300
    // bytes has 100 copied. The full 300 is still added below, so the reported size of 1200 shows
    // the overflow, and later rows copy nothing.
    const auto fits = static_cast<uint32_t>(
        std::min<size_t>(bytes.size(), capacity > written[unit] ? capacity - written[unit] : 0));
    if (fits != 0) std::memcpy(At(address + written[unit], fits), bytes.data(), fits);
    written[unit] += static_cast<uint32_t>(bytes.size());
    sizes[unit].push_back(static_cast<uint32_t>(bytes.size()));
    // Progress is reported in 16-pixel rows, two for each block row.
    rows[unit] += 2;
  }
  for (unsigned unit = 0; unit < 2; ++unit) {
    const wire::HevcCoder& coder = wire::kHevcCoders[unit];
    registers_.Poke32(coder.bytes(), written[unit]);
    registers_.Poke32(coder.rows(), rows[unit]);
    registers_.Poke32(coder.write_pointer(), written[unit]);
    // At most 16 positions and 128 row sizes are reported per unit; the stored count is clipped to
    // match, so it never covers entries that were not written.
    const auto starts = static_cast<uint32_t>(std::min<size_t>(positions[unit].size(), 16));
    registers_.Poke32(coder.position_count(), starts);
    for (uint32_t i = 0; i < starts; ++i)
      registers_.Poke32(coder.positions() + 4 * i, positions[unit][i]);
    const auto count = static_cast<uint32_t>(std::min<size_t>(sizes[unit].size(), 128));
    registers_.Poke32(coder.size_count(), count);
    for (uint32_t i = 0; i < count; ++i) registers_.Poke32(coder.sizes() + 4 * i, sizes[unit][i]);
  }
}

}  // namespace rig
