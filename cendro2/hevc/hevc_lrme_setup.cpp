// The register groups of a separate LRME pass. They are the groups that the pipe programming
// writes itself when the low-resolution search runs inside the pipe pass; here they are written
// for the LRME context alone: its result and scaled-picture channels, its reference slots over
// the low-resolution references, its source read, lambda and mode words.
#include <algorithm>

#include "cendro2/hevc/CHEVCController.h"
#include "cendro2/hevc/hevc_lrme_words.h"
#include "cendro2/wire/encoder_registers.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {
namespace source_words = wire::source_channel;

// Bit 31 is common to both words and bit 0 makes the difference between them, which is why
// ProgramLrmeSlot sets bit 0 in the shadows.
constexpr uint32_t kOn = 0x80000001, kOff = 0x80000000;
// Readers of the slot words test bit 31 to see whether a slot is in use.
constexpr uint32_t kSlotTaken = 0xC0000000;
namespace low_res = wire::low_res_channels;
namespace ch = wire::dma_channel;
constexpr unsigned kLrmeSlots = low_res::kReferenceCount, kResultChannels = low_res::kResultCount;
/// The frame-kind hints whose list-0 reference is doubled into slot 1.
constexpr int32_t kDoubledHints[] = {4, 5};

}  // namespace

void CHEVCController::ResetLrmeChannels() {
  const hal::Window r = registers();
  for (uint32_t k = 0; k < kLrmeSlots; ++k) {
    r.write32(wire::lrme::kSelectors + 4 * k, 0);
    r.write32(low_res::Reference(k), kOff);
    r.write32(low_res::Result(2 * k), 0);
    r.write32(low_res::Result(2 * k + 1), 0);
  }
}

void CHEVCController::ProgramLrmeResults() {
  const hal::Window r = registers();
  const uint32_t w = enc_.width, h = enc_.height;
  // 96 bytes for each 32-pixel column, rounded up to 64, times the number of 32-pixel rows halved
  // and rounded up. For 1920x1080 that is 60 * 96 = 5760 bytes by 17, or 97920.
  const uint32_t size = ((((w + 31) / 32) * 96 + 63) & ~63u) * (((h + 31) / 32 + 1) / 2);
  for (uint32_t c = 0; c < kResultChannels; ++c) {
    // A base of zero leaves the address register as it was, while the size and the cleared word
    // are still written.
    if (dma_bases_[c] != 0) r.write32(low_res::Result(c) + ch::kAddress, dma_bases_[c]);
    r.write32(low_res::Result(c) + ch::kSize, size);
    r.write32(low_res::Result(c) + low_res::kResultCleared, 0);
  }
}

// Binds one entry of a reference list to one search slot: it records the slot word, sets the
// shadows, points the read channel at the entry's low-resolution luma and switches on the slot's
// two result channels.
void CHEVCController::ProgramLrmeSlot(const wire::CENDRO_PICMGMT_PARAMS& picture, unsigned list,
                                      uint32_t entry, unsigned slot) {
  const hal::Window r = registers();
  // The same formula as the size word of the scaled picture in ProgramLrmeScaledPicture, so
  // references are read with the layout they were written in. A width of 1920 gives 7680, a
  // multiple of 256.
  const uint32_t stride = (((enc_.width * 4 + 124) & ~127u) + 192) & ~255u;
  const wire::PicMgmtReferenceList& references = picture.references[list];
  const bool doubled =
      list == 0 && std::ranges::find(kDoubledHints, kind_hint_) != std::end(kDoubledHints);
  const auto take = [&](unsigned s) {
    // Replaces the list bit and the index field and keeps the remaining bits. Entry 2 of list 1 in
    // an empty word gives 0xC0020001.
    slot_words_[s] = (slot_words_[s] & ~0xF0001u) | (entry << 16 & 0xF0000) | kSlotTaken | list;
    luma_shadows_[s] |= 1;
    if (enc_.chroma_format_idc != 0) chroma_shadows_[s] |= 1;
  };
  take(slot);
  // Slot 1 then names the same list and entry as the slot itself, and below its channel gets the
  // same address.
  if (doubled) take(1);
  r.write32(wire::lrme::kSelectors + 4 * slot, kSlotTaken);
  if (list == 0) {
    Print("HEVC COMMON:: encoder_ref_addr_luma_msb[%d][%d] = 0x%08x lsb = 0x%08x\n", list, entry,
          references.luma_msb[entry], references.luma_lsb[entry]);
    Print("HEVC COMMON:: encoder_ref_addr_chroma_msb[%d][%d] = 0x%08x lsb = 0x%08x\n", list, entry,
          references.chroma_msb[entry], references.chroma_lsb[entry]);
    Print("HEVC COMMON:: low_res_ref_addr_luma[%d][%d]:%08x\n", list, entry,
          references.low_res_luma[entry]);
  }
  const auto read_channel = [&](uint32_t channel, unsigned s) {
    r.write32(channel, uint32_t{low_res_attribute_} << 16 | luma_shadows_[s]);
    r.write32(channel + ch::kAddress, references.low_res_luma[entry]);
    r.write32(channel + ch::kSize, stride);
  };
  read_channel(low_res::Reference(slot), slot);
  if (doubled) read_channel(low_res::Reference(1), 1);
  // The slot's two result channels.
  r.write32(low_res::Result(2 * slot), kOn);
  r.write32(low_res::Result(2 * slot + 1), kOn);
}

