// The video encoder block as the flow and the pipe drive it: its register window, the pipe
// control, the interrupt lines and their acknowledgements, the entropy coders' reports, the PIO DMA
// engine and the eleven micro-processor units. Offsets count from the window's base. The codec
// controllers program many more registers of the same window.
#pragma once

#include <array>
#include <cstdint>

#include "base/bits.h"
#include "cendro2/wire/mcpu_units.h"

namespace cendro::wire {

/// Where the window lies on the bus (the board's choice) and how large it is.
inline constexpr uint64_t kEncoderWindowBase = 0x2'6000'0000;
inline constexpr uint64_t kEncoderWindowSize = 20u << 20;

namespace block_reset {
inline constexpr uint32_t kRegister = 0x1050000;
/// Pulsed in this order by the chip reset.
inline constexpr base::Bit kFirst{9}, kSecond{7}, kThird{8};
/// The word after it, whose bit kPipeResetBit an HEVC pipe reset clears.
inline constexpr uint32_t kPipeResetWord = 0x1050004;
inline constexpr base::Bit kPipeResetBit{5};
}  // namespace block_reset

/// One DMA channel, a 64-byte register group of either codec: the control word, two configuration
/// words, an address, a size or stride, and from +0x14 the offsets or per-context progress words.
/// The channels of a bank follow each other `kStride` apart.
namespace dma_channel {
inline constexpr uint32_t kControl = 0x00, kConfigA = 0x04, kConfigB = 0x08, kAddress = 0x0C,
                          kSize = 0x10, kProgress = 0x14;
inline constexpr uint32_t kRun = 0x80000001, kIdle = 0x80000000;
inline constexpr uint32_t kStride = 0x40;
}  // namespace dma_channel

/// The pipe's picture geometry and reference selectors, which both codecs program.
namespace pipe_geometry {
/// Width in bits 0..12, height in bits 16..28, in macroblocks or sixteen-pixel blocks.
inline constexpr uint32_t kMbSize = 0x1110004;
inline constexpr base::Field kWidth{.shift = 0, .width = 13}, kHeight{.shift = 16, .width = 13};
/// Reference selectors (the slot words), one per programmed entry: bit 31 used, bit 0 the list,
/// bits 16..19 the reference index.
inline constexpr uint32_t kSelectors = 0x111000C;
inline constexpr base::Bit kSelectorUsed{31}, kSelectorList{0};
inline constexpr base::Field kSelectorIndex{.shift = 16, .width = 4};
/// The restart row's low 8 bits, which the pipe and the low-resolution pass start from.
inline constexpr uint32_t kRowWord = 0x1110108;
inline constexpr uint32_t kRestartRow = 0x1110114;     ///< 12 bits.
inline constexpr uint32_t kContextHeight = 0x1110118;  ///< Rows, even.
}  // namespace pipe_geometry

/// The words of a source channel (picture_channels::kSourceLuma and kSourceChroma, and the
/// low-resolution pass's lrme::kSource), after its control and configuration words: with
/// compressed sources the header plane lies between kHeader and kHeaderEnd, in the layout that
/// kLayout gives.
namespace source_channel {
inline constexpr uint32_t kFormat = 0x0C, kAddress = 0x10, kStride = 0x14, kHeader = 0x18,
                          kHeaderEnd = 0x1C, kLayout = 0x20, kCrop = 0x24;
/// The source-format option of a source channel, in the channel after it.
inline constexpr uint32_t kOption = 0x40;
}  // namespace source_channel

/// The input channels of the source picture and of the references, which both codecs program.
namespace picture_channels {
inline constexpr uint32_t kSourceLuma = 0x1120000;
inline constexpr uint32_t kSourceLumaAddress = 0x1120010;
inline constexpr uint32_t kSourceLumaStride = 0x1120014;
inline constexpr uint32_t kSourceCrop = 0x1120024;
inline constexpr uint32_t kSourceChroma = 0x1120080;
inline constexpr uint32_t kSourceChromaAddress = 0x1120090;
inline constexpr uint32_t kSourceChromaStride = 0x1120094;
inline constexpr uint32_t kSourceFormat = 0x112000C;  ///< Pixel format in bits 8..15.
inline constexpr base::Field kPixelFormat{.shift = 8, .width = 8};
inline constexpr uint32_t kReferenceLuma = 0x1120180;    ///< One channel an entry.
inline constexpr uint32_t kReferenceChroma = 0x11203C0;  ///< One channel an entry.
/// The reference channels of the chroma's second plane, one an entry, used with a luma bit depth
/// above 8.
inline constexpr uint32_t kReferenceSecondChroma = 0x11204C0;
}  // namespace picture_channels

/// The low-resolution pass's channels, which both codecs program: it reads four references, one a
/// reference slot, and writes eight result channels, which the pipe reads back through eight
/// result-input channels; its scaled-luma write is the next frame's low-resolution reference. Each
/// group's channels follow each other `dma_channel::kStride` apart.
namespace low_res_channels {
inline constexpr uint32_t kReferences = 0x11205C0;
inline constexpr unsigned kReferenceCount = 4;
inline constexpr uint32_t kResults = 0x1130040;
inline constexpr uint32_t kResultInputs = 0x11206C0;
inline constexpr unsigned kResultCount = 8;
inline constexpr uint32_t kScaledLuma = 0x1130000;
/// A word of a result channel that each programming clears.
inline constexpr uint32_t kResultCleared = 0x24;
/// Per-context counters of a channel, one word a context, after the offsets at kProgress.
inline constexpr uint32_t kCounters = 0x1C;
/// The channels' fixed configuration words, which the hardware defines.
inline constexpr std::array<uint32_t, kReferenceCount> kReferenceConfigB{0x0240000F, 0x024F000F,
                                                                         0x025E000F, 0x026D000F};
constexpr uint32_t ResultInputConfigA(uint32_t k) { return 0x02C00010 + k * 0x00100000; }
constexpr uint32_t ResultInputConfigB(uint32_t k) { return 0x027C0004 + k * 0x00040000; }
constexpr uint32_t ResultConfigA(uint32_t k) { return (k + 1) * 0x80000 + 8; }
constexpr uint32_t ResultConfigB(uint32_t k) { return 0x2D60004 + k * 0x40000; }
constexpr uint32_t Reference(uint32_t slot) { return kReferences + dma_channel::kStride * slot; }
constexpr uint32_t Result(uint32_t k) { return kResults + dma_channel::kStride * k; }
constexpr uint32_t ResultInput(uint32_t k) { return kResultInputs + dma_channel::kStride * k; }
static_assert(Reference(3) == 0x1120680 && Result(7) == 0x1130200 && ResultInput(7) == 0x1120880);
}  // namespace low_res_channels

/// The reference fetch and motion search units, which both codecs program: the fetch unit's words
/// from kMode, and two search units after it, kSearchStride apart. A second set of the same units
/// (`second_fetch_enable`, the HEVC controller's second engine) takes the same words at
/// SecondSet(register).
namespace fetch_units {
inline constexpr uint32_t kMode = 0x11E0000;
/// The picture's size in 16-pixel blocks, for the pipe and for the low-resolution pass.
inline constexpr uint32_t kPictureSize = 0x11E0004, kLowResPictureSize = 0x11E0008;
/// The slot words, one a reference slot, four slots.
inline constexpr uint32_t kSlotWords = 0x11E000C;
/// The start word (kGo) and the enable word (1) of the fetch unit.
inline constexpr uint32_t kStart = 0x11E0100, kEnable = 0x11E0104;
inline constexpr uint32_t kRowWord = 0x11E0108, kContextHeight = 0x11E010C;
/// The search units: their slot words, start and enable words, kSearchStride apart.
inline constexpr uint32_t kSearchSlotWords = 0x11E400C;
inline constexpr uint32_t kSearchStart = 0x11E4100, kSearchEnable = 0x11E4110;
inline constexpr uint32_t kSearchStride = 0x4000;
inline constexpr unsigned kSearchUnits = 2;
/// The first search unit's motion words, one a reference slot.
inline constexpr uint32_t kMotionWords = 0x11E4118;
inline constexpr uint32_t kGo = 3;
constexpr uint32_t SearchUnit(uint32_t word, unsigned unit) { return word + kSearchStride * unit; }
constexpr uint32_t SecondSet(uint32_t word) { return word + 0x10000; }
static_assert(SearchUnit(kSearchEnable, 1) == 0x11E8110 && SecondSet(kMotionWords) == 0x11F4118);
}  // namespace fetch_units

/// The MbInput unit's registers, which both codecs program: its start word (kGo), the stage
/// enable word that the encoder-CPU set-up writes unless the pipe programming writes the CPUs' run
/// words itself (`mcpu_direct_start`, the register-started flag), a control bit, and the input
/// conversions: the format-conversion flags, the bit-depth conversion and the three colour-range
/// words. Only HEVC writes its slot words.
namespace mb_input {
/// The slot words, one a reference slot, four slots: the full HEVC pipe reset clears them, and the
/// global-motion words of the HEVC pipe programming take slots 0 and 1.
inline constexpr uint32_t kSlotWords = 0x117000C;
inline constexpr uint32_t kStart = 0x1170100, kGo = 3;
inline constexpr uint32_t kFormatConversion = 0x1170120, kBitDepthConversion = 0x1170124;
inline constexpr uint32_t kColourRange = 0x1170128;
inline constexpr uint32_t kAverageVariance = 0x117013C;
inline constexpr uint32_t kControl = 0x1170270, kControlBit = 1u << 1;
inline constexpr uint32_t kStageEnable = 0x117027C;
}  // namespace mb_input

/// The MotionEst unit's registers, which both codecs program.
namespace motion_est {
inline constexpr uint32_t kMode = 0x1190000;
/// The stage enable word, written as MbInput's is.
inline constexpr uint32_t kStageEnable = 0x11902B4;
/// The slot words, one a reference slot, four slots.
inline constexpr uint32_t kSlotWords = 0x119000C;
/// The start word (kGo), the row word (the restart row's low 8 bits) and the context height.
inline constexpr uint32_t kStart = 0x1190100, kGo = 3;
inline constexpr uint32_t kRowWord = 0x1190108, kContextHeight = 0x119010C;
/// Two words of list 0 a reference: its per-reference pipe value, and a word that each programmed
/// reference writes with a constant; list 1's lie kListStride above.
inline constexpr uint32_t kReferenceValues = 0x1190110, kReferenceConstants = 0x1190190;
inline constexpr uint32_t kListStride = 0x40;
/// The number of list-0 references, and a word that the list-0 programming writes with a constant.
inline constexpr uint32_t kListZeroCount = 0x1190250, kListZeroConstant = 0x1190254;
/// The slice words: a word that the hardware defines (kSliceConstantValue), the co-located
/// word, the profile word, the slice header and the skip and direct enables.
inline constexpr uint32_t kSliceConstant = 0x1190258, kSliceConstantValue = 0x40000000;
inline constexpr uint32_t kColocated = 0x119025C, kProfile = 0x1190260;
inline constexpr uint32_t kSliceHeader = 0x1190268, kSkipDirect = 0x119026C;
/// Three weight words an entry.
inline constexpr uint32_t kWeights = 0x1190270, kWeightStride = 12;
inline constexpr uint32_t kOption = 0x11902A0;
/// The motion-cost groups, one a reference slot, kCostGroupStride apart: within a group the
/// inverse weight of the slot at kInverseWeight and its motion words from kMotionWords.
inline constexpr uint32_t kCostGroups = 0x1190300, kCostGroupStride = 0x100;
inline constexpr uint32_t kInverseWeight = 0xD4, kMotionWords = 0xDC;
constexpr uint32_t CostGroup(uint32_t slot) { return kCostGroups + kCostGroupStride * slot; }
static_assert(CostGroup(1) + kMotionWords == 0x11904DC);
}  // namespace motion_est

/// The reconstructed picture's output channels, which both codecs program: luma, chroma and, for
/// HEVC, the chroma's second plane. With compressed pictures the luma channel writes a header
/// plane (kLumaAddress, kLumaStride) and a payload between kLumaPayload and kLumaPayloadEnd.
namespace recon_channels {
inline constexpr uint32_t kLuma = 0x1130240;
inline constexpr uint32_t kLumaAddress = 0x1130244, kLumaStride = 0x1130248;
inline constexpr uint32_t kLumaPayload = 0x113024C, kLumaPayloadEnd = 0x1130250;
/// Where a restarted context's output resumes: two words that the pipe leaves at its end and
/// that the next run of the frame is given back.
inline constexpr uint32_t kLumaProgress = 0x1130254;
/// The fixed configuration words of the compressed layout, one after the other.
inline constexpr uint32_t kLumaLayoutWords = 0x113025C;
/// The output mode word of compressed pictures, with the client's option from bit 9.
inline constexpr uint32_t kLumaMode = 0x113026C;
inline constexpr uint32_t kChroma = 0x1130300;
inline constexpr uint32_t kChromaConfigA = 0x1130304, kChromaConfigB = 0x1130308;
inline constexpr uint32_t kChromaAddress = 0x113030C, kChromaStride = 0x1130310;
/// The configuration words of the second chroma plane's channel (kChromaSecond), which both
/// codecs write with the chroma channel, in the values of each layout.
inline constexpr uint32_t kChromaSecondConfigA = 0x1130344, kChromaSecondConfigB = 0x1130348;
inline constexpr uint32_t kChromaSecond = 0x1130340, kChromaSecondAddress = 0x113034C;
static_assert(kChromaSecondConfigA == kChromaSecond + dma_channel::kConfigA &&
              kChromaSecondConfigB == kChromaSecond + dma_channel::kConfigB);
}  // namespace recon_channels

/// The co-located data of the pipe, which both codecs program: what the earlier picture left is
/// read through kSource, what this one leaves is written through kDestination.
namespace colocated_channels {
inline constexpr uint32_t kSource = 0x1120A40;
inline constexpr uint32_t kDestination = 0x1130380;
/// A word of the destination channel that each programming clears.
inline constexpr uint32_t kCleared = 0x18;
}  // namespace colocated_channels

/// The neighbour rings of the pipe, which both codecs program: the neighbour information and the
/// neighbour pixels of the row above, read through the input channels and written through the
/// output channels. A ring's size is at dma_channel::kSize; a restarted context gives the size of
/// one ring row and the offset that the channel starts from.
namespace neighbour_channels {
inline constexpr uint32_t kInformationIn = 0x1120A80, kPixelsIn = 0x1120AC0;
inline constexpr uint32_t kInformationOut = 0x1130600, kPixelsOut = 0x1130640;
inline constexpr uint32_t kRowSize = 0x14, kStartOffset = 0x18;
/// A word of the output channels that each programming clears.
inline constexpr uint32_t kCleared = 0x20;
/// The neighbour data of the H.264 transcoder, read and written again: the size at
/// dma_channel::kSize, an offset whose low 6 bits the channel keeps at kDataOffset, and a word
/// that each programming clears at kDataCleared.
inline constexpr uint32_t kDataIn = 0x1120B40, kDataOut = 0x1130680;
inline constexpr uint32_t kDataOffset = 0x14, kDataCleared = 0x18;
}  // namespace neighbour_channels

/// The per-block data of the pipe, which both codecs program: the firmware data that the pipe
/// reads, and the statistics (or, in H.264, the other firmware-data buffer) that it writes.
namespace block_data_channels {
inline constexpr uint32_t kFirmwareData = 0x1120B00;
inline constexpr uint32_t kStatistics = 0x1130700;
/// The channels' offset and element size, after the size.
inline constexpr uint32_t kOffset = 0x14, kElementSize = 0x18;
/// A word of the statistics channel that each programming clears.
inline constexpr uint32_t kCleared = 0x1C;
}  // namespace block_data_channels

/// The entropy intermediate data of the pipe: the channels that the pipe writes it through, and
/// those that the transcoder reads it back through, one pair a data stream, `dma_channel::kStride`
/// apart: four streams in H.264, two in HEVC.
namespace entropy_channels {
inline constexpr uint32_t kAvcOutputs = 0x11303C0, kAvcInputs = 0x11208C0;
inline constexpr unsigned kAvcStreams = 4;
inline constexpr uint32_t kHevcOutputs = 0x11304C0, kHevcInputs = 0x11209C0;
inline constexpr unsigned kHevcStreams = 2;
/// Per-context counters of a channel, one word a context, after the offsets at kProgress.
inline constexpr uint32_t kCounters = 0x1C;
/// A word of an output channel that each programming clears.
inline constexpr uint32_t kCleared = 0x28;
constexpr uint32_t Stream(uint32_t first, uint32_t k) { return first + dma_channel::kStride * k; }
static_assert(Stream(kAvcOutputs, 3) == 0x1130480 && Stream(kHevcInputs, 1) == 0x1120A00);
}  // namespace entropy_channels

/// The HEVC transcode's row buffer, which the entropy coders read through kRead and write again
/// in place through kWrite.
namespace row_buffer_channels {
inline constexpr uint32_t kRead = 0x1120B80, kWrite = 0x11306C0;
}  // namespace row_buffer_channels

namespace pipe_control {
/// The pipe's mode word, which each codec composes.
inline constexpr uint32_t kMode = 0x1110000;
/// The block's identity, which INIT hands to every encoder CPU, and the word after it.
inline constexpr uint32_t kHardwareId = 0x1110100, kHardwareIdNext = 0x1110104;
/// The fixed word: the pipe programming writes it with kFixedWordValue (H.264 at every frame,
/// HEVC with each list-0 reference).
inline constexpr uint32_t kFixedWord = 0x1110134, kFixedWordValue = 0xDD3FEC;
/// The run word, which each full pipe programming sets to 1 (the short P-frame path leaves it).
inline constexpr uint32_t kRun = 0x1110150;
/// Bit 0 starts the pipe; the codec controllers put the context selection in the bits above it.
inline constexpr uint32_t kControl = 0x1110120;
inline constexpr base::Bit kStart{0};
inline constexpr uint32_t kStopTranscode = 0x111012C;
inline constexpr uint32_t kStopPipe = 0x1110130;
inline constexpr base::Bit kStop{0};
/// The option bits, whose meaning is the hardware's. Bit 1 is set with the low-resolution pass
/// (and cleared for large pictures), bit 2 by each H.264 pipe programming, bit 3 by each H.264
/// transcode, 0x20 and 0x40 by each HEVC pipe and transcode set-up.
inline constexpr uint32_t kOptionBits = 0x1110138;
/// The HEVC transcode stage: bit 0 starts it, bit 1 is the transcode context's bit 0.
inline constexpr uint32_t kHevcTranscode = 0x1110128;
inline constexpr base::Bit kHevcTranscodeStart{0}, kHevcTranscodeContext{1};
/// Writing a bit acknowledges that done line.
inline constexpr uint32_t kAcknowledge = 0x111013C;
inline constexpr uint32_t kAckLrme = 0x2, kAckPipe = 0x4, kAckTranscode = 0x8;
inline constexpr uint32_t kAckHevcPipe = 0x20, kAckHevcTranscode = 0x40;
}  // namespace pipe_control

namespace lrme {
inline constexpr uint32_t kSourceGo = 0x1150100;
inline constexpr uint32_t kStart = 3;
/// The 16-pixel row that a pass starts at, and the most rows it does (0: to the picture's end).
inline constexpr uint32_t kStartRow = 0x1150104, kStartRowMask = 0xFF;
inline constexpr uint32_t kContextHeight = 0x1150108, kContextHeightMask = 0x1FFF;
/// The low-resolution picture in 16-pixel blocks: height in bits 16 to 28, width below.
inline constexpr uint32_t kPictureSize = 0x115010C;
inline constexpr uint32_t kMode = 0x1150110;
/// One word a reference slot, four slots.
inline constexpr uint32_t kSelectors = 0x1150114;
/// The weighted-prediction scale of each reference slot: the inverse luma weight in bits 0 to 13,
/// the negated offset in bits 16 to 23.
inline constexpr uint32_t kSlotScales = 0x1150124;
/// A word whose meaning is the hardware's, set to 1 by each programming of the pass: by the
/// separate pass's, and by the pipe programming's when the pass runs inside the pipe.
inline constexpr uint32_t kSetUpWord = 0x1150174;
/// Four groups of motion-cost words, 0x10 apart, from the QP.
inline constexpr uint32_t kMotionCosts = 0x1150134, kMotionCostStride = 0x10;
/// The source channel of the pass, laid out as the pipe's source channels: the format word at
/// +0x0C, the luma address at +0x10, its stride at +0x14 and the crop word at +0x24.
inline constexpr uint32_t kSource = 0x1120100;
/// The pass's words in the pipe control: its picture size in macroblocks, its context height,
/// its mode word, and its start, with the context in bit 1.
inline constexpr uint32_t kMbSize = 0x1110008;
inline constexpr uint32_t kPipeContextHeight = 0x111010C;
inline constexpr uint32_t kPipeMode = 0x1110110;
inline constexpr uint32_t kPipeStart = 0x111011C;
inline constexpr uint32_t kSourceLumaAddress = kSource + source_channel::kAddress,
                          kSourceLumaStride = kSource + source_channel::kStride;
/// Bits 16 to 31: the last row done.
inline constexpr uint32_t kProgress = 0x1120128;
/// What a pass leaves: a luma histogram of the quarter-resolution source, padded with zero
/// samples to multiples of 16, with 20-bit counts; then, per reference list, the motion words.
inline constexpr uint32_t kStatistics = 0x115019C;
inline constexpr uint32_t kHistogramBins = 256;
inline constexpr base::Field kBinCount{.shift = 0, .width = 20};
inline constexpr uint32_t kMotionWords = kStatistics + 4 * kHistogramBins;
inline constexpr unsigned kMotionCandidates = 8;
/// The motion that a pass found against one reference list, in quarter-resolution samples.
struct LrmeMotionWords {
  uint32_t sum_x;  ///< Signed, 21 bits: over the picture's 32x32 blocks.
  uint32_t sum_y;  ///< Signed, 20 bits.
  uint32_t count;  ///< 14 bits.
  /// The most frequent vectors, the first the most frequent.
  uint32_t candidates[kMotionCandidates];
};
static_assert(sizeof(LrmeMotionWords) == 44);
inline constexpr base::Field kSumX{.shift = 0, .width = 21}, kSumY{.shift = 0, .width = 20};
inline constexpr base::Field kCount{.shift = 0, .width = 14};
/// Fields of a candidate word: signed motion, and the blocks that moved so.
inline constexpr base::Field kCandidateX{.shift = 0, .width = 7},
    kCandidateY{.shift = 8, .width = 6};
inline constexpr base::Field kCandidateBlocks{.shift = 16, .width = 14};
}  // namespace lrme

/// The HEVC parameter registers: word k at Register(k). Each pipe context keeps an image of them,
/// word for word.
namespace hevc_parameters {
inline constexpr uint32_t kBase = 0x1310000;
inline constexpr unsigned kConfiguration = 0, kPicSizeInMbs = 1, kBitDepth = 2, kSps = 3, kPps = 4;
/// Six words of the Cb and Cr QP offset lists.
inline constexpr unsigned kChromaQpOffsets = 5, kChromaQpOffsetWords = 6;
inline constexpr unsigned kSliceHeader = 11, kReferenceCounts = 12, kWeightedPrediction = 13;
inline constexpr unsigned kQp = 14;
/// The words that the frame flow prepares.
inline constexpr unsigned kFirstFrameWord = 19, kLastFrameWord = 53;
/// The three weight words (luma, Cb, Cr) of each reference slot.
inline constexpr unsigned kSlotWeights = 54, kSlotWeightWords = 3;
constexpr uint32_t Register(unsigned word) { return kBase + 4 * word; }
static_assert(Register(kWeightedPrediction) == 0x1310034 && Register(kSlotWeights) == 0x13100D8);
}  // namespace hevc_parameters

namespace pipe_progress {
inline constexpr uint32_t kProgress = 0x1120028;  ///< Bits 16 to 31: the last row done.
inline constexpr base::Field kRow{.shift = 16, .width = 16};
}  // namespace pipe_progress

/// The H.264 entropy coder.
namespace avc_transcoder {
inline constexpr uint32_t kStart = 0x12EA080;
inline constexpr uint32_t kGo = 3;
inline constexpr uint32_t kStatus = 0x12EA08C;
inline constexpr uint32_t kBytes = 0x12EA098;
inline constexpr uint32_t kSlicePositions = 0x12EA0B4;  ///< One word a slice.
inline constexpr uint32_t kSliceCount = 0x12EA0F8;
inline constexpr uint32_t kRows = 0x12EA114;
inline constexpr uint32_t kAcknowledgeBoth = 0x3000000;
}  // namespace avc_transcoder

/// The HEVC stage's start word: only HEVC pipe runs write it.
namespace hevc_stage {
inline constexpr uint32_t kStart = 0x1350200;
inline constexpr uint32_t kGo = 3;
}  // namespace hevc_stage

/// Words of the HEVC-only unit windows (0x1330000, 0x1350000, 0x1370000, 0x1390000, 0x13D0000)
/// that have no role beyond where they are written: the stage enable words that the
/// micro-processor set-up writes unless the micro-processors are register-started, and the start
/// words that it writes with 3 when the stages run without them.
namespace hevc_units {
inline constexpr uint32_t kStageEnables[] = {0x1330954, 0x1350234, 0x1370A04, 0x1390274, 0x13D034C};
inline constexpr uint32_t kStageStarts[] = {0x1330200, 0x1370200, 0x1390200, 0x13D0200};
}  // namespace hevc_units

/// Word 0x3C of the HEVC-only unit windows, one a reference slot, four slots. The HEVC parameter
/// registers' takes the slot's word (V) at every pipe programming, the mode-decision stage's only
/// with a separate low-resolution pass, when V carries the motion that the pass found; the frame
/// reset clears them all.
namespace hevc_slot_words {
inline constexpr uint32_t kParameters = 0x131003C;
inline constexpr uint32_t kModeDecision = 0x133003C;
/// The same word of the windows 0x1350000, 0x1370000, 0x1390000 and 0x13D0000, which only the
/// frame reset writes.
inline constexpr uint32_t kResetOnly[] = {0x135003C, 0x137003C, 0x139003C, 0x13D003C};
static_assert(kParameters == hevc_parameters::Register(15));
}  // namespace hevc_slot_words

/// The mode-decision (MD5) stage's parameter words, 0x1330208 to 0x1330940, that the pipe
/// programming fills through the stages' firmware parameters, and five that the full pipe reset
/// fills (kResetWords). The fixed fills and tables with no role beyond their values (from
/// 0x1330524, 0x1330554, 0x13308B8, 0x1330904 and 0x1330924) keep their numbers where they are
/// written.
namespace md_stage {
/// The four slots' inverse weights (0x40000 / scale), or 0x100 with no separate low-res pass.
inline constexpr uint32_t kInverseWeights = 0x1330208;
/// Lambda words: 21 and 5 of the table row's lambda, 21 of its root.
inline constexpr uint32_t kLambdas = 0x1330218, kLambdaCount = 21;
inline constexpr uint32_t kLambdaRoots = 0x133026C;
inline constexpr uint32_t kMoreLambdas = 0x13302C0, kMoreLambdaCount = 5;
/// Per group of 35 mode bits: a 32-bit mask (M) and a 3-bit mask (N), four groups.
inline constexpr uint32_t kModeMasks = 0x1330504, kModeMasksHigh = 0x1330514;
/// The four mode groups' words, 35 a group (as many as its mode bits), group g at
/// kModeGroupWords + g * kModeGroupStride; they end where the masks begin.
inline constexpr uint32_t kModeGroupWords = 0x13302D4, kModeGroupWordCount = 35;
inline constexpr uint32_t kModeGroupStride = 4 * kModeGroupWordCount;
static_assert(kModeGroupWords + 4 * kModeGroupStride == kModeMasks);
inline constexpr uint32_t kModeEnable = 0x1330550;
/// The picture-kind block, with the mode masks: the words whose values the picture's kind (1, 2,
/// 3 or another) and the slice choose. Only their values are given, so each is named by its row
/// of the block.
namespace picture_kind {
/// 7, 3 or 0x1F.
inline constexpr uint32_t kFirst = 0x13305D0;
/// Two words given a value of kModeEnable's form (0x1FFFFF or 0x1F0000, PCM at bit 24). Other
/// steps clear them: kEnablesB with kModeEnable for an I slice and for a full pipe run whose
/// registers start the encoder CPUs, kEnablesA with the masks when intra modes are off for an
/// inter slice, and both with skip mode 2 for an inter slice.
inline constexpr uint32_t kEnablesA = 0x1330548, kEnablesB = 0x133054C;
/// The merge-candidate count in 3-bit fields, or fixed values for kinds 2 and 3; skip mode 2
/// sets kMergeA to 0x20000 for an inter slice.
inline constexpr uint32_t kMergeA = 0x13308B0, kMergeB = 0x13308B4;
/// By the kind, the slice type (kind 3) and, for a B slice, the no-bipred option.
inline constexpr uint32_t kSliceWord = 0x13305B8;
/// Bits 2 and 3 from the picture record's word 0x704 (kind 2: bit 3 only); for kind 3, 0x10 and
/// 3 for an inter slice.
inline constexpr uint32_t kPictureOptions = 0x133093C;
}  // namespace picture_kind
/// Five words after picture_kind::kFirst that only the full pipe reset writes (with 0x100000).
inline constexpr uint32_t kResetWords = 0x13305D4, kResetWordCount = 5;
/// Written 0x1FFFFF when the PPS enables transquant bypass, and not otherwise.
inline constexpr uint32_t kTransquantBypass = 0x1330938;
/// 4 when the frame's luma-variance statistics are on for an inter slice without PCM, else 0.
inline constexpr uint32_t kStatistics = 0x1330940;
inline constexpr uint32_t kStatisticsOn = 4;
/// The quantisation matrices, as matrix words, and the four flat words written with them.
inline constexpr uint32_t kMatrix4x4Intra = 0x13305E8, kMatrix4x4Inter = 0x1330628;
inline constexpr uint32_t kMatrix8x8Intra = 0x1330668, kMatrix8x8Inter = 0x1330768;
inline constexpr uint32_t kFlatMatrixWords = 0x1330868, kFlatMatrixWordCount = 4;
/// The pair words of the two rounding offsets, four each, interleaved.
inline constexpr uint32_t kRoundingOffset1[] = {0x1330878, 0x1330880, 0x1330888, 0x1330890};
inline constexpr uint32_t kRoundingOffset2[] = {0x133087C, 0x1330884, 0x133088C, 0x1330894};
/// The QP word, then five words of the QP (6 bits) in each byte.
inline constexpr uint32_t kQp = 0x1330898;
inline constexpr uint32_t kQpBytes = 0x133089C, kQpByteWords = 5;
}  // namespace md_stage

/// The reconstruction (RCR5) stage's parameter words, 0x1370208 to 0x13709A0, and its start word.
namespace rcr_stage {
/// Written 1 by the RCR FIFO push, and 3 with the others when the stages run without the
/// encoder CPUs.
inline constexpr uint32_t kStart = 0x1370200;
static_assert(kStart == hevc_units::kStageStarts[1]);
/// Bit 0: transform skip (the PPS byte is 2); bit 1: PCM; bit 2: the full-chroma picture kind.
inline constexpr uint32_t kFlags = 0x1370208;
/// Four groups of 35 words, after the lambdas.
inline constexpr uint32_t kGroupWords = 0x1370214, kGroupCount = 4, kGroupWordCount = 35;
/// The two words of the reconstruction lambda.
inline constexpr uint32_t kLambdas[] = {0x137020C, 0x1370210};
/// The quantisation matrices of the four slots, as matrix words, and the eight flat words
/// written with them.
inline constexpr uint32_t kMatrices4x4 = 0x1370464, kMatrix4x4Stride = 0x40;
inline constexpr uint32_t kMatrices8x8 = 0x1370564, kMatrix8x8Stride = 0x100;
inline constexpr uint32_t kFlatMatrixWords = 0x1370964, kFlatMatrixWordCount = 8;
/// The pair words of the two rounding offsets, four each, interleaved.
inline constexpr uint32_t kRoundingOffset1[] = {0x1370984, 0x137098C, 0x1370994, 0x137099C};
inline constexpr uint32_t kRoundingOffset2[] = {0x1370988, 0x1370990, 0x1370998, 0x13709A0};
}  // namespace rcr_stage

/// The loop-filter (BEF5) stage's deblocking and sample-adaptive-offset words, 0x1390208 to
/// 0x1390264 and 0x13B020C to 0x13B021C, and one more word of its 0x13B0000 window.
namespace bef_stage {
/// The slice's deblocking-disabled and across-slices flags (bits 0, 1) and its tc and beta
/// offsets (bits 16 to 19, 20 to 23).
inline constexpr uint32_t kDeblocking = 0x1390208;
/// Set to ones with kDeblocking.
inline constexpr uint32_t kAfterDeblocking = 0x139020C;
inline constexpr uint32_t kLambdas = 0x1390214, kLambdaCount = 6;
inline constexpr uint32_t kSaoOffsetConfig = 0x1390210;
/// The 14 words that the client's SAO override set can replace; the last two are the luma and
/// chroma offsets.
inline constexpr uint32_t kSaoWords = 0x139022C, kSaoWordCount = 14;
inline constexpr uint32_t kSaoLumaOffset = kSaoWords + 4 * 12,
                          kSaoChromaOffset = kSaoWords + 4 * 13;
inline constexpr uint32_t kSaoEnable = 0x1390264;
/// 1 whenever the stage's parameters are set up, and 0 in the large all-intra mode, which sets
/// none and writes kSaoEnable 0 with it.
inline constexpr uint32_t kSetUp = 0x13B020C;
/// Four words of the 0x13B0000 window, set to ones with the SAO words.
inline constexpr uint32_t kSaoSecondWords = 0x13B0210, kSaoSecondWordCount = 4;
/// Word 0x200 of the 0x13B0000 window, whose meaning is the hardware's: only the encoder-CPU
/// set-up writes it, with 3, after the MbInput stage's words. The set-up without the CPUs leaves
/// it alone.
inline constexpr uint32_t kMcpuSetUpWord = 0x13B0200;
}  // namespace bef_stage

/// The RCR FIFO push, through two of the RCR5 unit's control registers: kPushGo written to the
/// word at its control base + 0x0C, then kPushed awaited in its interrupt status register, which
/// is cleared by writing ones.
namespace rcr_fifo {
inline constexpr uint32_t kPush = 0x136800C, kPushGo = 8;
inline constexpr uint32_t kStatus = 0x1368014;
inline constexpr base::Bit kPushed{3};
/// What a push writes to the RCR stage first, in this order. Nothing else writes the unnamed
/// words, and only their values are known.
struct SetUpWord {
  uint32_t offset;
  uint32_t value;
};
inline constexpr SetUpWord kPushSetUp[] = {
    {0x137000C, 1}, {rcr_stage::kFlags, 2},  {0x13709F8, 11},        {0x1374304, 0},
    {0x13743B0, 0}, {0x13743B4, 0xF0000000}, {rcr_stage::kStart, 1},
};
static_assert(kPush == LayoutOf(McpuUnit::kRcr5).control_c() &&
              kStatus == LayoutOf(McpuUnit::kRcr5).interrupt_status());
}  // namespace rcr_fifo

/// Status bits of every entropy coder.
namespace coder_status {
inline constexpr base::Bit kError{24}, kPositions{25}, kSizes{26};
}

/// One of the two HEVC entropy coders; they code alternate slices. Each has a register group at
/// `start` and a write channel, `output`, to its temporary buffer.
struct HevcCoder {
  uint32_t start;  ///< `SourceGo`: kHevcCoderGo starts the unit.
  uint32_t status;
  uint32_t output;

