// The tables that INIT prepares once per client (coefficient cancellation and its costs, rounding
// offsets, scaling lists, mode enables) and the slice-header images that each frame hands to the
// encoder CPUs, whose bytes carry their bits in reversed order.
#include <algorithm>

#include "cendro2/avc/CAVCController.h"
#include "cendro2/wire/avc_registers.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

constexpr uint32_t kEnableBit = 1;

// Coefficient cancellation.
using namespace wire::avc::unit_tables;  // NOLINT(google-build-using-namespace)
constexpr uint32_t kCancel4 = 0x40000, kCancel8 = 0x50000;
// Only the first six entries carry a cost; the ten without an initialiser are zero.
constexpr std::array<uint32_t, 16> kCost4 = {3, 2, 2, 1, 1, 1};

// Builds a falling cost table from three run lengths, and whatever follows the runs costs 0.
// Cost8(4, 8, 12) gives 3 for entries 0 to 3, 2 for 4 to 11, 1 for 12 to 23 and 0 from 24 on.
constexpr std::array<uint32_t, 64> Cost8(unsigned threes, unsigned twos, unsigned ones) {
  std::array<uint32_t, 64> table{};
  for (unsigned i = 0; i < 64; ++i)
    table[i] = i < threes ? 3 : i < threes + twos ? 2 : i < threes + twos + ones ? 1 : 0;
  return table;
}
constexpr auto kCost8A = Cost8(6, 9, 13);
constexpr auto kCost8B = Cost8(4, 8, 12);

// Rounding offsets, in 1/1,024.
struct RoundingOffsets {
  uint32_t a, b, c, d;
};
// SetRoundingOffsetRegs puts a and c in the intra list and b and d in the inter list. Mode 7 is
// handled there and does not reach this switch; other unlisted modes take the default.
constexpr RoundingOffsets RoundingFor(uint32_t mode) {
  switch (mode) {
    case 1:
      return {1024, 1024, 1024, 1024};
    case 2:
      return {682, 342, 853, 342};
    case 3:
      return {682, 342, 853, 819};
    default:
      return {682, 342, 682, 342};
  }
}
constexpr uint32_t kRoundingMode7 = 0x03550400;
// Each 16-bit half holds a 12-bit offset, and the top four bits of each half are left as the entry
// has them. The largest offset here, 1,024, fits.
constexpr uint32_t kRoundingKeptBits = 0xF000F000;

// Scaling lists: the frame zig-zag scans of ITU-T H.264, as raster positions.
constexpr std::array<uint8_t, 16> kZigZag4x4 = {0, 1,  4,  8,  5, 2,  3,  6,
                                                9, 12, 13, 10, 7, 11, 14, 15};
constexpr std::array<uint8_t, 64> kZigZag8x8 = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Packs the weight in bits 0 to 7 and its reciprocal, 65536 / v, in the 14 bits from bit 16. A
// weight of 16 has the reciprocal 4096 and gives 0x10000010. Zero skips the division and gives a
// zero word.
uint32_t ScalingWord(uint32_t v) {
  const uint32_t inverse = v == 0 ? 0 : 65536 / v;
  return (v | inverse << 16) & 0x3FFF00FF;
}

// Mode enables for the P and B tables, by record.
struct ModeMasks {
  uint32_t p, b;
};
// Bit w of a mask enables word w of record q, so 0x207 turns on words 0, 1, 2 and 9. Each step
// keeps the bits of the one before and adds more.
constexpr ModeMasks MasksFor(unsigned q) {
  if (q == 0) return {0x0000001, 0x0000001};
  if (q == 1) return {0x0000007, 0x0000207};
  if (q <= 3) return {0x0C0001F, 0x0C10E1F};
  if (q <= 7) return {0x1C0003F, 0x1C71E3F};
  if (q <= 15) return {0x1C000FF, 0x1FF7EFF};
  return {0x1C001FF, 0x1FFFFFF};
}
constexpr unsigned kSliceClassI = 0, kSliceClassP = 1, kSliceClassB = 2;

void SetEnable(uint32_t& word, bool on) { word = (word & ~kEnableBit) | (on ? kEnableBit : 0); }

// The fixed start of the pipe's slice-header image without the encoder CPUs.
constexpr uint32_t kPrefixBits = 56;
constexpr uint8_t kPrefix[7] = {0x00, 0x00, 0x00, 0x80, 0x64, 0x74, 0xC0};