void CHEVCController::ProgramLrmeReferences(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.lrme_context_id).slice;
  if (slice.slice_type == SliceType::kI) return;
  // Global motion searches around one list-0 reference only.
  if (global_motion_ && slice.num_ref_idx_active_minus1[0] > 0)
    slice.num_ref_idx_active_minus1[0] = 0;
  unsigned slot = 0;
  for (unsigned list = 0; list < 2; ++list) {
    // A last index of -1 makes the loop run zero times, which keeps list 1 out of P slices.
    const int32_t last =
        list == 1 && slice.slice_type != SliceType::kB ? -1 : slice.num_ref_idx_active_minus1[list];
    // Slots run on across the lists: a B slice with two entries in list 0 and one in list 1 fills
    // slots 0, 1 and 2. Entries beyond kLrmeSlots are not searched.
    for (int32_t entry = 0; entry <= last && slot < kLrmeSlots; ++entry)
      ProgramLrmeSlot(picture, list, static_cast<uint32_t>(entry), slot++);
  }
}

// Sets the start row and the number of rows for this run of the pass, in macroblock rows.
void CHEVCController::ProgramLrmeRows() {
  const hal::Window r = registers();
  const uint32_t rows = enc_.pic_height_in_mbs;
  // The full height is stored back in enc_, so later readers of the context height see it too.
  if (enc_.context_height_in_mb == 0) enc_.context_height_in_mb = rows;
  r.write32(wire::pipe_geometry::kRowWord, enc_.lrme_restart_row & 0xFF);
  r.write32(wire::lrme::kStartRow, enc_.lrme_restart_row & 0xFF);
  uint32_t h = enc_.context_height_in_mb;
  // When fewer than six rows would remain after this run, it is stretched to the picture's end.
  // With 68 rows, starting at 0, a height of 64 becomes 68, since 68 < 70, while a height of 32
  // stays. A start at or past the end gives 0.
  if (rows < enc_.lrme_restart_row + h + 6)
    h = rows > enc_.encode_row_init ? rows - enc_.encode_row_init : 0;
  r.write32(wire::motion_est::kOption, me_option_);
  // Rounds up to a multiple of four, so 67 becomes 68; a result of zero is written as 2 below.
  const uint32_t height = (h + 3) & 0x1FC;
  for (const uint32_t offset : {wire::lrme::kPipeContextHeight, wire::motion_est::kContextHeight,
                                wire::lrme::kContextHeight})
    r.write32(offset, height != 0 ? height : 2);
}

void CHEVCController::ProgramLrmeSource(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const wire::PicMgmtSource& source = picture.source;
  // Both sides must exceed 4096; a picture of 8192x4096 does not count as large.
  const uint32_t large = large_all_intra_ && enc_.width > 4096 && enc_.height > 4096 ? 1 : 0;
  r.write32(wire::lrme::kSource + source_words::kFormat,
            uint32_t{pix_pck_} << 16 | (enc_.pixel_format_code & 0xFF) << 8);
  r.write32(wire::lrme::kSourceLumaAddress, source.encoder_addr_src_luma);
  // The crop and the luma origin are added, with x in the low half and y in the high half: x = 8
  // and y = 2 give 0x20008.
  r.write32(wire::lrme::kSource + source_words::kCrop,
            ((source.crop_x + source.luma_x) & 0xFFFF) | (source.crop_y + source.luma_y) << 16);
  // A compressed source puts its payload value in the stride register, and its header start and
  // end go to two registers of their own.
  r.write32(wire::lrme::kSourceLumaStride,
            compressed_source_ ? source.luma_payload : source.stride_source_luma);
  if (compressed_source_) {
    r.write32(wire::lrme::kSource + source_words::kHeader, source.luma_header);
    r.write32(wire::lrme::kSource + source_words::kHeaderEnd,
              source.luma_header + source.luma_header_size);
  }
  r.write32(wire::lrme::kSource + source_words::kLayout,
            (source.luma_mode & 3u) | large << 2 | (source.luma_enable & 1u) << 8 |
                (compressed_source_ ? 0x80000000u : 0x400u));
  // The channel is switched on after its address, crop and layout are written.
  r.write32(wire::lrme::kSource, kOn);
}