  /// Bits hevc_coder_configuration::kStartFirst and kStartSecond are set at each start.
  constexpr uint32_t configuration() const { return start + 0x04; }
  constexpr uint32_t picture_size() const { return start + 0x0C; }
  constexpr uint32_t sequence() const { return start + 0x10; }
  constexpr uint32_t picture() const { return start + 0x14; }
  /// The unit's first macroblock row (12 bits).
  constexpr uint32_t first_row() const { return start + 0x18; }
  /// Bytes the unit wrote in the last run.
  constexpr uint32_t bytes() const { return start + 0x20; }
  /// The active reference counts of the two lists, 4 bits each.
  constexpr uint32_t reference_counts() const { return start + 0x24; }
  /// The luma and chroma bit depths less 8, 4 bits each.
  constexpr uint32_t bit_depths() const { return start + 0x28; }
  constexpr uint32_t positions() const { return status + 0x30; }
  constexpr uint32_t position_count() const { return status + 0x74; }
  constexpr uint32_t sizes() const { return status + 0x78; }
  constexpr uint32_t size_count() const { return status + 0x278; }
  /// Rows the unit completed (low 16 bits).
  constexpr uint32_t rows() const { return start + 0x284; }
  /// The state words that a restart of the second unit restores.
  constexpr uint32_t state_words() const { return start + 0x288; }
  constexpr uint32_t slice_word() const { return start + 0x324; }
  /// Cleared at set-up.
  constexpr uint32_t stage_word() const { return start + 0x328; }
  /// Bytes written so far, in the output channel.
  constexpr uint32_t write_pointer() const { return output + 0x1C; }
};
inline constexpr std::array<HevcCoder, 2> kHevcCoders{{
    {.start = 0x13F0200, .status = 0x13F0208, .output = 0x1130580},
    {.start = 0x13F0600, .status = 0x13F0608, .output = 0x11305C0},
}};
static_assert(kHevcCoders[0].write_pointer() == 0x113059C &&
              kHevcCoders[1].write_pointer() == 0x11305DC);
inline constexpr uint32_t kHevcCoderGo = 3;
/// The state words of the second unit that a restart restores.
inline constexpr unsigned kHevcCoderStateWords = 39;
namespace hevc_coder_configuration {
inline constexpr base::Bit kStartFirst{25}, kStartSecond{26};
}
/// Slice word bit 19: the slices are laid out row by row (one slice, or one row a segment).
namespace hevc_coder_slice {
inline constexpr base::Bit kRowLayout{19};
}
inline constexpr uint32_t kHevcAckError = 0x1000000, kHevcAckPositions = 0x2000000,
                          kHevcAckSizes = 0x4000000;

/// Each queue of the interrupt manager holds this many; a pass that reports more loses the rest.
inline constexpr uint32_t kMaxSlicePositions = 256;
inline constexpr uint32_t kMaxSliceSizes = 2048;

namespace pio_dma {
inline constexpr uint32_t kInterruptStatus = 0x1060004;
inline constexpr uint32_t kInterruptEnable = 0x1060008;
inline constexpr uint32_t kEnableAll = 0x1F;
inline constexpr base::Bit kDone{0};
inline constexpr uint32_t kErrors = 0x1E;
/// Bits 0 to 5: free command slots; bit 31: busy.
inline constexpr uint32_t kStatus = 0x106000C;
inline constexpr base::Field kFreeSlots{.shift = 0, .width = 6};
inline constexpr base::Bit kBusy{31};
inline constexpr uint32_t kDestination = 0x1060044;
inline constexpr uint32_t kSource = 0x106004C;
inline constexpr uint32_t kCommand = 0x1060054;
inline constexpr base::Field kLength{.shift = 8, .width = 22};
inline constexpr base::Bit kLast{4};
inline constexpr uint32_t kCopy = 5, kCancel = 7;
}  // namespace pio_dma

/// The encoder's interrupt lines, as the framework's interrupt manager numbers them.
namespace lines {
inline constexpr int kPipeDone = 1;
inline constexpr int kAvcTranscodeDone = 3;
inline constexpr int kAvcTranscoder = 14;
inline constexpr int kLrmeDone = 15;
inline constexpr int kHevcPipeDone = 16;
inline constexpr int kHevcTranscodeDone = 17;
inline constexpr int kHevcCoder0 = 23;
inline constexpr int kHevcCoder1 = 25;
inline constexpr int kHevcThreshold0 = 26;
inline constexpr int kHevcThreshold1 = 27;
inline constexpr int kDecompressionError = 29;
inline constexpr int kPioDma = 32;
}  // namespace lines

/// Clock gating of the pipe: four registers, 8 bytes apart, at an address that CONFIG gives.
namespace clock_gating {
inline constexpr std::array<uint32_t, 4> kGateOrder{0x10, 0x18, 0x00, 0x08};
inline constexpr std::array<uint32_t, 4> kUngateOrder{0x00, 0x08, 0x10, 0x18};
inline constexpr uint32_t kGated = 0x304, kUngated = 0x3FF;
inline constexpr uint32_t kSpan = 0x20;
}  // namespace clock_gating

/// Control words of the MbInput unit after its start word, which both codecs program while they
/// set up the encoder CPUs, and HEVC also when it sets the stages up without them: fixed values,
/// kControlWordABit set in kControlWordA, and in HEVC the frame's QP in bits 16..21 of
/// kControlWordC.
namespace mb_input_control {
inline constexpr uint32_t kControlWordA = 0x117010C, kControlWordB = 0x1170110;
inline constexpr uint32_t kControlWordC = 0x117011C;
/// The word before kControlWordA, whose bit kNoMcpusBit only the HEVC set-up of stages that run
/// without the micro-processors sets.
inline constexpr uint32_t kNoMcpusWord = 0x1170108, kNoMcpusBit = 1u << 1;
inline constexpr uint32_t kControlWordABit = 1u << 1;
}  // namespace mb_input_control

}  // namespace cendro::wire