// The 32-bit reversal leaves the byte mirrored in the top eight bits, and the shift brings it
// down: 0x01 becomes 0x80.
uint8_t ReverseByte(uint8_t byte) { return static_cast<uint8_t>(bitReverse(byte) >> 24); }

}  // namespace

// Fills coeff_cancel_list_ in a fixed order: 14 control words, 48 costs for 4x4 and 192 for 8x8.
// The index is not checked, so the list must hold at least 254 entries.
void CAVCController::InitCoeffCancelCostRegs() {
  const uint32_t cc = enc_.coeff_cancel_mode != 0 ? 1 : 0;
  uint32_t skip_luma, skip_chroma;
  // The value 0xFFFF, or a nonzero cost table option, derives both flags from the skip modes,
  // inverted. Otherwise bit 0 is luma and bit 1 chroma, so a value of 2 sets chroma alone.
  if (cost_table_option_ != 0 || enc_.skip_coeff_cancel == 0xFFFF) {
    skip_luma = enc_.skip_mode_luma == 0;
    skip_chroma = enc_.skip_mode_chroma == 0;
  } else {
    skip_luma = enc_.skip_coeff_cancel & 1;
    skip_chroma = (enc_.skip_coeff_cancel >> 1) & 1;
  }
  size_t n = 0;
  auto& list = coeff_cancel_list_;
  for (const uint32_t size : {kCancel4, kCancel8}) {
    // The 8x8 words follow the 4x4 ones: one word further on for intra estimation, three for luma
    // and chroma, whose groups have three words each.
    const uint32_t step = size == kCancel4 ? 0 : 4;
    const uint32_t luma = kReconLumaCancel + 3 * step, chroma = kReconChromaCancel + 3 * step;
    list[n++] = {kIntraEstCancel + step, size};
    list[n++] = {luma, size | cc};
    list[n++] = {luma + 4, size | cc};
    list[n++] = {luma + 8, size | skip_luma};
    list[n++] = {chroma, size | cc};
    list[n++] = {chroma + 4, size | cc};
    list[n++] = {chroma + 8, size | skip_chroma};
  }
  for (uint32_t i = 0; i < 16; ++i) {
    for (const uint32_t base : {kIntraEstCost4, kReconLumaCost4, kReconChromaCost4})
      list[n++] = {base + 4 * i, kCost4[i]};
  }
  const auto& cost8 = cost_table_option_ != 0 ? kCost8A : kCost8B;
  for (uint32_t i = 0; i < 64; ++i) {
    for (const uint32_t base : {kIntraEstCost8, kReconLumaCost8, kReconChromaCost8})
      list[n++] = {base + 4 * i, cost8[i]};
  }
}

// Mode 7 rewrites the intra list alone and leaves the inter values as they were. With values_only
// the offsets stay untouched, so an earlier full call must have filled them.
void CAVCController::SetRoundingOffsetRegs(uint32_t mode, bool values_only) {
  const auto keep = [](RegisterWrite& entry, uint32_t value) {
    entry.value = (entry.value & kRoundingKeptBits) | (value & ~kRoundingKeptBits);
  };
  if (mode == 7) {
    for (RegisterWrite& entry : rounding_list_intra_) entry.value = 0;
    for (unsigned i = 1; i <= 14; ++i) keep(rounding_list_intra_[i], kRoundingMode7);
  } else {
    for (RegisterWrite& entry : rounding_list_intra_) entry.value = 0;
    for (RegisterWrite& entry : rounding_list_inter_) entry.value = 0;
    const RoundingOffsets o = RoundingFor(mode);
    // Entry 0 stays zero, and entries 13 and 14 take a different low half. Mode 2 gives intra
    // 0x02AA02AA for entries 1 to 12, then 0x02AA0355.
    for (unsigned i = 1; i <= 14; ++i) {
      keep(rounding_list_intra_[i], i <= 12 ? o.a << 16 | o.a : o.a << 16 | o.c);
      keep(rounding_list_inter_[i], i <= 12 ? o.b << 16 | o.b : o.b << 16 | o.d);
    }
  }
  if (values_only) return;
  // Both lists address the same registers and differ only in their values.
  for (auto* list : {&rounding_list_intra_, &rounding_list_inter_}) {
    (*list)[0].offset = kRoundingIntraEst;
    (*list)[1].offset = kRoundingIntraEstFirst;
    (*list)[2].offset = kRoundingIntraEstFirst + 4;
    for (unsigned i = 3; i <= 7; ++i) (*list)[i].offset = kRoundingReconLuma + 4 * (i - 3);
    for (unsigned i = 8; i <= 14; ++i) (*list)[i].offset = kRoundingReconChroma + 4 * (i - 8);
  }
}

