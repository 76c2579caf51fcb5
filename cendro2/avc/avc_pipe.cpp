// The register programming of one H.264 frame context: the pipe, the low-resolution pass and the
// entropy transcoder. Every pipe start follows the pipe reset, which leaves the units with the
// values that these routines expect (mode words 0x01000001, channels idle).
#include <algorithm>

#include "base/arithmetic.h"
#include "cendro2/avc/CAVCController.h"
#include "cendro2/avc/h264_slice_setup.h"
#include "cendro2/flow/inverse_weights.h"
#include "cendro2/wire/avc_registers.h"
#include "cendro2/wire/encoder_registers.h"
#include "cendro2/wire/mcpu_units.h"
#include "vrn/core/CLogger.h"

namespace cendro {
namespace {

namespace avc = wire::avc;
namespace ch = wire::dma_channel;
namespace geometry = wire::pipe_geometry;
namespace pictures = wire::picture_channels;
namespace source_words = wire::source_channel;

constexpr uint32_t kRun = ch::kRun, kIdle = ch::kIdle;
// The kept mask clears exactly the parts that ProgramReferences then sets: bits 31 and 30, the
// reference index in bits 16 to 19, and the list in bit 0. Reference 2 of list 1 thus reads
// 0xC0020001.
constexpr uint32_t kSelectorUsed = 0xC0000000, kSelectorKept = 0x3FF0FFFE;
/// What a selector word says: whether it is in use, its list and its reference in the list.
constexpr base::Bit kSelectorInUse{31}, kSelectorList{0};
constexpr base::Field kSelectorReference{.shift = 16, .width = 4};
constexpr uint32_t kOptionBits = wire::pipe_control::kOptionBits;
constexpr uint32_t kResetLowRes = 1u << 3;
constexpr uint32_t kPipeRun = wire::pipe_control::kRun;
namespace motion_est = wire::motion_est;
namespace fetch = wire::fetch_units;
constexpr uint32_t kSecondSearchEnable = fetch::SearchUnit(fetch::kSearchEnable, 1);
constexpr uint32_t kSecondSearchStart = fetch::SearchUnit(fetch::kSearchStart, 1);
namespace recon = wire::recon_channels;
namespace colocated = wire::colocated_channels;
namespace neighbours = wire::neighbour_channels;
namespace block_data = wire::block_data_channels;
namespace entropy = wire::entropy_channels;
namespace deblocking = avc::deblocking;
namespace unit_config = avc::unit_config;
namespace slice_level = avc::slice_words;
// The reference entries: the selector words of the slice-level block, the reference fetch and
// its motion search, MotionEst's per-reference words (list 1's 0x40 above list 0's) and its
// weights (three words an entry), and the second chroma plane's reference channels.
constexpr uint32_t kReferenceConstantValue = 16;
/// The run words of the encoder CPUs, in the order a direct start writes them.
constexpr uint32_t kDirectStartRunWords[] = {
    wire::LayoutOf(wire::McpuUnit::kMotionEst).control(),
    wire::LayoutOf(wire::McpuUnit::kCavlc).control(),
    wire::LayoutOf(wire::McpuUnit::kMbInput).control(),
    wire::LayoutOf(wire::McpuUnit::kIntraEst).control(),
    wire::LayoutOf(wire::McpuUnit::kModeDecision).control(),
    wire::LayoutOf(wire::McpuUnit::kReconLuma).control(),
    wire::LayoutOf(wire::McpuUnit::kReconChroma).control()};
// Pins both the addresses and their order, so a change in the unit layouts stops the build instead
// of sending a start to another register.
static_assert(kDirectStartRunWords[0] == 0x1188008 && kDirectStartRunWords[1] == 0x12C8008 &&
              kDirectStartRunWords[2] == 0x1168008 && kDirectStartRunWords[3] == 0x1242008 &&
              kDirectStartRunWords[4] == 0x1262008 && kDirectStartRunWords[5] == 0x1282008 &&
              kDirectStartRunWords[6] == 0x12A2008);
constexpr uint32_t kReferenceSecondChroma = pictures::kReferenceSecondChroma;
/// The recon index of a selector that is not in use.
constexpr uint32_t kUnusedRecon = 15;

// The low-resolution pass's channels: it reads its references and writes a result channel for
// each of them; the pipe reads the results back, and the pass writes its own reference for the
// next frame.
namespace low_res = wire::low_res_channels;
constexpr uint32_t kLowResReferences = low_res::kReferences;
constexpr uint32_t kLowResReferenceChannels = low_res::kReferenceCount;
constexpr uint32_t kLowResResults = low_res::kResults;
constexpr uint32_t kLowResResultChannels = low_res::kResultCount;
/// A reference's four result channels lie together.
constexpr uint32_t kResultChannelsPerReference = 4,
                   kResultReferenceStride = kResultChannelsPerReference * ch::kStride;
// The pipe's side of the result buffers. ProgramLowResResultInputs and ProgramLowResResults give
// channel k on both sides the same low_res_results address, so an index means the same buffer for
// the writer and the reader.
constexpr uint32_t kLowResResultInputs = low_res::kResultInputs;
constexpr uint32_t kLowResReferenceOutput = low_res::kScaledLuma;
/// Per-context words of a channel (4 bytes a context): offsets, and counters.
constexpr uint32_t kContextOffset = ch::kProgress, kContextCounter = low_res::kCounters;
/// Two words of a result channel that each programming clears.
constexpr uint32_t kResultClearedA = low_res::kResultCleared, kResultClearedB = 0x2C;

/// The QP-to-step table, from QP 12.
constexpr uint8_t kQuant[40] = {1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  4,  4,  4,
                                5,  6,  6,  7,  8,  9,  10, 11, 13, 14, 16, 18, 20, 23,
                                25, 29, 32, 36, 40, 45, 51, 57, 64, 72, 81, 91};
// QPs outside 12 to 51 take the nearest end of the table. The max comes before the subtraction
// because the values are unsigned and a QP of 5 would otherwise wrap. QP 5 gives 1, QP 30 gives
// entry 18, which is 8, and QP 51 gives 91.
uint32_t nQuant(uint32_t qp) { return kQuant[std::min(std::max(qp, 12u) - 12, 39u)]; }

// A register offset and its value in the channel table below. The entropy tables reuse the type
// differently: there the first member is the value for kConfigA and the second the value for
// kConfigB, both relative to the channel of the same index.
struct FixedWord {
  uint32_t offset;
  uint32_t value;
};
/// The configuration words of the pipe's channels, fixed by the hardware.
constexpr FixedWord kPipeChannelWords[] = {
    {colocated::kSource + ch::kConfigA, 0x03A00010},
    {colocated::kSource + ch::kConfigB, 0x02B40003},
    {neighbours::kInformationIn + ch::kConfigA, 0x03B00010},
    {neighbours::kInformationIn + ch::kConfigB, 0x02B70006},
    {neighbours::kPixelsIn + ch::kConfigA, 0x03C00010},
    {neighbours::kPixelsIn + ch::kConfigB, 0x02BD0008},
    {block_data::kFirmwareData + ch::kConfigA, 0x03D00010},
    {block_data::kFirmwareData + ch::kConfigB, 0x02C50003},
    {colocated::kDestination + ch::kConfigA, 0x01100008},
    {colocated::kDestination + ch::kConfigB, 0x033C0003},
    {neighbours::kInformationOut + ch::kConfigA, 0x01A80008},
    {neighbours::kInformationOut + ch::kConfigB, 0x03630006},
    {neighbours::kPixelsOut + ch::kConfigA, 0x01B00010},
    {neighbours::kPixelsOut + ch::kConfigB, 0x03690008},
    {block_data::kStatistics + ch::kConfigA, 0x01D00008},
    {block_data::kStatistics + ch::kConfigB, 0x03790003},
    {low_res::kScaledLuma + ch::kConfigA, 8},
    {low_res::kScaledLuma + ch::kConfigB, 0x02D00006},
};
constexpr uint32_t kEntropyOutputs[entropy::kAvcStreams] = {
    entropy::Stream(entropy::kAvcOutputs, 0), entropy::Stream(entropy::kAvcOutputs, 1),
    entropy::Stream(entropy::kAvcOutputs, 2), entropy::Stream(entropy::kAvcOutputs, 3)};
constexpr FixedWord kEntropyOutputWords[4] = {{0x01180010, 0x033F0004},
                                              {0x01280010, 0x03430004},
                                              {0x01380010, 0x03470004},
                                              {0x01480010, 0x034B0004}};
constexpr uint32_t kEntropyInputs[entropy::kAvcStreams] = {
    entropy::Stream(entropy::kAvcInputs, 0), entropy::Stream(entropy::kAvcInputs, 1),
    entropy::Stream(entropy::kAvcInputs, 2), entropy::Stream(entropy::kAvcInputs, 3)};
constexpr FixedWord kEntropyInputWords[4] = {{0x03400010, 0x029C0004},
                                             {0x03500010, 0x02A00004},
                                             {0x03600010, 0x02A40004},
                                             {0x03700010, 0x02A80004}};

/// The row stride of the low-resolution reference, for a picture `width` pixels wide.
uint32_t LowResStride(uint32_t width) { return ((width * 4 + 60) / 64 * 64 + 192) / 256 * 256; }

/// The bytes of each low-resolution result buffer.
uint32_t LowResResultSize(uint32_t width, uint32_t height) {
  // A row holds 24 bytes for each macroblock column, rounded up to 64, and one such row serves
  // four macroblock rows. At 1920x1080 that is 120 * 24 = 2880 bytes, already a multiple of 64,
  // times 17 rows for 68 macroblock rows: 48,960 bytes.
  return ((width + 15) / 16 * 24 + 63) / 64 * 64 * (((height + 15) / 16 + 3) / 4);
}

// Profiles 66 (Baseline) and 77 (Main) give 0 and 1 in the field at bit 4, and any other profile
// gives 2. The value is already in position, so callers OR it in without a shift.
uint32_t ProfileBits(uint32_t profile_idc) {
  return profile_idc == 66 ? 0 : profile_idc == 77 ? 16 : 32;
}

// The chroma format in bits 10 and 11. Monochrome is sent as format 1 with the extra bit 15:
// format 0 gives 0x8400, format 1 gives 0x400 and format 3 gives 0xC00. Callers place the search
// range in bits 12 to 14, which this leaves free.
uint32_t ChromaBits(uint32_t chroma_format_idc) {
  return chroma_format_idc == 0 ? (1u << 10 | 1u << 15) : (chroma_format_idc & 3) << 10;
}

// Chroma bytes per macroblock row, at twice the bytes that 8-bit samples need: 1920 pixels in
// 4:2:0 give 120 * 128 = 15,360. Monochrome and unknown formats give 0.
uint32_t ChromaStride(uint32_t chroma_format_idc, uint32_t width) {
  const uint32_t columns = (width + 15) / 16;
  switch (chroma_format_idc) {
    case 1:
      return columns * 128;
    case 2:
      return columns * 256;
    case 3:
      return columns * 512;
    default:
      return 0;
  }
}

}  // namespace

// Gives the number of macroblock rows for this context, starting from the requested height or,
// when that is 0, the whole picture. If fewer than 6 rows would be left over, they are taken
// along; the result is then rounded up to 4 and raised to at least 6. With 68 rows from row 0, a
// request for 64 leaves 4 and becomes 68, and a request for 30 becomes 32. A 45-row picture yields
// 48, so the result can exceed the rows that exist.
uint32_t CAVCController::ContextHeight() const {
  uint32_t c0 = enc_.context_height_in_mb != 0 ? enc_.context_height_in_mb : enc_.pic_height_in_mbs;
  const uint32_t remaining = enc_.pic_height_in_mbs - enc_.encode_row_init;
  uint32_t c = remaining - c0 < 6 ? remaining : c0;
  c = std::max(base::AlignUp(c, 4u), 6u);
  if (c != c0) Print("AVC COMMON:: Adjusting contextHeight new = %d old = %d\n", c, c0);
  return c;
}

void CAVCController::WriteList(const RegisterWrite* list, size_t count) {
  for (size_t i = 0; i < count; ++i) registers().write32(list[i].offset, list[i].value);
}

// Programs the pipe for one context and starts it. The steps share state: ProgramReferences fills
// selectors_, which the deblocking and motion-weight steps read, and ProgramSliceWords stores the
// words that SetTranscode later needs for this context. All programming comes before the start
// bit, and the stages are started last.
void CAVCController::setPipe(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  Print("+ CAVCController::SetPipe\n");
  // Just a pointer is kept, which StartPipeStages may use to configure the CPUs, so the picture
  // has to outlive this call. The next two values are saved for ProgramSliceWords, which does not
  // receive the picture.
  current_picture_ = &picture;
  colocated_source_ = picture.encoder_addr_src_colo;
  frame_option_ = picture.rc_update.frame_option;
  enc_.pass_two = picture.rc_update.pass_word == 2;
  r.write32(kPipeRun, 1);
  // Comes before the CPU blocks are built, since their second feature word reads the flat-area and
  // extreme-luma switches that this step may concern.
  ApplySnrMode(picture);
  ProgramFixedChannelWords();
  // True when the low-resolution pass is not run along with this pipe, which bit 3 of the control
  // word reports. The parity of the context fills bits 1 and 2 together: context 3 with its own
  // pass gives 6 | 8 = 14.
  const bool own_pass = enc_.large_picture_mode != 0 || enc_.low_res_me_enable;
  r.write32(wire::pipe_control::kControl, (enc_.pipe_context_id & 1) * 6 | (own_pass ? 8 : 0));
  ProgramNeighbourRings(enc_.encode_row_init != 0);
  ProgramModes();
  ProgramLowResResultInputs(picture);
  ProgramReferences(picture);
  ProgramRows();
  ProgramSource(picture);
  ProgramFirmwareDataChannels(picture);
  ProgramReconstruction(picture);
  ProgramColocated(picture);
  ProgramNeighbours();
  ProgramEntropyBuffers();
  ProgramFixedFormatWords();
  ProgramQp();
  ProgramSliceWords();
  ProgramModeWords();
  ProgramReconstructionUnits();
  ProgramDeblocking();
  ProgramLowResPart(picture);
  // The same control word as before, now with the start bit added, after the channels and units
  // have their settings. Setting the bit in the first write would start the pipe on unprogrammed
  // channels.
  r.write32(wire::pipe_control::kControl, (enc_.pipe_context_id & 1) * 6 | (own_pass ? 8 : 0) |
                                              wire::pipe_control::kStart.mask());
  r.write32(motion_est::kOption, 0);
  // Replaces the adjusted height that ProgramRows put in this register with the height as
  // requested. For a 45-row picture with no requested height the register goes from 48 to 45, so
  // this write has to stay after ProgramRows.
  r.write32(motion_est::kContextHeight,
            enc_.context_height_in_mb != 0 ? enc_.context_height_in_mb : enc_.pic_height_in_mbs);
  // A direct start triggers the CPUs by their run words in StartPipeStages, so their parameter
  // blocks have to be written beforehand.
  if (enc_.mcpu_direct_start && enc_.mcpu_enable) ConfigureMCPUs(picture);
  // When the pass belongs to this pipe, ProgramLowResPart has programmed it through setLRME with
  // start 0, and the start was left for this point. The word carries the run bit and the context's
  // parity, so an odd context writes 3.
  if (!enc_.low_res_me_enable && enc_.large_picture_mode == 0) {
    r.write32(wire::lrme::kPipeStart, 1 | (enc_.lrme_context_id & 1) * 2);
    r.write32(wire::lrme::kSourceGo, wire::lrme::kStart);
  }
  StartPipeStages();
  Print("- CAVCController::SetPipe\n");
}

void CAVCController::ApplySnrMode(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  if (slice_->slice_type != SliceType::kI || snr_mode_off_ != 0) return;
  SwitchFlatAreasForSnrMode(picture.snr_mode);
  Print("SNRModeDebug AVC: F %d Mode %d FA %d EL %d\n", picture.frame.frame_number.get(),
        picture.snr_mode, enc_.bFlatAreaLowQpEn, enc_.bExtremeLumaQPModEn);
}

// Writes channel settings that do not depend on the picture. They are repeated for each context,
// so a start does not rely on what an earlier one left in the registers.
void CAVCController::ProgramFixedChannelWords() {
  const hal::Window r = registers();
  r.write32(pictures::kSourceLuma + ch::kConfigB, 192);
  r.write32(pictures::kSourceChroma + ch::kConfigA, 0x00C00140);
  r.write32(pictures::kSourceChroma + ch::kConfigB, 0x00C000C0);
  r.write32(recon::kChromaConfigB, 0x02F60028);
  r.write32(recon::kChromaConfigA, 0x00780070);
  for (const FixedWord& word : kPipeChannelWords) r.write32(word.offset, word.value);
  for (uint32_t k = 0; k < kLowResResultChannels; ++k) {
    const uint32_t channel = kLowResResultInputs + ch::kStride * k;
    r.write32(channel + ch::kConfigA, low_res::ResultInputConfigA(k));
    r.write32(channel + ch::kConfigB, low_res::ResultInputConfigB(k));
  }
  for (unsigned k = 0; k < 4; ++k) {
    r.write32(kEntropyOutputs[k] + ch::kConfigA, kEntropyOutputWords[k].offset);
    r.write32(kEntropyOutputs[k] + ch::kConfigB, kEntropyOutputWords[k].value);
  }
}

// Points the pipe at the result buffers that the low-resolution pass fills. An address of 0 leaves
// the address register as it is, while the size is written in any case.
void CAVCController::ProgramLowResResultInputs(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const uint32_t size = LowResResultSize(enc_.width, enc_.height);
  for (uint32_t k = 0; k < kLowResResultChannels; ++k) {
    const uint32_t channel = kLowResResultInputs + ch::kStride * k;
    const uint32_t result = picture.low_res_results[k];
    Print("AVC COMMON:: low_res_results_saddr[%d]:%08x\n", k, result);
    if (result != 0) r.write32(channel + ch::kAddress, result);
    r.write32(channel + ch::kSize, size);
  }
  r.write32(wire::pipe_control::kFixedWord, wire::pipe_control::kFixedWordValue);
}

// Gives the first row and the height of this context to the units, each with its own field width:
// the row words take 8 bits and the restart row 12. The height masks drop bit 0, which loses
// nothing because ContextHeight returns an even number.
void CAVCController::ProgramRows() {
  const hal::Window r = registers();
  const uint32_t row = enc_.encode_row_init;
  const uint32_t height = ContextHeight();
  for (const uint32_t offset : {geometry::kRowWord, motion_est::kRowWord, fetch::kRowWord})
    r.write32(offset, row & 255);
  if (enc_.second_fetch_enable) r.write32(fetch::SecondSet(fetch::kRowWord), row & 255);
  r.write32(geometry::kRestartRow, row & 0xFFF);
  r.write32(motion_est::kOption, 0);
  r.write32(fetch::kContextHeight, height & 0x1FE);
  if (enc_.second_fetch_enable) r.write32(fetch::SecondSet(fetch::kContextHeight), height & 0x1FE);
  r.write32(motion_est::kContextHeight, height & 0x1FE);
  r.write32(geometry::kContextHeight, height & 0x1FFE);
}

void CAVCController::ProgramFixedFormatWords() {
  const hal::Window r = registers();
  if (enc_.ref_layout_option) {
    r.write32(pictures::kReferenceLuma + ch::kConfigA, 0xFE);
    r.write32(pictures::kReferenceLuma + ch::kStride + ch::kConfigA, 0xFE);
  }
  r.write32(recon::kLumaLayoutWords, 0x00480014);
  r.write32(recon::kLumaLayoutWords + 4, 0x005C0014);
  r.write32(recon::kLumaLayoutWords + 8, 0x00700004);
  r.write32(recon::kLumaLayoutWords + 12, 0x00740004);
  if (enc_.chroma_format_idc != 0) {
    r.write32(pictures::kReferenceChroma + ch::kConfigB, 0x05A80064);
    r.write32(pictures::kReferenceChroma + ch::kStride + ch::kConfigB, 0x060C0050);
    // The second chroma plane has channels of its own, which are set up only for luma deeper than
    // 8 bits. ProgramReferenceControls uses the same test, and the two have to agree.
    if (sps_.bit_depth_luma_minus8 != 0) {
      r.write32(kReferenceSecondChroma + ch::kConfigB, 0x06D40064);
      r.write32(kReferenceSecondChroma + ch::kStride + ch::kConfigB, 0x07380050);
    }
  }
}

void CAVCController::ProgramReconstructionUnits() {
  const hal::Window r = registers();
  WriteList(scaling_list_4x4_.data(), scaling_list_4x4_.size());
  WriteList(scaling_list_8x8_.data(), scaling_list_8x8_.size());
  r.write32(unit_config::kReconLumaTransform, enc_.mode_8x8_transform & 3);
  Print("AVC PIPE:: AVC_RECONLCONFIG_SKIPMODE %x\n", enc_.skip_mode_luma);
  r.write32(unit_config::kReconLumaSkipMode, enc_.skip_mode_luma);
  Print("AVC PIPE:: AVC_RECONCCONFIG_SKIPMODE %x\n", enc_.skip_mode_chroma);
  r.write32(unit_config::kReconChromaSkipMode, enc_.skip_mode_chroma);
  const auto& rounding =
      slice_->slice_type == SliceType::kI ? rounding_list_intra_ : rounding_list_inter_;
  // Writes entries 14 down to 1 and leaves entry 0 out, so both rounding lists need at least 15
  // entries. The index is unsigned, and stopping at 1 keeps it from wrapping below zero.
  for (unsigned i = 14; i >= 1; --i) r.write32(rounding[i].offset, rounding[i].value);
  WriteList(coeff_cancel_list_.data(), coeff_cancel_list_.size());
}

// Sets the loop filter and tells it which reconstructed pictures the two selectors refer to. It
// must follow ProgramReferences, which computes selectors_. Large-picture mode skips the enable
// and the control word but still writes the indices.
void CAVCController::ProgramDeblocking() {
  const hal::Window r = registers();
  if (enc_.large_picture_mode == 0) {
    r.write32(deblocking::kEnable, 1);
    // The two offsets are signed and go in as 4-bit two's complement. An idc of 0 with an alpha
    // offset of -2 and a beta offset of 3 gives 14 << 16 | 3 << 20 = 0x3E0000. The mask is what
    // keeps the sign bits of a negative offset out of the neighbouring fields.
    const uint32_t deblock = (slice_->disable_deblocking_filter_idc & 3) |
                             (static_cast<uint32_t>(slice_->slice_alpha_c0_offset_div2) & 15)
                                 << 16 |
                             (static_cast<uint32_t>(slice_->slice_beta_offset_div2) & 15) << 20;
    Print("AVC PIPE:: DeblockControl.all %x\n", deblock);
    r.write32(deblocking::kControl, deblock);
  }
  const uint32_t first = (selectors_[0] & (1u << 31)) != 0 ? recon_index_[0] : kUnusedRecon;
  // The second selector can be either the first reference of list 1 or a second reference of list
  // 0, and each case has its own index. One reference in each list gives 0xC0000001 and
  // recon_index_[1]; two in list 0 give 0xC0010000 and recon_index_[2].
  const uint32_t second = (selectors_[1] & (1u << 31)) != 0
                              ? ((selectors_[1] & 1) != 0 ? recon_index_[1] : recon_index_[2])
                              : kUnusedRecon;
  r.write32(deblocking::kReconIndices, first);
  r.write32(deblocking::kReconIndices + deblocking::kReconIndexCopy, first);
  r.write32(deblocking::kReconIndices + 4, second);
  r.write32(deblocking::kReconIndices + deblocking::kReconIndexCopy + 4, second);
  r.write32(deblocking::kCleared, 0);
  r.write32(deblocking::kCleared + 4, 0);
}

// Settles how the low-resolution pass relates to this pipe. With low_res_me_enable it is run
// separately through setLRME, so only an option bit is set here. In large-picture mode its source
// is idled. Otherwise it is programmed as part of this context.
void CAVCController::ProgramLowResPart(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  if (enc_.low_res_me_enable) {
    r.set32(kOptionBits, 1u << 2);
    return;
  }
  if (enc_.large_picture_mode != 0) {
    r.clear32(kOptionBits, 1u << 1);
  } else {
    r.set32(kOptionBits, 1u << 1);
  }
  r.set32(kOptionBits, 1u << 2);
  // Set before setLRME is called, because that routine takes the context for its per-context
  // registers from here.
  enc_.lrme_context_id = enc_.pipe_context_id;
  if (enc_.large_picture_mode != 0) {
    r.write32(wire::lrme::kSource, kIdle);
    r.write32(kLowResReferenceOutput, (channel_option(0) & 255) << 16);
  } else {
    // No stage record is needed, since setLRME looks at it only when low_res_me_enable is set,
    // which is excluded here. Start 0 leaves the launch to setPipe, after its own start bit.
    setLRME(nullptr, picture, 0);
  }
}

// Sets where the neighbour rings are read and written. A fresh frame starts at 0 with row size 0.
// A restarted one resumes at the group of four macroblock rows that holds its first row, with the
// input one group behind the output.
void CAVCController::ProgramNeighbourRings(bool restarted) {
  const hal::Window r = registers();
  const uint32_t W = enc_.pic_width_in_mbs;
  const uint32_t info_ring = W * 64, pixel_ring = std::max(W * 1024, 16384u);
  if (!restarted) {
    for (const uint32_t offset : {neighbours::kInformationIn + neighbours::kRowSize,
                                  neighbours::kPixelsIn + neighbours::kRowSize,
                                  neighbours::kInformationIn + neighbours::kStartOffset,
                                  neighbours::kPixelsIn + neighbours::kStartOffset,
                                  neighbours::kInformationOut + neighbours::kRowSize,
                                  neighbours::kPixelsOut + neighbours::kRowSize,
                                  neighbours::kInformationOut + neighbours::kStartOffset,
                                  neighbours::kPixelsOut + neighbours::kStartOffset})
      r.write32(offset, 0);
    return;
  }
  // For 120 columns and restart row 20 this is 5. The pixel ring holds 122,880 bytes, four groups
  // of 30,720, so the input starts at 4 * 30,720, which wraps to 0, and the output at 5 * 30,720,
  // which wraps to 30,720. The information ring holds one group, so both its offsets come out as
  // 0. The subtraction below is unsigned and needs a restart row of at least 4.
  const uint32_t rows = enc_.encode_row_init / 4;
  r.write32(neighbours::kInformationIn + neighbours::kRowSize, W * 64);
  r.write32(neighbours::kPixelsIn + neighbours::kRowSize, W * 256);
  r.write32(neighbours::kInformationIn + neighbours::kStartOffset,
            base::Remainder((rows - 1) * W * 64, info_ring));
  r.write32(neighbours::kPixelsIn + neighbours::kStartOffset,
            base::Remainder((rows - 1) * W * 256, pixel_ring));
  r.write32(neighbours::kInformationOut + neighbours::kRowSize, W * 64);
  r.write32(neighbours::kPixelsOut + neighbours::kRowSize, W * 256);
  r.write32(neighbours::kInformationOut + neighbours::kStartOffset,
            base::Remainder(rows * W * 64, info_ring));
  r.write32(neighbours::kPixelsOut + neighbours::kStartOffset,
            base::Remainder(rows * W * 256, pixel_ring));
}

// Writes the picture's format, slice type and dimensions to the pipe, the fetch units and
// MotionEst. The words are built separately because the units place some of the fields
// differently.
void CAVCController::ProgramModes() {
  const hal::Window r = registers();
  const uint32_t slice_type = static_cast<uint32_t>(slice_->slice_type) & 3;
  const uint32_t codec = enc_.codec_type & 1;
  const uint32_t chroma = ChromaBits(enc_.chroma_format_idc);
  const uint32_t range = enc_.search_range[0] & 7;
  r.write32(avc::pipe::kMode, 64 | codec | (sps_.bit_depth_luma_minus8 != 0 ? 2 : 0) |
                                  (sps_.bit_depth_chroma_minus8 != 0 ? 4 : 0) |
                                  (enc_.wide_picture ? 1u : 0u) << 4 | slice_type << 8 | chroma |
                                  range << 12);
  const uint32_t W = enc_.pic_width_in_mbs, H = enc_.pic_height_in_mbs;
  r.write32(geometry::kMbSize, (W & 0x1FFF) | (H & 0x1FFF) << 16);
  // Taken from the pixel dimensions and rounded up to whole macroblocks, height in the upper half:
  // 1920x1080 gives 68 << 16 | 120 = 0x00440078.
  const uint32_t size =
      ((enc_.height + 15) / 16 & 0x1FFF) << 16 | ((enc_.width + 15) / 16 & 0x1FFF);
  r.write32(fetch::kPictureSize, size);
  r.write32(fetch::kLowResPictureSize, size);
  if (enc_.second_fetch_enable) {
    r.write32(fetch::SecondSet(fetch::kPictureSize), size);
    r.write32(fetch::SecondSet(fetch::kLowResPictureSize), size);
  }
  // Search range 7 is sent to MotionEst as 0, although the pipe's own mode word above carries it
  // unchanged.
  r.write32(motion_est::kMode,
            chroma | codec | slice_type << 8 | 80 | (range != 7 ? range << 12 : 0));
}

// Gives each reference an entry number n, list 0 first and up to four entries in total. List 1 is
// used only if list 0 filled fewer than two. The first two entries also define selectors_ and the
// channel controls, which later steps read. One reference in each list gives selectors 0xC0000000
// and 0xC0000001; with both counts at -1 nothing is entered and the selectors stay 0.
void CAVCController::ProgramReferences(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const int32_t l0 = slice_->num_ref_idx_active_minus1[0];
  const int32_t l1 = slice_->num_ref_idx_active_minus1[1];
  Print(
      "AVC COMMON:: slice->num_ref_idx_l0_active_minus1 %d slice->num_ref_idx_l1_active_minus1 "
      "%d\n",
      l0, l1);
  selectors_ = {};
  luma_controls_ = {kIdle, kIdle};
  chroma_controls_ = {kIdle, kIdle};
  // Entries use the luma channel of the same number, except with search range 6, where entries 1
  // and 2 trade channels. The chroma channels are not affected and follow the entry number.
  const bool sixth_range = enc_.search_range[0] == 6;
  const uint32_t order[4] = {0, sixth_range ? 2u : 1u, sixth_range ? 1u : 2u, 3};
  const uint32_t W = enc_.pic_width_in_mbs, H = enc_.pic_height_in_mbs;
  // The payload length of a reference in the optional layout. For 120 by 68 macroblocks at 8 bits
  // it is 120 * 8 * 137 * 16 = 2,104,320 bytes, already a multiple of 512. ProgramReconstruction
  // uses the same expression when it writes a picture, so the two must stay equal for a picture to
  // be read back correctly.
  const ReferenceLayout layout{
      .size = base::AlignUp(
          (((W * (sps_.bit_depth_luma_minus8 + 8) * (2 * H + 1)) & 0x1FFFFFF) << 4), 512u),
      .header_stride = base::AlignUp(W * 32, 128u)};
  uint32_t n = 0;
  std::array<uint32_t, 4> entry_selectors{};
  for (int32_t i = 0; i <= l0 && i < 4; ++i) {
    if (n < 2) {
      selectors_[n] =
          (selectors_[n] & kSelectorKept) | kSelectorUsed | static_cast<uint32_t>(i) << 16;
      luma_controls_[n] |= 1;
      chroma_controls_[n] |= 1;
    }
    r.write32(motion_est::kListZeroConstant, 0xFFFFFF);
    r.write32(motion_est::kReferenceValues + 4 * i,
              static_cast<uint16_t>(slice_->reference_values[0][i]));
    r.write32(motion_est::kReferenceConstants + 4 * i, kReferenceConstantValue);
    entry_selectors[n] =
        ProgramReferenceEntry(picture, layout, 0, static_cast<uint32_t>(i), n, order[n & 3]);
    ++n;
  }
  if (n < 2) {
    const bool with_list0 = n > 0;
    for (int32_t j = 0; j <= l1 && j < 4 && n < 4; ++j) {
      r.write32(motion_est::kReferenceValues + motion_est::kListStride + 4 * j,
                static_cast<uint16_t>(slice_->reference_values[1][j]));
      r.write32(motion_est::kReferenceConstants + motion_est::kListStride + 4 * n,
                kReferenceConstantValue);
      if (n < 2) {
        // With a list 0 entry present n is 1 and j is 0 here, so the second selector is the first
        // one with the list bit set: reference 0 of list 1. The controls are copied too, so both
        // channels run alike.
        if (with_list0) {
          selectors_[n] = selectors_[0] | 1;
          luma_controls_[n] = luma_controls_[0];
          chroma_controls_[n] = chroma_controls_[0];
        } else {
          selectors_[n] =
              (selectors_[n] & kSelectorKept) | kSelectorUsed | 1 | static_cast<uint32_t>(j) << 16;
          luma_controls_[n] |= 1;
          chroma_controls_[n] |= 1;
        }
      }
      entry_selectors[n] =
          ProgramReferenceEntry(picture, layout, 1, static_cast<uint32_t>(j), n, order[n & 3]);
      ++n;
    }
  }
  // The value is a count, so a minus-one field of -1 is written as 0.
  r.write32(motion_est::kListZeroCount, static_cast<uint32_t>(l0 + 1));
  for (uint32_t i = 0; i < n; ++i) r.write32(geometry::kSelectors + 4 * i, entry_selectors[i]);
  // The control words are written last, when the entries have put the channel addresses and
  // strides in place.
  ProgramReferenceControls();
}

// Programs one reference and returns its selector, which the caller stores for the geometry unit.
// The entry n picks the weight slot, the chroma channel and the result channels, while the luma
// channel is passed separately because search range 6 reorders it.
uint32_t CAVCController::ProgramReferenceEntry(const wire::CENDRO_PICMGMT_PARAMS& picture,
                                               const ReferenceLayout& layout, unsigned list,
                                               uint32_t index, uint32_t n, uint32_t channel) {
  const hal::Window r = registers();
  const wire::PicMgmtReferenceList& refs = picture.references[list];
  const uint32_t value = kSelectorUsed | list | index << 16;
  r.write32(slice_level::Register(slice_level::kSelectors) + 4 * n, value);
  r.write32(fetch::kSlotWords + 4 * n, value);
  r.write32(fetch::kMotionWords + 4 * n, 0);
  if (enc_.second_fetch_enable) {
    r.write32(fetch::SecondSet(fetch::kSlotWords) + 4 * n, value);
    r.write32(fetch::SecondSet(fetch::kMotionWords) + 4 * n, 0);
  }
  WriteReferenceWeights(motion_est::kWeights + motion_est::kWeightStride * n, list, index);
  Print("AVC COMMON:: encoder_ref_addr_luma_msb[%d][%d] = 0x%08x lsb = 0x%08x\n", list, index,
        refs.luma_msb[index], refs.luma_lsb[index]);
  Print("AVC COMMON:: encoder_ref_addr_chroma_msb[%d][%d] = 0x%08x lsb = 0x%08x\n", list, index,
        refs.chroma_msb[index], refs.chroma_lsb[index]);
  const uint32_t luma = pictures::kReferenceLuma + ch::kStride * channel;
  // In this layout a luma reference has two parts: the lsb address with the header stride, and the
  // msb address with the end of the payload. ProgramReconstruction assigns the two addresses of a
  // written picture in the same way.
  if (enc_.ref_layout_option) {
    r.write32(luma + 0x08, refs.luma_lsb[index]);
    r.write32(luma + 0x0C, layout.header_stride);
    r.write32(luma + 0x10, refs.luma_msb[index]);
    r.write32(luma + 0x14, refs.luma_msb[index] + layout.size);
    r.write32(luma + 0x18, list == 0 ? 0x2000503 : 0x2000103);
  } else {
    // As the pipe reads a picture that it wrote: by macroblock rows.
    r.write32(luma + 0x08, refs.luma_msb[index]);
    r.write32(luma + 0x0C, enc_.pic_width_in_mbs << 8);
  }
  r.write32(pictures::kReferenceChroma + ch::kAddress + ch::kStride * n, refs.chroma_msb[index]);
  r.write32(pictures::kReferenceChroma + ch::kSize + ch::kStride * n,
            ChromaStride(enc_.chroma_format_idc, enc_.width));
  // Starts the four result inputs of this entry, so entry 2 owns channels 8 to 11. The inputs of
  // entries that are not filled are not started here.
  for (uint32_t m = 0; m < kResultChannelsPerReference; ++m)
    r.write32(kLowResResultInputs + kResultReferenceStride * n + ch::kStride * m, kRun);
  return value;
}

// Writes three words for a reference: luma and then the two chroma components, each with the
// weight in the low byte and the offset from bit 16. Both are narrowed to unsigned bytes first, so
// that the sign of a negative weight cannot spill into the offset: weight -3 with offset 5 gives
// 0x000500FD.
void CAVCController::WriteReferenceWeights(uint32_t at, unsigned list, uint32_t index) {
  const hal::Window r = registers();
  const CENDRO_PRED_WEIGHT_TABLE& weights = slice_->weights;
  const auto pair = [](int8_t weight, int8_t offset) {
    return static_cast<uint8_t>(weight) | static_cast<uint32_t>(static_cast<uint8_t>(offset)) << 16;
  };
  r.write32(at, pair(weights.luma_weight[list][index], weights.luma_offset[list][index]));
  for (unsigned c = 0; c < 2; ++c)
    r.write32(at + 4 + 4 * c,
              pair(weights.chroma_weight[list][index][c], weights.chroma_offset[list][index][c]));
}

// Writes the control words collected by ProgramReferences. Bit 0 is set there for a channel with a
// reference, and a channel without one still gets its idle word. Monochrome video leaves the
// chroma channels alone.
void CAVCController::ProgramReferenceControls() {
  const hal::Window r = registers();
  const uint32_t option = (channel_option(1) & 255) << 16 | 0x90000000;
  r.write32(pictures::kReferenceLuma, luma_controls_[0] | option);
  r.write32(pictures::kReferenceLuma + ch::kStride, luma_controls_[1] | option);
  if (enc_.chroma_format_idc != 0) {
    r.write32(pictures::kReferenceChroma, chroma_controls_[0] | kIdle);
    r.write32(pictures::kReferenceChroma + ch::kStride, chroma_controls_[1] | kIdle);
    if (sps_.bit_depth_luma_minus8 != 0) {
      r.write32(kReferenceSecondChroma, chroma_controls_[0] | kIdle);
      r.write32(kReferenceSecondChroma + ch::kStride, chroma_controls_[1] | kIdle);
    }
  }
}

// Programs where the input picture lies and how it is cropped, for luma and, if the source has it,
// for chroma. Only the crop of the chroma plane needs the chroma format; luma adds the crop to the
// picture's own offset directly.
void CAVCController::ProgramSource(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const wire::PicMgmtSource& source = picture.source;
  r.write32(pictures::kSourceLumaAddress, source.encoder_addr_src_luma);
  // The low two bits of source_option_ belong to luma and the rest to chroma. The low-resolution
  // pass reads the same luma plane and therefore gets the luma part.
  r.write32(pictures::kSourceLuma + source_words::kOption, source_option_ & 3);
  r.write32(wire::lrme::kSource + source_words::kOption, source_option_ & 3);
  // With the layout option this register takes the payload value instead of a stride, and the
  // header words are then written further down.
  r.write32(pictures::kSourceLumaStride,
            enc_.src_layout_option ? source.luma_payload : source.stride_source_luma);
  r.write32(pictures::kSourceCrop,
            ((source.crop_x + source.luma_x) & 0xFFFF) | (source.crop_y + source.luma_y) << 16);
  const bool chroma = enc_.source_chroma;
  if (chroma) {
    r.write32(pictures::kSourceChromaAddress, source.encoder_addr_src_chroma);
    r.write32(pictures::kSourceChroma + source_words::kOption, source_option_ >> 2);
    r.write32(pictures::kSourceChromaStride,
              enc_.src_layout_option ? source.chroma_payload : source.stride_source_chroma);
    uint32_t x = 0, y = 0;
    // The crop is given in luma samples and is scaled to the chroma plane, while chroma_x and
    // chroma_y are used as they are. A crop of 16 by 8 becomes 8 by 4 in 4:2:0, 8 by 8 in 4:2:2
    // and stays 16 by 8 in 4:4:4.
    switch (enc_.chroma_format_idc) {
      case 3:
        x = source.chroma_x + source.crop_x;
        y = source.chroma_y + source.crop_y;
        break;
      case 2:
        x = source.chroma_x + source.crop_x / 2;
        y = source.chroma_y + source.crop_y;
        break;
      case 1:
        x = source.chroma_x + source.crop_x / 2;
        y = source.chroma_y + source.crop_y / 2;
        break;
      default:
        break;
    }
    r.write32(pictures::kSourceChroma + source_words::kCrop, x | y << 16);
  }
  if (enc_.src_layout_option) {
    r.write32(pictures::kSourceLuma + source_words::kHeader, source.luma_header);
    r.write32(pictures::kSourceLuma + source_words::kHeaderEnd,
              source.luma_header_size + source.encoder_addr_src_luma);
    r.write32(pictures::kSourceChroma + source_words::kHeader, source.chroma_header);
    r.write32(pictures::kSourceChroma + source_words::kHeaderEnd,
              source.chroma_header_size + source.encoder_addr_src_chroma);
    r.write32(pictures::kSourceLuma + source_words::kLayout, 0x80000100);
    r.write32(pictures::kSourceChroma + source_words::kLayout, chroma ? 0x80000500 : 0x500);
  }
  r.write32(pictures::kSourceLuma, kRun);
  if (chroma) r.write32(pictures::kSourceChroma, kRun);
  const uint32_t format = static_cast<uint32_t>(pix_pck_) << 16 | (enc_.pixel_format_code & 255)
                                                                      << 8;
  r.write32(pictures::kSourceFormat, format);
  r.write32(pictures::kSourceChroma + source_words::kFormat, format);
}

// Sets up the per-macroblock input data and the statistics output. Input comes from the driver's
// buffer when an option asks for it, otherwise from one of the two firmware buffers, and is
// switched off when neither applies. Addresses are moved forward by the macroblocks above the
// restart row.
void CAVCController::ProgramFirmwareDataChannels(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const uint32_t W = enc_.pic_width_in_mbs, N = W * enc_.pic_height_in_mbs;
  const uint32_t R = enc_.encode_row_init;
  const bool frame_option = picture.rc_update.frame_option != 0;
  const bool firmware_option = enc_.mcpu_options[0] != 0;
  constexpr uint32_t kIn = block_data::kFirmwareData, kOut = block_data::kStatistics;
  // The two firmware buffers swap roles with each frame. An even frame reads buffer 0 and writes
  // buffer 1, and the odd frame after it reads buffer 1, so a frame receives what the one before
  // it produced. The input and output selections below must stay opposite.
  const bool odd = (enc_.pipe_frame_num & 1) != 0;
  if (!firmware_option && !frame_option) {
    if (enc_.mb_fw_data_enable) {
      const uint32_t address = enc_.mb_fw_data[odd ? 1 : 0] + R * W * 16;
      Print("frame num = %d ", enc_.pipe_frame_num);
      Print("mbAddrFWData:%08x, mbAddrFWData sz:%08x\n", address, base::AlignUp(N * 16, 4096u));
      r.write32(kIn + ch::kAddress, address);
      r.write32(kIn + ch::kSize, base::AlignUp(N * 16, 4096u));
      r.write32(kIn + block_data::kOffset, 0);
      r.write32(kIn + block_data::kElementSize, 16);
      r.write32(kIn, kRun);
    } else {
      r.write32(kIn + block_data::kElementSize, 1024);
      r.write32(kIn + ch::kSize, 64);
      r.write32(kIn, 0);
    }
  } else {
    // The frame option wins if both are set and uses 16 bytes a macroblock instead of 384. For
    // 8160 macroblocks that is 130,560 bytes, rounded up to 131,072. With 120 columns, a restart
    // at row 20 begins 20 * 120 * 16 = 38,400 bytes in.
    const uint32_t element = frame_option ? 16 : 384;
    const uint32_t address = picture.source.encoder_addr_fw_data + R * W * element;
    Print("AVC COMMON:: encoder_addr_fw_data:%08x\n", address);
    Print("AVC COMMON:: encoder_addr_fw_data sz:%08x\n", base::AlignUp(N * element, 4096u));
    r.write32(kIn + ch::kAddress, address);
    r.write32(kIn + ch::kSize, base::AlignUp(N * element, 4096u));
    r.write32(kIn + block_data::kElementSize, element);
    r.write32(kIn, kRun);
  }
  r.write32(kOut + block_data::kCleared, 0);
  // The luma statistics, 432 bytes a macroblock, have first claim on this channel. While they are
  // on, the firmware data of the frame is not written out for the next one.
  if (luma_variance_switches_[0] || luma_variance_switches_[1]) {
    const uint32_t address = picture.source.stats_DMA_addr + R * W * 432;
    Print("AVC COMMON:: stats_DMA_addr:%08x\n", address);
    Print("AVC COMMON:: statsDMABufferSz:%08x\n", base::AlignUp(N * 432, 64u));
    r.write32(kOut + ch::kAddress, address);
    r.write32(kOut + ch::kSize, base::AlignUp(N * 432, 64u));
    r.write32(kOut, kRun);
  } else if (enc_.mb_fw_data_enable) {
    const uint32_t address = enc_.mb_fw_data[odd ? 0 : 1] + R * W * 16;
    Print("statsDMAAddr:%08x, statsDMABufferSz:%08x\n", address, base::AlignUp(N * 16, 4096u));
    r.write32(kOut + ch::kAddress, address);
    r.write32(kOut + ch::kSize, base::AlignUp(N * 16, 4096u));
    r.write32(kOut, kRun);
  } else {
    r.write32(kOut + ch::kSize, 64);
    r.write32(kOut, 0);
  }
}

// Sets the destination of the reconstructed picture, in the optional layout or by macroblock rows.
// The layout chosen here is the one in which ProgramReferences will later read the picture, so
// both follow ref_layout_option.
void CAVCController::ProgramReconstruction(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  Print("AVC COMMON:: encoder_addr_dst_luma_msb= 0x%08x lsb = 0x%08x\n", picture.recon[0],
        picture.recon[1]);
  Print("AVC COMMON:: encoder_addr_dst_chroma_msb = 0x%08x lsb = 0x%08x\n", picture.recon[2],
        picture.recon[3]);
  r.write32(pictures::kSourceLuma + ch::kConfigA, 192);
  r.write32(wire::lrme::kSource + ch::kConfigA, 0x020000C0);
  r.write32(wire::lrme::kSource + ch::kConfigB, 0x018000C0);
  // Large-picture mode ends here: the source settings above still apply, but no reconstruction
  // output is programmed.
  if (enc_.large_picture_mode != 0) return;
  const uint32_t W = enc_.pic_width_in_mbs, H = enc_.pic_height_in_mbs;
  const uint32_t option = (channel_option(1) & 255) << 16 | kRun;
  const bool chroma = enc_.chroma_format_idc != 0;
  if (enc_.ref_layout_option) {
    // The end of the payload has to match the size computed in ProgramReferences, so any change
    // belongs in both places.
    const uint32_t size = base::AlignUp(
        (((W * (sps_.bit_depth_luma_minus8 + 8) * (2 * H + 1)) & 0x1FFFFFF) << 4), 512u);
    r.write32(recon::kLumaAddress, picture.recon[1]);
    r.write32(recon::kLumaStride, base::AlignUp(W * 32, 128u));
    r.write32(recon::kLuma, option);
    r.write32(recon::kLumaPayload, picture.recon[0]);
    r.write32(recon::kLumaPayloadEnd, picture.recon[0] + size);
    // A restarted frame continues from the progress saved for it; starting from 0 would overwrite
    // the output of its first rows.
    if (enc_.encode_row_init != 0) {
      r.write32(recon::kLumaProgress, output_progress_[0]);
      r.write32(recon::kLumaProgress + 4, output_progress_[1]);
    } else {
      // Starts from the whole groups of four macroblock rows and then adjusts for the remainder.
      // At 1280x720 there are 45 rows: 44 in whole groups and a remainder of 1, which makes 44 | 3
      // = 47, and the second progress word becomes 1280 * 47 * 8 = 481,280.
      uint32_t rows = enc_.height / 16 / 4 * 4;
      const uint32_t remainder = H % 4;
      if (remainder == 3) rows += 4;
      if (remainder == 2) rows += 5;
      if (remainder == 1) rows |= 3;
      r.write32(recon::kLumaProgress, 0);
      r.write32(recon::kLumaProgress + 4, enc_.width * rows * (sps_.bit_depth_luma_minus8 + 8));
    }
    r.write32(recon::kLumaMode, 0x503 | static_cast<uint32_t>(recon_option_) << 9);
    if (chroma) {
      r.write32(recon::kChromaAddress, picture.recon[2]);
      r.write32(recon::kChromaStride, ChromaStride(enc_.chroma_format_idc, enc_.width));
      r.write32(recon::kChroma, kRun);
      r.write32(recon::kChromaSecondConfigA, 0x00E80028);
      r.write32(recon::kChromaSecondConfigB, 0x031E001E);
    }
    return;
  }
  r.write32(recon::kLumaAddress, picture.recon[0]);
  // 256 bytes for each macroblock column, so 120 columns give 30,720. ProgramReferenceEntry uses
  // the same stride to read the picture.
  r.write32(recon::kLumaStride, W << 8);
  r.write32(recon::kLuma, option);
  if (chroma) {
    r.write32(recon::kChromaAddress, picture.recon[2]);
    r.write32(recon::kChromaSecondConfigA, 0x01260028);
    r.write32(recon::kChromaSecondConfigB, 0x0488001E);
    r.write32(recon::kChromaStride,
              W * MBChromaStride(enc_.chroma_format_idc, enc_.separate_colour_plane_flag) * 2);
    r.write32(recon::kChroma, 1);
  }
}

// Programs the co-located data, 64 bytes a macroblock. It is read only for B slices that have a
// source, but written for any slice type with a destination, since a later B slice may need it.
// For 120 by 68 macroblocks and restart row 20 it skips 153,600 bytes and leaves 368,640.
void CAVCController::ProgramColocated(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const uint32_t W = enc_.pic_width_in_mbs, N = W * enc_.pic_height_in_mbs;
  const uint32_t skip = enc_.encode_row_init * W * 64;
  const bool b_source = slice_->slice_type == SliceType::kB && picture.encoder_addr_src_colo != 0;
  if (b_source) {
    Print("AVC COMMON:: encoder_addr_src_colo:%08x\n", picture.encoder_addr_src_colo);
    // A wide picture that restarts begins reading 1280 bytes, or 20 records, earlier. The size
    // grows by the same amount, so the end of the range does not move.
    const uint32_t back = enc_.wide_picture && enc_.encode_row_init != 0 ? 1280 : 0;
    r.write32(colocated::kSource + ch::kAddress, picture.encoder_addr_src_colo + skip - back);
    r.write32(colocated::kSource + ch::kSize, N * 64 - skip + back);
  }
  r.write32(colocated::kSource, b_source ? kRun : kIdle);
  Print("AVC COMMON:: encoder_addr_dst_colo:%08x\n", picture.encoder_addr_dst_colo);
  r.write32(colocated::kDestination + colocated::kCleared, 0);
  if (picture.encoder_addr_dst_colo != 0) {
    r.write32(colocated::kDestination + ch::kAddress, picture.encoder_addr_dst_colo + skip);
    r.write32(colocated::kDestination + ch::kSize, N * 64 - skip);
    r.write32(colocated::kDestination, kRun);
  } else {
    r.write32(colocated::kDestination + ch::kSize, 64);
    r.write32(colocated::kDestination, 0);
  }
}

// Gives the neighbour channels their buffers, [0] for input and [1] for output, and runs them. The
// offsets come from ProgramNeighbourRings, which setPipe calls earlier.
void CAVCController::ProgramNeighbours() {
  const hal::Window r = registers();
  const uint32_t W = enc_.pic_width_in_mbs;
  // The ring sizes must equal those in ProgramNeighbourRings, where the offsets are reduced by
  // them. A different size here would let an offset point past the ring.
  const uint32_t info_ring = W * 64, pixel_ring = std::max(W * 1024, 16384u);
  Print("AVC COMMON:: encoder_addr_src_nbr_info:%08x\n", enc_.p_apsSrcNbrInfo[0]);
  Print("AVC COMMON:: encoder_addr_src_nbr_pixels:%08x\n", enc_.p_apsSrcNbrPixels[0]);
  Print("AVC COMMON:: encoder_addr_dst_nbr_info:%08x\n", enc_.p_apsSrcNbrInfo[1]);
  Print("AVC COMMON:: encoder_addr_dst_nbr_pixels:%08x\n", enc_.p_apsSrcNbrPixels[1]);
  r.write32(neighbours::kInformationIn + ch::kAddress, enc_.p_apsSrcNbrInfo[0]);
  r.write32(neighbours::kPixelsIn + ch::kAddress, enc_.p_apsSrcNbrPixels[0]);
  r.write32(neighbours::kInformationOut + ch::kAddress, enc_.p_apsSrcNbrInfo[1]);
  r.write32(neighbours::kPixelsOut + ch::kAddress, enc_.p_apsSrcNbrPixels[1]);
  r.write32(neighbours::kInformationOut + neighbours::kCleared, 0);
  r.write32(neighbours::kPixelsOut + neighbours::kCleared, 0);
  r.write32(neighbours::kInformationIn + ch::kSize, info_ring);
  r.write32(neighbours::kPixelsIn + ch::kSize, pixel_ring);
  r.write32(neighbours::kInformationOut + ch::kSize, info_ring);
  r.write32(neighbours::kPixelsOut + ch::kSize, pixel_ring);
  for (const uint32_t channel : {neighbours::kInformationOut, neighbours::kPixelsOut,
                                 neighbours::kInformationIn, neighbours::kPixelsIn})
    r.write32(channel, kRun);
}

// Assigns the four entropy streams of this context their output buffers. The two context parities
// own separate groups of four, so stream 2 of an odd context uses buffer 6 and does not disturb
// the context before it. SetTranscode computes the same index to read the streams back.
void CAVCController::ProgramEntropyBuffers() {
  const hal::Window r = registers();
  const uint32_t context = enc_.pipe_context_id & 1;
  for (unsigned k = 0; k < 4; ++k) {
    const uint32_t channel = kEntropyOutputs[k];
    const unsigned index = context * 4 + k;
    r.write32(channel + entropy::kCleared, 0);
    r.write32(channel + ch::kProgress + 4 * context, 0);
    r.write32(channel + entropy::kCounters + 4 * context, 0);
    Print("AVC COMMON:: encoder_addr_entropy[%d][%d]:%08x\n", context, k, enc_.p_apsCavlc[index]);
    r.write32(channel + ch::kAddress, enc_.p_apsCavlc[index]);
    r.write32(channel + ch::kSize, enc_.p_apsCavlcSize[index]);
    r.write32(channel, kRun);
    // Also clears the transcoder's position for this context, so that it reads the new stream from
    // its beginning.
    r.write32(kEntropyInputs[k] + ch::kProgress + 4 * context, 0);
  }
}

// Spreads the QP and the costs derived from it over the estimation and reconstruction units. The
// QP is that of the current pass, chosen by lookAheadPassRcIndex.
void CAVCController::ProgramQp() {
  const hal::Window r = registers();
  const uint32_t qp = enc_.qp[enc_.lookAheadPassRcIndex != 0];
  const uint32_t quant = nQuant(qp) * 16;
  Print("AVC COMMON:: QPY %d nQuant %d\n", qp, quant);
  r.write32(unit_config::kIntraEstQp, qp);
  for (uint32_t offset = unit_config::kStageQps; offset <= unit_config::kStageQpsLast; offset += 4)
    r.write32(offset, qp);
  r.write32(unit_config::kReconLumaQp, qp);
  r.write32(unit_config::kIntraEstQuant, quant);
  r.write32(unit_config::kReconLumaQuant, quant);
  // Scales a cost word by the quantiser step and divides by 1024, rounding to nearest. At QP 30
  // the step is 8 and quant is 128, so a cost word of 20 gives (512 + 2560) >> 10 = 3.
  const auto cost = [quant](uint32_t k) { return (512 + k * quant) >> 10; };
  const uint32_t c0 = cost(cost_words_[0]);
  const uint32_t c1 = cost(cost_words_[1]);
  // The largest values of four registers that are 14, 12, 10 and 8 bits wide. A cost of 2000 is
  // written as 2000, 2000, 1023 and 255; without the limit it would run into other bits of the
  // narrower ones.
  const uint32_t limits[4] = {16383, 4095, 1023, 255};
  // There is a cost group for each of the two selectors, and both get the same costs.
  // ProgramMotionSearchWeights later adds the inverse weight to the group of a selector in use.
  for (const uint32_t base : {motion_est::CostGroup(0), motion_est::CostGroup(1)}) {
    for (uint32_t i = 0; i < 3; ++i) r.write32(base + 4 * i, c0);
    for (uint32_t i = 0; i < 4; ++i) r.write32(base + 0x0C + 4 * i, std::min(c1, limits[i]));
    const uint32_t fixed[5] = {64, 192, 192, 0x3FFFF, 0x100000C};
    for (uint32_t i = 0; i < 5; ++i) r.write32(base + 0x1C + 4 * i, fixed[i]);
    r.write32(base + 0xD0, 0x10000A);
    r.write32(base + motion_est::kMotionWords, 0);
    r.write32(base + motion_est::kMotionWords + 4, 0);
  }
  const uint32_t mode = ChromaBits(enc_.chroma_format_idc) | (enc_.codec_type & 1) |
                        (enc_.bit_depth == 10 ? 81 : 80) | (enc_.search_range[0] & 7u) << 12;
  r.write32(fetch::kMode, mode);
  if (enc_.second_fetch_enable) r.write32(fetch::SecondSet(fetch::kMode), mode);
  r.write32(unit_config::kModeDecisionCosts, cost(cost_words_[4]));
  r.write32(unit_config::kModeDecisionCosts + 4, cost(cost_words_[3]));
}

// Writes the slice, SPS and PPS settings to MotionEst and the slice-level block. Words 0, 2, 6 and
// 7 are also kept in slice_words_ for this context, because SetTranscode sends them to the
// transcoder later, when slice_ may already describe another frame.
void CAVCController::ProgramSliceWords() {
  const hal::Window r = registers();
  const SliceType type = slice_->slice_type;
  const bool b_colo = type == SliceType::kB && colocated_source_ != 0;
  r.write32(motion_est::kColocated, b_colo ? 2 : 0);
  const uint32_t qp = enc_.qp[enc_.lookAheadPassRcIndex != 0];
  const CENDRO_PRED_WEIGHT_TABLE& weights = slice_->weights;
  // Packs the slice header into one word. Each reference count is stored minus one in 4 bits, so a
  // list with -1 appears as 15. The QP sits from bit 20 on: QP 30 contributes 0x1E00000.
  const uint32_t header = (static_cast<uint32_t>(type) & 3) |
                          (slice_->direct_spatial_mv_pred_flag & 1) << 2 |
                          (static_cast<uint32_t>(slice_->num_ref_idx_active_minus1[0]) & 15) << 4 |
                          (static_cast<uint32_t>(slice_->num_ref_idx_active_minus1[1]) & 15) << 8 |
                          (weights.luma_log2_weight_denom & 7u) << 12 |
                          (weights.chroma_log2_weight_denom & 7u) << 16 | (qp & 63) << 20;
  r.write32(motion_est::kSliceHeader, header);
  r.write32(motion_est::kSliceConstant, motion_est::kSliceConstantValue);
  // Bit 0 allows skip in P slices unless disable_skip_mode_ turns it off. Bit 1 is set for any B
  // slice, whatever that switch says.
  const uint32_t skip_direct = (type == SliceType::kP && disable_skip_mode_ == 0 ? 1u : 0u) |
                               (type == SliceType::kB ? 2u : 0u);
  r.write32(motion_est::kSkipDirect, skip_direct);
  r.write32(motion_est::kProfile,
            ProfileBits(sps_.profile_idc) | sps_.direct_8x8_inference_flag << 3);
  // Needs selectors_ from ProgramReferences, which setPipe has run by now.
  ProgramMotionSearchWeights();
  Print("AVC COMMON:: search_range: %x\n", enc_.search_range[0]);
  Print("AVC COMMON:: disable_skip_mode: %x\n", disable_skip_mode_);
  Print("AVC COMMON:: disable_intra_mode: %x\n", disable_intra_mode_);
  Print("AVC COMMON:: mode_8x8_transform: %x\n", enc_.mode_8x8_transform);
  if (enc_.mcpu_direct_start && enc_.mcpu_options[0] == 0 && frame_option_ == 0)
    r.set32(wire::mb_input::kControl, wire::mb_input::kControlBit);
  auto& words = slice_words_[enc_.pipe_context_id & 3];
  words[0] = (enc_.wide_picture ? 1u : 0u) | 4 | (b_colo ? 2u : 0u);
  r.write32(slice_level::Register(slice_level::kMode), words[0]);
  const uint32_t W = enc_.pic_width_in_mbs, H = enc_.pic_height_in_mbs;
  const uint32_t size = (W & 0x1FF) | (H & 0x1FF) << 16;
  Print("AVC PIPE:: PicSizeInMbs.all %x\n", size);
  r.write32(slice_level::Register(slice_level::kPicSizeInMbs), size);
  // The restart row from bit 12, so row 20 gives 0x14000. It is saved because the row may have
  // changed by the time the transcoder starts.
  words[2] = (enc_.encode_row_init & 255) << 12;
  r.write32(slice_level::Register(slice_level::kRow), words[2]);
  const uint32_t height = (ContextHeight() & 0x1FE) << 16;
  Print("AVC PIPE:: ContextHeight %x\n", height);
  r.write32(slice_level::Register(slice_level::kContextHeight), height);
  // Monochrome is written as format 1 plus bit 6, much as ChromaBits pairs format 1 with a bit of
  // its own.
  const uint32_t chroma = enc_.chroma_format_idc == 0 ? (1 | 64) : (enc_.chroma_format_idc & 3);
  const uint32_t sps = chroma | sps_.qpprime_y_zero_transform_bypass_flag << 2 |
                       sps_.direct_8x8_inference_flag << 3 | ProfileBits(sps_.profile_idc);
  Print("AVC PIPE:: SPS.all %x\n", sps);
  r.write32(slice_level::Register(slice_level::kSps), sps);
  uint32_t k = 0;
  while (k < 9 && enc_.pps_ids[k] != slice_->pic_parameter_set_id) ++k;
  // If no id matches, the search ends at 9 and that value is stored. Only the lookup of the chroma
  // offsets below is limited to their eight entries.
  enc_.pps_entry = k;
  const uint32_t entry = std::min(k, 7u);  // The offset arrays hold eight entries.
  // The chroma QP offsets are signed and go in as 5-bit two's complement, so -2 is written as 30.
  const uint32_t pps = (pps_.chroma_qp_index_offset[entry] & 31) |
                       (pps_.second_chroma_qp_index_offset[entry] & 31) << 8 |
                       pps_.constrained_intra_pred_flag << 16 | pps_.transform_8x8_mode_flag << 17 |
                       pps_.weighted_pred_flag << 18 | (pps_.weighted_bipred_idc & 1) << 20;
  Print("AVC PIPE:: PPS.all %x\n", pps);
  r.write32(slice_level::Register(slice_level::kPps), pps);
  Print("AVC PIPE:: SliceHeader.all %x\n", header);
  r.write32(slice_level::Register(slice_level::kSliceHeader), header);
  words[6] = header;
  Print("AVC PIPE:: SkipDirectEnable %x\n", skip_direct);
  r.write32(slice_level::Register(slice_level::kSkipDirectEnable), skip_direct);
  words[7] = skip_direct;
}

// Writes the weights, the inverse luma weight and the SATD scale for the selectors in use, so that
// the motion search and the mode decision compare weighted references on a common scale. With
// low_res_me_enable nothing is written here.
void CAVCController::ProgramMotionSearchWeights() {
  if (enc_.low_res_me_enable) return;
  const hal::Window r = registers();
  const CENDRO_PRED_WEIGHT_TABLE& weights = slice_->weights;
  for (uint32_t s = 0; s < selectors_.size(); ++s) {
    const uint32_t selector = selectors_[s];
    if (!kSelectorInUse.in(selector)) continue;
    // The selector itself says which list and reference it stands for, so this step does not
    // repeat the order in which ProgramReferences filled the entries.
    const unsigned list = kSelectorList.in(selector);
    const auto index = static_cast<uint32_t>(kSelectorReference.in(selector));
    WriteReferenceWeights(slice_level::Register(slice_level::SelectorWeights(s)), list, index);
    const int32_t inverse =
        InverseLumaWeight(weights.luma_weight[list][index], weights.luma_log2_weight_denom);
    r.write32(motion_est::CostGroup(s) + motion_est::kInverseWeight,
              InverseWeightWord(inverse, weights.luma_offset[list][index]));
    const uint32_t satd_scale = SatdScale(inverse);
    Print("AVC COMMON:: weighted selector %d satd_scale %x\n", s, satd_scale);
    r.write32(unit_config::kModeDecisionSatdScales + 4 * s, satd_scale);
  }
}

// Combines tables chosen by QP with the mode switches in force. Bit 0 of these words is the switch
// and the other bits come from the table.
void CAVCController::ProgramModeWords() {
  const hal::Window r = registers();
  const uint32_t qp = enc_.qp[enc_.lookAheadPassRcIndex != 0];
  // A copy, so that the switch merged in below does not change the table for later frames. A table
  // word of 0x1235 with the mode off is written as 0x1234.
  auto enables = qp_enables_[qp];
  for (unsigned i = 0; i < 3; ++i)
    enables[i] = (enables[i] & ~1u) | (global_modes_[inter_flag_][i] & 1);
  for (unsigned i = 0; i < 3; ++i) r.write32(unit_config::kIntraEstModes + 4 * i, enables[i]);
  // Row 17 of the mode class. Words 2 to 24 go to consecutive mode registers, while words 0 and 1
  // supply the switch bits of the two QP costs below.
  const auto& record = mode_tables_[mode_class_][17];
  for (unsigned w = 2; w <= 24; ++w) {
    // An entry equal to kModeEnableBoth is not written, so the register keeps the value it has
    // from the reset. Without a reset before this start, a mode disabled for an earlier frame
    // would stay disabled.
    if (record[w] != unit_config::kModeEnableBoth)
      r.write32(unit_config::kModeDecisionModes + 4 * (w - 2), record[w]);
  }
  auto costs = qp_costs_[qp];
  costs[0] = (costs[0] & ~1u) | (record[0] & 1);
  costs[1] = (costs[1] & ~1u) | (record[1] & 1);
  r.write32(unit_config::kModeDecisionQpCosts, costs[0]);
  r.write32(unit_config::kModeDecisionQpCosts + 4, costs[1]);
}

// Starts the work in order: the pipe stages, then the CPUs, then the reference fetch and search.
// With a direct start the CPU blocks are already written and only the run words are needed;
// otherwise the blocks are built and written here. With neither the CPUs nor a direct start,
// MotionEst is started by its own register.
void CAVCController::StartPipeStages() {
  const hal::Window r = registers();
  for (const uint32_t stage : avc::kPipeStageStarts) r.write32(stage, avc::kPipeStageGo);
  if (enc_.mcpu_enable && enc_.mcpu_direct_start) {
    for (const uint32_t run : kDirectStartRunWords) r.write32(run, 1);
  } else if (enc_.mcpu_enable) {
    ConfigureMCPUs(*current_picture_);
  } else {
    Print("+ CAVCController::ConfigureNoMCPUs\n");
    Print("- CAVCController::ConfigureNoMCPUs\n");
  }
  if (!enc_.mcpu_enable && !enc_.mcpu_direct_start) r.write32(motion_est::kStart, motion_est::kGo);
  if (slice_->slice_type == SliceType::kI) return;
  // The units of both sets are enabled before any of them gets its start word.
  for (const uint32_t unit : {fetch::kEnable, fetch::kSearchEnable, kSecondSearchEnable})
    r.write32(unit, 1);
  if (enc_.second_fetch_enable) {
    for (const uint32_t unit : {fetch::kSearchEnable, fetch::kEnable, kSecondSearchEnable})
      r.write32(fetch::SecondSet(unit), 1);
  }
  for (const uint32_t unit : {fetch::kStart, fetch::kSearchStart, kSecondSearchStart})
    r.write32(unit, fetch::kGo);
  if (enc_.second_fetch_enable) {
    for (const uint32_t unit : {fetch::kStart, fetch::kSearchStart, kSecondSearchStart})
      r.write32(fetch::SecondSet(unit), fetch::kGo);
  }
}

// Programs the low-resolution pass. It is used in two ways: as a pass of its own, where it resets
// the units, takes the slice from the stage record and may start itself, or from ProgramLowResPart
// as part of the pipe, with no record and start 0. The channel controls are written after the
// addresses that they depend on.
void CAVCController::setLRME(const AvcStageRecord* stage,
                             const wire::CENDRO_PICMGMT_PARAMS& picture, int start) {
  const hal::Window r = registers();
  Print("+ CAVCController::setLRME\n");
  const uint32_t context = enc_.lrme_context_id & 3;
  if (enc_.low_res_me_enable) {
    ResetLowResPass();
    // A restarted frame has already passed this step. Taking its slice again would run the
    // reference handling of ManageDpb a second time for the same frame.
    if (stage != nullptr && !enc_.frames[context].restarted) TakeLowResSlice(*stage, context);
  }
  ProgramLowResResultOffsets(context);
  const LowResLumaControls luma = ProgramLowResReferences(picture);
  ProgramLowResGeometry(context);
  ProgramLowResResults(picture);
  const uint32_t row = enc_.encode_row_init;
  r.write32(geometry::kRowWord, row & 255);
  r.write32(wire::lrme::kStartRow, row & 255);
  const uint32_t option = (channel_option(0) & 255) << 16 | kIdle;
  r.write32(kLowResReferences, luma[0] | option);
  r.write32(kLowResReferences + ch::kStride, luma[1] | option);
  ProgramLowResSelectors();
  const uint32_t slice_type = static_cast<uint32_t>(slice_->slice_type) & 3;
  r.write32(wire::lrme::kPipeMode,
            (enc_.codec_type & 1) | (sps_.bit_depth_luma_minus8 != 0 ? 4 : 0) | slice_type << 4 |
                (enc_.low_res_me_enable ? 0x1000 : 0) | (enc_.search_range[0] & 7u) << 16);
  ProgramLowResSource(picture);
  ProgramLowResReferenceOutput(picture);
  ProgramLowResMotionCosts();
  r.write32(wire::lrme::kMode, (enc_.search_range[0] & 7u) << 16 | slice_type << 4 |
                                   (enc_.bit_depth == 10 ? 1 : (enc_.codec_type & 1)) | 0x100000);
  r.write32(wire::lrme::kSource + ch::kConfigA, 0x020000C0);
  r.write32(wire::lrme::kSource + ch::kConfigB, 0x018000C0);
  if (enc_.low_res_me_enable) {
    r.set32(kOptionBits, 1u << 1);
  } else {
    enc_.lrme_context_id = enc_.pipe_context_id;
  }
  // Any start value other than 1 only programs the pass; in large-picture mode it is not started
  // here at all.
  if (start == 1 && enc_.large_picture_mode == 0) {
    r.write32(wire::lrme::kPipeStart, 1 | (enc_.lrme_context_id & 1) * 2);
    r.write32(wire::lrme::kSourceGo, wire::lrme::kStart);
  }
  Print("- CAVCController::setLRME\n");
}

// Sets and then clears the reset bit, and idles the channels and selectors. A separate pass may
// use fewer references than the one before, and the channels it does not program would otherwise
// keep running.
void CAVCController::ResetLowResPass() {
  const hal::Window r = registers();
  r.set32(wire::block_reset::kRegister, kResetLowRes);
  r.clear32(wire::block_reset::kRegister, kResetLowRes);
  for (uint32_t n = 0; n < kLowResReferenceChannels; ++n)
    r.write32(kLowResReferences + ch::kStride * n, kIdle);
  for (uint32_t n = 0; n < kLowResReferenceChannels; ++n)
    r.write32(wire::lrme::kSelectors + 4 * n, 0);
  for (uint32_t k = 0; k < kLowResResultChannels; ++k)
    r.write32(kLowResResults + ch::kStride * k, 0);
}

// Copies the slice into a store of this context and points slice_ there, so it does not depend on
// the stage record afterwards. With rate control off only the QP is derived and the reference
// handling is skipped; otherwise the DPB is updated before the slice header is prepared.
void CAVCController::TakeLowResSlice(const AvcStageRecord& stage, uint32_t context) {
  slice_stores_[context] = *stage.slice;
  slice_ = &slice_stores_[context];
  if (enc_.rate_control_flag == CENDRO_RC_OFF) {
    // The usual H.264 sum, limited to 0 to 51: an initial value of 2 with a slice delta of -3
    // gives 25.
    enc_.qp[enc_.lookAheadPassRcIndex != 0] = static_cast<uint8_t>(
        std::clamp(pps_.pic_init_qp_minus26 + slice_->slice_qp_delta + 26, 0, 51));
    return;
  }
  // The frame's type and reference flag must be this frame's before its header is prepared.
  TakeFrameRecord(stage);
  // A failure is only logged, and the slice header is prepared in either case.
  if (!ManageDpb(stage, *dpb_lowres_, enc_.lrme_frame_num))
    CLogger::Log("low-resolution DPB failed for frame %d\n", enc_.frames[context].frame_number);
  Print(" - CAVCController::ProcessManageDPB\n");
  CENDRO_H264_PrepareSliceHeader(&enc_, &sps_, &pps_, slice_, context, 1);
  if (enc_.rate_control_flag == CENDRO_RC_FIXQP)
    enc_.qp[enc_.lookAheadPassRcIndex != 0] = static_cast<uint8_t>(
        std::clamp(pps_.pic_init_qp_minus26 + slice_->slice_qp_delta + 26, 0, 51));
}

// Tells the pipe where in the result buffers this frame's results begin. A separate pass runs
// ahead of the pipe, so the offsets are kept for four frames: pipe frame 6 uses set 2. When both
// run together, reader and writer start at 0.
void CAVCController::ProgramLowResResultOffsets(uint32_t context) {
  const hal::Window r = registers();
  if (enc_.low_res_me_enable) {
    const auto& offsets = lrme_offsets_[enc_.pipe_frame_num % 4];
    for (uint32_t k = 0; k < kLowResResultChannels; ++k) {
      r.write32(kLowResResultInputs + kContextOffset + ch::kStride * k + 4 * context, offsets[k]);
      r.write32(kLowResResultInputs + kContextCounter + ch::kStride * k + 4 * context, 0);
    }
    return;
  }
  const uint32_t pipe = enc_.pipe_context_id & 3;
  for (uint32_t k = 0; k < kLowResResultChannels; ++k) {
    for (const uint32_t base :
         {kLowResResultInputs + kContextOffset, kLowResResultInputs + kContextCounter,
          kLowResResults + kContextOffset, kLowResResults + kContextCounter})
      r.write32(base + ch::kStride * k + 4 * pipe, 0);
  }
}

// Programs the low-resolution references, list 0 first, and returns the control words of the first
// two channels for setLRME to write. List 1 fills in only while fewer than two entries exist.
CAVCController::LowResLumaControls CAVCController::ProgramLowResReferences(
    const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  // Four bytes for each pixel of width, rounded up to 64 and then to 256: a width of 1920 gives
  // 7680, and 1366 gives 5464 rounded up to 5632.
  const uint32_t stride = LowResStride(enc_.width);
  LowResLumaControls luma = {kIdle, kIdle};
  uint32_t n = 0;
  // Fills the next reference channel with its four result channels and moves n on, which is why
  // the loops set luma[n] before the call and not after it.
  const auto program = [&](uint32_t address) {
    Print("AVC COMMON:: low_res_ref_addr_luma[%d][%d]:%08x\n", n, n, address);
    r.write32(kLowResReferences + ch::kStride * n + ch::kAddress, address);
    r.write32(kLowResReferences + ch::kStride * n + ch::kSize, stride);
    for (uint32_t m = 0; m < kResultChannelsPerReference; ++m) {
      const uint32_t channel = kLowResResults + kResultReferenceStride * n + ch::kStride * m;
      r.write32(channel, kRun);
      r.write32(channel + kResultClearedB, 0);
    }
    ++n;
  };
  for (int32_t i = 0; i <= slice_->num_ref_idx_active_minus1[0] && i < 4; ++i) {
    if (n < 2) luma[n] |= 1;
    program(picture.references[0].low_res_luma[i]);
  }
  const bool with_list0 = n > 0;
  for (int32_t j = 0; n < 2 && j <= slice_->num_ref_idx_active_minus1[1] && j < 4; ++j) {
    luma[n] = with_list0 ? luma[0] : (luma[n] | 1);
    program(picture.references[1].low_res_luma[j]);
  }
  return luma;
}

// Writes the picture size and context height to the pass and clears the result positions of this
// context. The context height is the adjusted one that the pipe gets from ProgramRows, so both
// cover the same rows.
void CAVCController::ProgramLowResGeometry(uint32_t context) {
  const hal::Window r = registers();
  const uint32_t w = enc_.width, h = enc_.height;
  const uint32_t height = ContextHeight();
  r.write32(wire::lrme::kPipeContextHeight, height & 0x1FE);
  r.write32(wire::lrme::kContextHeight, height & 0x1FE);
  // The width in macroblocks is rounded up to an even number here, unlike in ProgramModes: 1360
  // pixels are 85 columns and are written as 86, while 120 columns stay 120.
  r.write32(wire::lrme::kPictureSize,
            ((h + 15) / 16 & 0x1FFF) << 16 | (((w + 31) / 16) & ~1u & 0x1FFF));
  r.write32(wire::lrme::kMbSize, (enc_.pic_width_in_mbs & 0x1FF) | (enc_.pic_height_in_mbs & 0x1FF)
                                                                       << 16);
  for (uint32_t k = 0; k < kLowResResultChannels; ++k) {
    r.write32(kLowResResults + kContextOffset + ch::kStride * k + 4 * context, 0);
    r.write32(kLowResResults + kContextCounter + ch::kStride * k + 4 * context, 0);
  }
}

// Configures the output side of the pass. The result size is the one that
// ProgramLowResResultInputs uses, and here too a zero address leaves the register untouched.
void CAVCController::ProgramLowResResults(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  for (uint32_t n = 0; n < kLowResReferenceChannels; ++n)
    r.write32(kLowResReferences + ch::kStride * n + ch::kConfigB, low_res::kReferenceConfigB[n]);
  r.write32(kLowResReferenceOutput + ch::kConfigA, 8);
  r.write32(kLowResReferenceOutput + ch::kConfigB, 0x02D00006);
  const uint32_t size = LowResResultSize(enc_.width, enc_.height);
  for (uint32_t k = 0; k < kLowResResultChannels; ++k) {
    const uint32_t channel = kLowResResults + ch::kStride * k;
    r.write32(channel + ch::kConfigA, low_res::ResultConfigA(k));
    r.write32(channel + ch::kConfigB, low_res::ResultConfigB(k));
    const uint32_t result = picture.low_res_results[k];
    Print("AVC COMMON:: low_res_results_saddr[%d]:%08x\n", k, result);
    if (result != 0) r.write32(channel + ch::kAddress, result);
    r.write32(channel + ch::kSize, size);
    r.write32(channel + kResultClearedA, 0);
  }
}

// Marks as many selectors in use as there are references, with no list or index in them. One
// reference in list 0 and one in list 1 mark selectors 0 and 1; two or more in list 0 leave list 1
// out.
void CAVCController::ProgramLowResSelectors() {
  const hal::Window r = registers();
  const int32_t l0 = slice_->num_ref_idx_active_minus1[0];
  for (int32_t i = 0; i <= l0 && i < 4; ++i)
    r.write32(wire::lrme::kSelectors + 4 * i, kSelectorUsed);
  if (l0 + 1 < 2 && slice_->num_ref_idx_active_minus1[1] >= 0)
    r.write32(wire::lrme::kSelectors + 4 * static_cast<uint32_t>(l0 + 1), kSelectorUsed);
}

// Points the pass at the same luma picture as the pipe, with the same crop and format, so both see
// identical samples. There is no chroma part. The channel is started last, and not in
// large-picture mode, where it stays idle.
void CAVCController::ProgramLowResSource(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const uint32_t channel = wire::lrme::kSource;
  const wire::PicMgmtSource& source = picture.source;
  r.write32(channel + source_words::kFormat,
            static_cast<uint32_t>(pix_pck_) << 16 | (enc_.pixel_format_code & 255) << 8);
  r.write32(channel + source_words::kAddress, source.encoder_addr_src_luma);
  r.write32(channel + source_words::kCrop,
            ((source.crop_x + source.luma_x) & 0xFFFF) | (source.crop_y + source.luma_y) << 16);
  r.write32(channel + source_words::kStride,
            enc_.src_layout_option ? source.luma_payload : source.stride_source_luma);
  if (enc_.src_layout_option) {
    r.write32(channel + source_words::kHeader, source.luma_header);
    r.write32(channel + source_words::kHeaderEnd,
              source.luma_header_size + source.encoder_addr_src_luma);
    r.write32(channel + source_words::kLayout,
              (source.luma_mode & 3u) | (source.luma_enable & 1u) << 8 | kIdle);
  }
  if (enc_.large_picture_mode == 0) r.write32(channel, kRun);
}

// Sets where the pass stores its scaled copy of this picture, which serves as a reference later.
// One stride covers four macroblock rows, so at 1920 pixels a restart at row 20 begins 5 * 7680 =
// 38,400 bytes into the buffer.
void CAVCController::ProgramLowResReferenceOutput(const wire::CENDRO_PICMGMT_PARAMS& picture) {
  const hal::Window r = registers();
  const uint32_t stride = LowResStride(enc_.width);
  const uint32_t channel = kLowResReferenceOutput;
  r.write32(channel + ch::kAddress,
            picture.low_res_reference + stride * (enc_.encode_row_init / 4));
  r.write32(channel + kContextCounter, 0);
  r.write32(channel + ch::kSize, stride);
  if (enc_.large_picture_mode == 0) r.write32(channel, kRun | (channel_option(0) & 255) << 16);
}

// Derives four motion cost words from the quantiser step. ProgramQp multiplies the step by 16 for
// its costs and this does not, so the same cost word weighs a sixteenth as much here.
void CAVCController::ProgramLowResMotionCosts() {
  const hal::Window r = registers();
  const uint32_t q = enc_.qp[enc_.lookAheadPassRcIndex != 0];
  const uint32_t m = ((nQuant(q) * cost_words_[2]) & 0xFFFFFFF) + 512;
  // The cost rounded to a whole number, kept in 8 and in 9 bits. With QP 30 and a cost word of
  // 640, m is 8 * 640 + 512 = 5632 and both are 5. The first motion word then holds the cost three
  // times, from bits 0, 8 and 17: 0xA0505.
  const uint32_t b = (m >> 10) & 255, b9 = (m >> 10) & 0x1FF;
  const uint32_t motion[4] = {(m >> 2 & 0x1FF00) | b | (m >> 10 & 0x3FF) << 17,
                              ((32768 + b * 45056) & 0x3FF000) | ((b * 64 + 512) >> 10),
                              ((32768 + b9 * 45056) & 0x7FF000) | (((b9 << 6) + 512) >> 10),
                              (32768 + b * 45056) | ((((m >> 4) & 0xFFC0) + 512) >> 10)};
  for (unsigned i = 0; i < 4; ++i) {
    const uint32_t group = wire::lrme::kMotionCosts + wire::lrme::kMotionCostStride * i;
    r.write32(group, motion[i]);
    r.write32(group + 4, motion[i]);
  }
}

// Programs the transcoder that turns the four entropy streams of a context into the bitstream. It
// works on transcode_context_id, which need not be the context that the pipe is on, and so relies
// on what setPipe stored for that context. The start bits come after the channels are set.
void CAVCController::SetTranscode() {
  const hal::Window r = registers();
  Print("+ CAVCController::SetTranscode\n");
  const PrintSwitchScope prints(*this, (enc_.verbose & CENDRO_VERBOSE_TRANSCODER) != 0);
  const uint32_t context = enc_.transcode_context_id & 3;
  for (const uint32_t word : avc::transcoder::kStartWords) r.write32(word, 1);
  r.write32(avc::transcoder::kContextHeight, (ContextHeight() << 16) & 0x1FE0000);
  r.write32(neighbours::kDataIn + ch::kConfigA, 0x03E00010);
  r.write32(neighbours::kDataIn + ch::kConfigB, 0x02C80004);
  r.write32(avc::kBitstream + ch::kConfigA, 0x01780010);
  r.write32(avc::kBitstream + ch::kConfigB, 0x03570004);
  r.write32(neighbours::kDataOut + ch::kConfigA, 0x01C00008);
  r.write32(neighbours::kDataOut + ch::kConfigB, 0x03710004);
  const auto& words = slice_words_[context];
  for (uint32_t i = 0; i < slice_level::kWords; ++i)
    r.write32(avc::transcoder::kSliceWords + 4 * i, words[i]);
  const uint32_t W = enc_.pic_width_in_mbs;
  const bool restarted = enc_.frames[context].restarted;
  // 56 bytes a macroblock column, rounded up to 64: 45 columns need 2520 bytes and get 2560.
  const uint32_t nbr_size = (W * 56 + 63) / 64 * 64;
  struct NeighbourChannel {
    uint32_t channel;
    uint32_t data;
  };
  const NeighbourChannel channels[2] = {{neighbours::kDataIn, enc_.p_apsSrcNbrData[0]},
                                        {neighbours::kDataOut, enc_.p_apsSrcNbrData[1]}};
  for (const NeighbourChannel& c : channels) {
    r.write32(c.channel + ch::kAddress, c.data);
    r.write32(c.channel + ch::kSize, nbr_size);
    r.write32(c.channel + neighbours::kDataCleared, 0);
    const uint32_t offset = c.channel + neighbours::kDataOffset;
    // The low six bits of the register are kept as found. Above them goes the start offset, which
    // is 64 bytes a column for a restarted context and 0 for a new one.
    const uint32_t low = r.read32(offset) & 63;
    r.write32(offset, restarted ? low | (W * 64) << 6 : low);
    r.write32(c.channel, kRun);
  }
  for (unsigned k = 0; k < 4; ++k) {
    const uint32_t channel = kEntropyInputs[k];
    const unsigned index = (context & 1) * 4 + k;
    r.write32(channel + ch::kConfigA, kEntropyInputWords[k].offset);
    r.write32(channel + ch::kConfigB, kEntropyInputWords[k].value);
    Print("AVC:: encoder_addr_entropy[%d][%d]:%08x\n", context, k, enc_.p_apsCavlc[index]);
    r.write32(channel + ch::kAddress, enc_.p_apsCavlc[index]);
    r.write32(channel + ch::kSize, enc_.p_apsCavlcSize[index]);
    r.write32(channel, kRun);
  }
  Print("AVC:: curr_bitstream_addr_dst:%08x\n", output_address_);
  r.write32(avc::kBitstreamCleared, 0);
  // Writing resumes at the current output address, which must not lie before output_start_. If
  // 300,000 of 1,000,000 bytes are used, the size below becomes 700,000; the min turns a position
  // past the end into size 0 instead of a huge wrapped value.
  r.write32(avc::kBitstream + ch::kAddress, output_address_);
  // A restarted context goes on after its earlier runs' bytes and their padding: the channel gets
  // only what is left of the buffer, so that the coder never writes past its end.
  r.write32(avc::kBitstream + ch::kSize,
            output_size_ - std::min(output_size_, output_address_ - output_start_));
  r.write32(avc::kBitstream, kRun);
  Print("AVC:: enc_params->entropy_coding_mode %d\n", pps_.entropy_coding_mode_flag);
  // With CAVLC the neighbour data is not used, so bit 0 of the two channels started above is
  // cleared again.
  if (pps_.entropy_coding_mode_flag == 0) {
    r.clear32(neighbours::kDataIn, 1);
    r.clear32(neighbours::kDataOut, 1);
  }
  for (unsigned k = 0; k < 4; ++k) {
    // Clears the counter of this context while keeping the low six bits, as with the neighbour
    // offsets.
    const uint32_t progress = kEntropyInputs[k] + entropy::kCounters + 4 * context;
    r.write32(progress, r.read32(progress) & 63);
  }
  r.set32(kOptionBits, 1u << 3);
  r.write32(avc::transcoder::kMode, (pps_.entropy_coding_mode_flag & 1) | 2);
  r.set32(avc::transcoder::kStartFlags, avc::transcoder::kStartFlag);
  // Without a direct start the start words are written a second time, after the channels and the
  // mode.
  if (!enc_.mcpu_direct_start) {
    for (const uint32_t word : avc::transcoder::kStartWords) r.write32(word, 1);
  }
  // The context is selected first and the start bit is added by a separate write, so the
  // transcoder does not start on the wrong context.
  r.write32(avc::pipe::kTranscodeStart, (context & 1) << 1);
  r.set32(avc::pipe::kTranscodeStart, 1);
  Print("AVC:: Transcode SourceGo.all %d\n", wire::avc_transcoder::kGo);
  r.write32(wire::avc_transcoder::kStart, wire::avc_transcoder::kGo);
  Print("- CAVCController::SetTranscode\n");
}

}  // namespace cendro