void CHEVCController::ProgramLrmeScaledPicture(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const uint32_t width_in_mbs = ((enc_.width + 31) / 16) & ~1u;
  // The write starts at the run's first row. For a width of 1920 a group of four macroblock rows
  // takes 30 * 0x100 = 7680 bytes, so an initial row of 34 lands 8 * 7680 = 61440 bytes in.
  r.write32(
      low_res::kScaledLuma + ch::kAddress,
      picture.low_res_reference + (enc_.encode_row_init / 4) * ((width_in_mbs + 3) / 4) * 0x100);
  r.write32(low_res::kScaledLuma + ch::kSize, (((enc_.width * 4 + 124) & ~127u) + 192) & ~255u);
  r.write32(low_res::kScaledLuma, kOn | uint32_t{low_res_attribute_} << 16);
  r.write32(low_res::kScaledLuma + low_res::kCounters, 0);
  // Progress and counter words exist once per context. Zeroing this context's words lets
  // AccumulateLrmeResults read the counts of this run alone, and leaves the other context's words
  // untouched.
  const uint32_t context = 4 * enc_.lrme_context_id;
  for (uint32_t c = 0; c < kResultChannels; ++c) {
    const uint32_t channel = low_res::Result(c);
    r.write32(channel + ch::kConfigA, low_res::ResultConfigA(c));
    r.write32(channel + ch::kConfigB, low_res::ResultConfigB(c));
    r.write32(channel + ch::kProgress + context, 0);
    r.write32(channel + low_res::kCounters + context, 0);
  }
  for (uint32_t k = 0; k < low_res::kReferenceCount; ++k)
    r.write32(low_res::Reference(k) + ch::kConfigB, low_res::kReferenceConfigB[k]);
}

void CHEVCController::ProgramLrmeSearch() {
  const hal::Window r = registers();
  // Uses the QP that TakeLrmeContext stored for the same look-ahead pass index; each of the four
  // words then fills a group of four registers.
  const std::array<uint32_t, 4> lambda =
      LrmeLambdaWords(lrme_lambda_scale_, enc_.qp[enc_.lookAheadPassRcIndex != 0]);
  for (uint32_t k = 0; k < 4; ++k) {
    r.write32(wire::lrme::kMotionCosts + 4 * k, lambda[0]);
    r.write32(wire::lrme::kMotionCosts + wire::lrme::kMotionCostStride + 4 * k, lambda[1]);
    r.write32(wire::lrme::kMotionCosts + 2 * wire::lrme::kMotionCostStride + 4 * k, lambda[2]);
    r.write32(wire::lrme::kMotionCosts + 3 * wire::lrme::kMotionCostStride + 4 * k, lambda[3]);
  }
  const HEVC_SLICE_HEADER_PARAMS& slice = context(enc_.lrme_context_id).slice;
  // Bit 0 is the codec, bit 2 marks 10-bit video, bits 4 and 5 hold the slice type, 12 and 13
  // global motion, 16 to 18 the hint and 21 to 26 the mode option; bit 20 is always set. A second
  // register below takes the same word.
  const uint32_t mode = (enc_.codec_type & 1) | (enc_.bit_depth == 10 ? 4u : 0u) |
                        (static_cast<uint32_t>(slice.slice_type) & 3) << 4 | 0x100000 |
                        (global_motion_ ? 0x3000u : 0u) |
                        (static_cast<uint32_t>(lrme_hint_) & 7) << 16 |
                        (lrme_mode_option_ & 0x3F) << 21;
  r.write32(wire::lrme::kMode, mode);
  r.write32(wire::lrme::kPipeMode, mode);
  r.write32(wire::lrme::kSource + ch::kConfigA, 0x20000C0);
  r.write32(wire::lrme::kSource + ch::kConfigB, 0x18000C0);
  r.write32(low_res::kScaledLuma + ch::kConfigA, 8);
  r.write32(low_res::kScaledLuma + ch::kConfigB, 0x2D00006);
  r.write32(wire::lrme::kSource + source_words::kOption, lrme_source_option_ & 3);
}

}  // namespace cendro