// The lists are read in scan order but the registers lie in raster order, so the zig-zag table
// turns index i into a word position. In a 4x4 list, entry 2 goes to raster position 4, 16 bytes
// past the base.
void CAVCController::InitScalingListRegs() {
  const H264ScalingLists& lists = sps_.scaling;
  size_t n = 0;
  for (uint32_t i = 0; i < 16; ++i) {
    for (const ScalingTarget& target : kScaling4x4)
      scaling_list_4x4_[n++] = {target.base + 4u * kZigZag4x4[i],
                                ScalingWord(lists.ScalingList4x4[target.list][i])};
  }
  n = 0;
  for (uint32_t i = 0; i < 64; ++i) {
    for (const ScalingTarget& target : kScaling8x8)
      scaling_list_8x8_[n++] = {target.base + 4u * kZigZag8x8[i],
                                ScalingWord(lists.ScalingList8x8[target.list][i])};
  }
}

// The masks come first and the clearing steps after them, so a disable option wins over a mask.
// SetEnable touches bit 0 alone, which keeps the costs or other fields in the same words.
void CAVCController::InitModeTables() {
  auto& i_table = mode_tables_[kSliceClassI];
  auto& p_table = mode_tables_[kSliceClassP];
  auto& b_table = mode_tables_[kSliceClassB];
  if (enc_.mode_table_enable) {
    for (unsigned q = 0; q <= 16; ++q) {
      const ModeMasks masks = MasksFor(q);
      for (unsigned w = 0; w < 25; ++w) {
        SetEnable(p_table[q][w], (masks.p >> w) & 1);
        SetEnable(b_table[q][w], (masks.b >> w) & 1);
      }
    }
  }
  for (unsigned q = 0; q < 18; ++q) {
    for (unsigned w = 1; w <= 24; ++w) SetEnable(i_table[q][w], false);
    for (unsigned w = 9; w <= 21; ++w) SetEnable(p_table[q][w], false);
    if (disable_skip_mode_ != 0) {
      SetEnable(p_table[q][1], false);
      SetEnable(b_table[q][1], false);
    }
    if (disable_intra_mode_ != 0) {
      SetEnable(p_table[q][0], false);
      SetEnable(b_table[q][0], false);
    }
  }
  // The low 12 bits of the cost word land in bits 4 to 15, so 0x123 is stored as 0x1230 while the
  // rest of word 0 survives. Word 1 keeps only its low four bits.
  const uint32_t k5 = cost_words_[5] & 0xFFF;
  for (unsigned qp = 0; qp < qp_costs_.size(); ++qp) {
    qp_costs_[qp][0] = (qp_costs_[qp][0] & ~0xFFF0u) | k5 << 4;
    qp_costs_[qp][1] = (qp_costs_[qp][1] & 0xFu) | 256u << 16;
    // These steps only clear bits and do not depend on qp, so repeating them gives the same
    // result. A transform mode other than 0 or 1 changes none of the three words.
    for (auto& words : global_modes_) {
      if (enc_.mode_8x8_transform == 1) {
        SetEnable(words[0], false);
        SetEnable(words[2], false);
      } else if (enc_.mode_8x8_transform == 0) {
        SetEnable(words[1], false);
      }
    }
    if (disable_intra_in_intra_slices_ != 0) {
      for (uint32_t& word : global_modes_[0]) SetEnable(word, false);
      CLogger::Log("Disabling Intra Modes!!!!!!!!!!!!!\n");
    }
  }
}

