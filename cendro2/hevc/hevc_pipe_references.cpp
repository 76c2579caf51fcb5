// The pipe's reference slots for one run of an HEVC picture: the slot words, the engines' and the
// parameter registers' copies, each slot's luma, chroma and low-resolution read channels, and the
// explicit weights of the slots when the low-resolution pass runs inside the pipe.
//
// A slot word holds bit 31 valid, bit 30 set by this programming, the reference index in bits 16
// to 19 and the list in bit 0; in the global-motion mode bits 20 to 28 keep the slot's motion.
#include <algorithm>

#include "base/arithmetic.h"
#include "cendro2/flow/inverse_weights.h"
#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/wire/encoder_registers.h"

namespace cendro {
namespace {

constexpr uint32_t kOn = 0x80000001;
constexpr uint32_t kSlotValid = 0xC0000000;
constexpr uint32_t kSlotMotionBits = 0x1FF00000;
constexpr uint32_t kReferenceLuma = wire::picture_channels::kReferenceLuma,
                   kReferenceChroma = wire::picture_channels::kReferenceChroma;
constexpr uint32_t kSecondPlane = wire::picture_channels::kReferenceSecondChroma;
namespace low_res = wire::low_res_channels;
namespace fetch = wire::fetch_units;
constexpr uint32_t kChannelStride = wire::dma_channel::kStride;
constexpr uint32_t kCompressionWord = 0x2000503;
/// The parameter registers' weighted-prediction word, and each reference slot's three weight
/// words (luma, Cb, Cr).
namespace parameters = wire::hevc_parameters;
constexpr uint32_t kWeightedPredictionWord = parameters::Register(parameters::kWeightedPrediction);
constexpr uint32_t kWeightRegisters = parameters::Register(parameters::kSlotWeights);
constexpr uint32_t kWeightSlotStride = 4 * parameters::kSlotWeightWords;

// In these two modes a list 0 reference fills slot 1 as well as its own.
bool DuplicatesFirstSlot(uint32_t search_range) { return search_range == 4 || search_range == 5; }

}  // namespace

// Rounds width * 4 up to a multiple of 256 in two steps. Adding 0x7C suffices for the step to 128
// because the product is a multiple of 4, and 0xC0 for the next because the value is then a
// multiple of 128. A width of 1928 goes 7712, 7808, 7936.
uint32_t CHEVCController::LowResStride() const {
  return (((enc_.width * 4 + 0x7C) & ~127u) + 0xC0) & ~255u;
}

uint32_t CHEVCController::CompressedHeaderStride() const {
  return (enc_.pic_width_in_mbs * 32 + 0x7F) & ~127u;
}

uint32_t CHEVCController::CompressedPayloadSize() const {
  const uint32_t depth = sps().bit_depth_luma_minus8 + 8;
  // Units of 8 lines, rounded up to a multiple of 4, plus one. For 120 by 68 macroblocks at 8 bits
  // this is 137, and 120 * 8 * 137 * 16 = 2104320 is already a multiple of 512. The mask below
  // leaves 25 bits, so the multiplication by 16 fits in 32.
  const uint32_t rows = (((enc_.pic_height_in_mbs * 16 + 31) >> 3) & ~3u) | 1;
  return base::AlignUp(((enc_.pic_width_in_mbs * depth * rows) & 0x1FFFFFF) * 16, 512u);
}

uint32_t CHEVCController::SecondChromaPlaneSize() const {
  // The width in units of 16, rounded up to an even number: 1928 gives 122, and 4:2:0 then returns
  // 122 * 32 = 3904.
  const uint32_t units = ((enc_.width + 31) >> 4) & ~1u;
  const uint32_t format = enc_.chroma_format_idc;
  return units * (format == 3 ? 128 : format == 2 ? 64 : 32);
}

// Spreads the references over the four slots, list 0 first, and drops those beyond four. The
// result channels are switched off before ProgramSlot switches its own back on; the reverse order
// would disable slots in use. ProgramPipeWeights later decodes the slot_words_ left here.
void CHEVCController::ProgramReferences(const wire::CENDRO_PICMGMT_PARAMS& picture, uint32_t l0,
                                        uint32_t l1) {
  const hal::Window r = registers();
  std::array<unsigned, 4> order{0, 1, 2, 3};
  // Interleaves the lists: list 0 takes slots 0 and 2, list 1 takes slots 1 and 3. With four
  // references no slot is left over, so the clearing loop below, which counts from total, does not
  // touch them.
  if (search_range_ == 6 && l0 == 2 && l1 == 2) order = {0, 2, 1, 3};
  for (uint32_t k = 0; k < kLowResContextChannels; ++k) r.write32(low_res::ResultInput(k), 0);
  const uint32_t total = std::min(l0 + l1, 4u);
  for (uint32_t j = 0; j < total; ++j) {
    const bool list1 = j >= l0;
    ProgramSlot(picture.references[list1 ? 1 : 0], list1, list1 ? j - l0 : j, order[j]);
  }
  // Reads the words ProgramSlot has just stored; a slot not taken in this call goes out as
  // slot_words_ already held it.
  for (uint32_t s = 0; s < 4; ++s)
    r.write32(wire::pipe_geometry::kSelectors + 4 * s, slot_words_[s]);
  // In the duplicating modes slot 1 is in use even when total is 1, and clearing from total on
  // would erase the copy.
  if (!DuplicatesFirstSlot(search_range_)) {
    for (uint32_t s = total; s < 4; ++s) {
      r.write32(fetch::kSlotWords + 4 * s, 0);
      r.write32(fetch::kMotionWords + 4 * s, 0);
      if (second_engine_) {
        r.write32(fetch::SecondSet(fetch::kSlotWords) + 4 * s, 0);
        r.write32(fetch::SecondSet(fetch::kMotionWords) + 4 * s, 0);
      }
      r.write32(wire::hevc_slot_words::kParameters + 4 * s, 0);
    }
  }
  // Without references the channels stay off but still get their size.
  if (total == 0) {
    for (uint32_t k = 0; k < kLowResContextChannels; ++k) {
      r.write32(low_res::ResultInput(k), 0);
      r.write32(low_res::ResultInput(k) + wire::dma_channel::kSize, LowResResultSize());
    }
  }
}

// Gives slot s one list entry: first the slot words for the fetch units, the parameters and the
// engines in use, then the channel words and the addresses. In the duplicating modes a list 0
// entry repeats its slot words and luma channel for slot 1.
void CHEVCController::ProgramSlot(const wire::PicMgmtReferenceList& list, bool list1,
                                  uint32_t index, unsigned s) {
  const hal::Window r = registers();
  const uint32_t chroma = enc_.chroma_format_idc != 0 ? 1 : 0;
  // List 1, index 1 gives 0xC0010001.
  const uint32_t v = (index << 16 & 0xF0000) | kSlotValid | (list1 ? 1u : 0u);
  // Keeps the motion bits of the stored word and replaces the rest. The shadows' lowest bit is set
  // for the channels in use; in monochrome the chroma shadow stays as it was.
  const auto take_slot = [&](unsigned slot) {
    slot_words_[slot] = (slot_words_[slot] & kSlotMotionBits) | v;
    luma_shadows_[slot] |= 1;
    chroma_shadows_[slot] |= chroma;
  };
  take_slot(s);
  const bool duplicate = !list1 && DuplicatesFirstSlot(search_range_);
  if (duplicate) take_slot(1);
  r.write32(fetch::kSlotWords + 4 * s, v);
  if (!list1) r.write32(fetch::kSlotWords + 4, v);
  r.write32(fetch::kMotionWords + 4 * s, 0);
  if (second_engine_) {
    r.write32(fetch::SecondSet(fetch::kSlotWords) + 4 * s, v);
    r.write32(fetch::SecondSet(fetch::kMotionWords) + 4 * s, 0);
    if (duplicate) r.write32(fetch::SecondSet(fetch::kSlotWords) + 4, v);
  }
  if (!list1) r.write32(wire::pipe_control::kFixedWord, wire::pipe_control::kFixedWordValue);
  // With a separate low-resolution pass the words carry the motion it found: list 0 that of its
  // own slot, list 1 that of slot 1.
  uint32_t with_motion = v;
  if (lrme_enabled_) {
    const _globalMotionDetector_t& motion = weights_.global_motion(list1 ? 1 : std::min(s, 1u));
    // Signed values are cut to five bits for x and four for y, so that a negative one does not
    // spill into the neighbouring fields: x = -3 and y = 2 add 0x05D00000. The result goes to the
    // registers and not into slot_words_.
    with_motion |= (static_cast<uint32_t>(motion.coarse_x) & 0x1F) << 20 |
                   (static_cast<uint32_t>(motion.coarse_y) & 0xF) << 25;
    r.write32(wire::hevc_slot_words::kModeDecision + 4 * (list1 ? 1 : s), with_motion);
  }
  r.write32(wire::hevc_slot_words::kParameters + 4 * s, with_motion);
  if (duplicate) r.write32(wire::hevc_slot_words::kParameters + 4, with_motion);
  if (!lrme_enabled_) r.write32(wire::lrme::kSelectors + 4 * s, kSlotValid);

  const uint32_t luma = kReferenceLuma + kChannelStride * s;
  r.write32(luma, luma_shadows_[s] | uint32_t{reference_attribute_} << 16 | 0x10000000);
  if (duplicate)
    r.write32(kReferenceLuma + kChannelStride,
              luma_shadows_[1] | uint32_t{reference_attribute_} << 16 | 0x10000000);
  if (chroma != 0) r.write32(kReferenceChroma + kChannelStride * s, chroma_shadows_[s]);
  if (!lrme_enabled_)
    r.write32(low_res::Reference(s), luma_shadows_[s] | uint32_t{low_res_attribute_} << 16);
  ProgramReferenceAddresses(list, list1, index, s);
  // The slot's two result channels, which the pipe reads, and writes when it runs the pass.
  r.write32(low_res::ResultInput(2 * s), kOn);
  r.write32(low_res::ResultInput(2 * s + 1), kOn);
  if (!lrme_enabled_) {
    r.write32(low_res::Result(2 * s), kOn);
    r.write32(low_res::Result(2 * s + 1), kOn);
  }
}

// Compressed luma needs both addresses: luma_lsb goes with the header stride, and luma_msb is the
// payload, whose second address lies CompressedPayloadSize() further on. Uncompressed luma uses
// luma_msb alone with the plain stride.
void CHEVCController::ProgramReferenceAddresses(const wire::PicMgmtReferenceList& list, bool list1,
                                                unsigned entry, unsigned s) {
  const hal::Window r = registers();
  Print("HEVC COMMON:: encoder_ref_addr_luma_msb[%d][%d] = 0x%08x lsb = 0x%08x\n", s, entry,
        list.luma_msb[entry], list.luma_lsb[entry]);
  Print("HEVC COMMON:: encoder_ref_addr_chroma_msb[%d][%d] = 0x%08x lsb = 0x%08x\n", s, entry,
        list.chroma_msb[entry], list.chroma_lsb[entry]);
  const auto luma_words = [&](uint32_t channel) {
    if (compressed_pictures_) {
      r.write32(channel + 0x08, list.luma_lsb[entry]);
      r.write32(channel + 0x0C, CompressedHeaderStride());
      r.write32(channel + 0x10, list.luma_msb[entry]);
      r.write32(channel + 0x14, list.luma_msb[entry] + CompressedPayloadSize());
      r.write32(channel + 0x18, kCompressionWord);
    } else {
      r.write32(channel + 0x08, list.luma_msb[entry]);
      r.write32(channel + 0x0C, ReferenceLumaStride());
    }
  };
  luma_words(kReferenceLuma + kChannelStride * s);
  if (!list1 && DuplicatesFirstSlot(search_range_)) luma_words(kReferenceLuma + kChannelStride);
  if (enc_.chroma_format_idc != 0) {
    const uint32_t chroma = kReferenceChroma + kChannelStride * s;
    r.write32(chroma + wire::dma_channel::kAddress, list.chroma_msb[entry]);
    r.write32(chroma + wire::dma_channel::kSize, ReferenceChromaSize());
    // Above 8 bits the samples have a second chroma plane, at chroma_lsb, with a channel of its
    // own.
    if (sps().bit_depth_luma_minus8 != 0) {
      const uint32_t plane = kSecondPlane + kChannelStride * s;
      r.write32(plane + wire::dma_channel::kAddress, list.chroma_lsb[entry]);
      r.write32(plane + wire::dma_channel::kSize, SecondChromaPlaneSize());
    }
  }
  if (!lrme_enabled_) {
    Print("HEVC COMMON:: low_res_ref_addr_luma[%d][%d]:%08x\n", s, entry, list.low_res_luma[entry]);
    const uint32_t channel = low_res::Reference(s);
    r.write32(channel + wire::dma_channel::kAddress, list.low_res_luma[entry]);
    r.write32(channel + wire::dma_channel::kSize, LowResStride());
  }
}

// The chroma delta is signed and takes four bits: weighted_pred_flag at 1, a denominator of 6 and
// a delta of -1 give 0xF601.
void CHEVCController::WriteWeightedPredictionWord(const CENDRO_PRED_WEIGHT_TABLE& table) {
  const HEVC_PICTURE_HEADER_PARAMS& pps = records_->pps;
  registers().write32(kWeightedPredictionWord,
                      uint32_t{pps.weighted_pred_flag} | uint32_t{pps.weighted_bipred_flag} << 1 |
                          (table.luma_log2_weight_denom & 7) << 8 |
                          (static_cast<uint32_t>(table.delta_chroma_log2_weight_denom) & 0xF)
                              << 12);
}

// Packs a weight into bits 0 to 7 and its offset into bits 16 to 25 for luma, Cb and Cr in turn.
// Luma weight 70 with offset -3 gives 0x03FD0046; the masks cut off the sign extension of negative
// values.
void CHEVCController::WriteSlotWeights(uint32_t slot, const CENDRO_PRED_WEIGHT_TABLE& table,
                                       unsigned list, unsigned index) {
  const hal::Window r = registers();
  const uint32_t at = kWeightRegisters + kWeightSlotStride * slot;
  const int32_t w = table.luma_weight[list][index], o = table.luma_offset[list][index];
  r.write32(at, (static_cast<uint32_t>(o) << 16 & 0x3FF0000) | (static_cast<uint32_t>(w) & 0xFF));
  for (unsigned c = 0; c < kChromaComponents; ++c) {
    const uint32_t weight = static_cast<uint8_t>(table.chroma_weight[list][index][c]);
    const uint32_t offset = static_cast<uint32_t>(table.chroma_offset[list][index][c]) & 0x3FF;
    r.write32(at + 4 + 4 * c, weight | offset << 16);
  }
}

// Must follow ProgramReferences for the same run, since the list and index of a slot are recovered
// from slot_words_. A slot 1 that duplicates list 0 thereby gets the same weights. weighted_slots_
// is counted afresh on each call.
void CHEVCController::ProgramPipeWeights(bool low_resolution_engine) {
  const hal::Window r = registers();
  const CENDRO_PRED_WEIGHT_TABLE& table = context(enc_.pipe_context_id).slice.wp;
  const uint32_t denominator = table.luma_log2_weight_denom;
  WriteWeightedPredictionWord(table);
  weighted_slots_ = 0;
  for (uint32_t s = 0; s < 4; ++s) {
    const uint32_t word = slot_words_[s];
    if ((word >> 31) == 0) continue;
    ++weighted_slots_;
    // Reverses the packing in ProgramSlot: 0xC0010001 is list 1, index 1.
    const unsigned list = word & 1, index = word >> 16 & 0xF;
    const int32_t w = table.luma_weight[list][index], o = table.luma_offset[list][index];
    WriteSlotWeights(s, table, list, index);
    // The scale that undoes the weight, and its reciprocal for the second consumer.
    const int32_t g = InverseLumaWeight(w, denominator);
    const uint32_t scale = InverseWeightWord(g, o);
    if (low_resolution_engine) r.write32(wire::lrme::kSlotScales + 4 * s, scale);
    r.write32(wire::motion_est::CostGroup(s) + wire::motion_est::kInverseWeight, scale);
    r.write32(wire::md_stage::kInverseWeights + 4 * s, SatdScale(g));
  }
}

}  // namespace cendro