// Returns the image length in bits. With the encoder CPUs the buffer holds the header alone and
// the NAL byte goes out through word; without them the NAL byte is inside the image and word is 0.
uint32_t CAVCController::GetSliceHeaderForFW(std::span<uint8_t> buffer, uint32_t& word) {
  const uint32_t bits = slice_->header_len;
  const uint8_t nal =
      static_cast<uint8_t>((slice_->nal_ref_idc << 5 & 0x60) | (slice_->nal_unit_type & 31));
  const uint32_t bytes = (bits + 7) / 8;
  if (enc_.mcpu_enable) {
    uint32_t count = 0;
    for (; count < bytes; ++count) {
      if (count >= buffer.size()) {
        CLogger::Log("CENDRO ERROR: getPPSHeaderForFW count (%d) > length (%d)\n", count,
                     static_cast<int>(buffer.size()));
        break;
      }
      buffer[count] = ReverseByte(slice_->header[count]);
    }
    word = ReverseByte(nal);
    return bits;
  }
  // Without the encoder CPUs the image carries its own prefix, length and first MB.
  const ExpGolombCode first_mb = numtoue(slice_->first_mb_in_slice);
  std::array<uint32_t, 24> image{};
  std::array<uint32_t, 2> prefix{};
  std::memcpy(prefix.data(), kPrefix, sizeof kPrefix);
  (void)insertBitsLsb(image, 0, prefix, kPrefixBits);
  const uint32_t total = first_mb.length + bits;
  // The count is the NAL byte plus the payload rounded up to bytes, followed by the bits used in
  // the last byte. For 31 payload bits these are 5 and 7. The swap and the reversal put the
  // count's low byte first, each byte mirrored, giving 0xE000A0.
  const uint32_t length_word =
      bitReverse(__builtin_bswap32((total + 15) / 8) | (total % 8) << 8) & 0xFFFFFF;
  const uint32_t length[1] = {length_word};
  (void)insertBitsLsb(image, kPrefixBits, length, 24);
  // The code is moved to the top of the word before the reversal so that its first bit lands at
  // bit 8, right after the NAL byte.
  const uint32_t head[1] = {ReverseByte(nal) |
                            static_cast<uint32_t>(bitReverse(
                                static_cast<uint32_t>(first_mb.code << (32 - first_mb.length))))
                                << 8};
  (void)insertBitsLsb(image, 80, head, first_mb.length + 8);
  std::array<uint32_t, 16> header{};
  for (uint32_t i = 0; i < bytes && i < 64; ++i)
    header[i / 4] |= static_cast<uint32_t>(ReverseByte(slice_->header[i])) << (8 * (i % 4));
  (void)insertBitsLsb(image, first_mb.length + 88, header, std::min(bits, 512u));
  // At most 96 bytes are copied, and a shorter buffer cuts the image off.
  std::memcpy(buffer.data(), image.data(), std::min(buffer.size(), sizeof image));
  word = 0;
  return first_mb.length + bits + 88;
}

// Writes one record for each run of equal slice_map rows and returns how many. With a map of 0, 0,
// 1, 1, 2 and a width of 120 macroblocks, the three records start at macroblocks 0, 240 and 480.
uint32_t CAVCController::prepSlicHeaderForCavlc() {
  const uint8_t nal =
      static_cast<uint8_t>((slice_->nal_ref_idc << 5 & 0x60) | (slice_->nal_unit_type & 31));
  uint32_t records = 0;
  for (uint32_t row = 0; row < enc_.pic_height_in_mbs && row < kSliceMapRows; ++row) {
    if (row != 0 && enc_.slice_map[row] == enc_.slice_map[row - 1]) continue;
    if (records == kCavlcHeaderRecords) break;  // The record area holds no more.
    cavlc_bits_.restWriteBits(true);
    cavlc_bits_.write_u(nal, 8);
    cavlc_bits_.write_ue(enc_.pic_width_in_mbs * row);
    // Header bits are stored from the top of each byte, so a partial last byte gives its upper
    // bits. At 13 bits the second byte is shifted right by 3 and five bits are written.
    for (uint32_t bit = 0; bit < slice_->header_len; bit += 8) {
      const uint32_t count = std::min(8u, slice_->header_len - bit);
      cavlc_bits_.write_u(slice_->header[bit / 8] >> (8 - count), count);
    }
    CavlcSliceHeaderRecord& record = enc_.cavlc_headers[records];
    // The length is taken before align, so the padding is not counted.
    record.bits = static_cast<uint32_t>(cavlc_bits_.total_bits());
    cavlc_bits_.align();
    const auto bytes = cavlc_bits_.bytes();
    // Clears bytes left by an earlier frame while keeping the length just stored.
    record = {.bits = record.bits, .bytes = {}};
    for (size_t i = 0; i < bytes.size() && i < kCavlcHeaderBytes; ++i)
      record.bytes[i] = ReverseByte(bytes[i]);
    ++records;
  }
  return records;
}

}  // namespace cendro
