// The front end's two statistics pipes as the register map places them: each pipe's block and
// its sub-blocks, its raw input and output DMA channels and its two statistics DMA blocks (byte
// offsets from the register space, bank 0), and the word indices of the fields within the pipe
// block and DMA block B. A frame's results land in the result words; the DMA block B outputs
// write the statistics buffers.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace q6isp::wire::statistics_pipe {

/// Byte offsets from the register space's base, bank 0; bank 1 lies kBankStride above.
struct PipePlacement {
  uint32_t block;
  uint32_t rawDma;
  uint32_t outDma;
  uint32_t dmaA;
  uint32_t dmaB;
  uint32_t lscDma;
};
inline constexpr PipePlacement kPipes[2] = {
    {0x20000, 0x900E8, 0x90BF0, 0x90250, 0x90A78, 0x9026C},
    {0x30000, 0x90130, 0x90E6C, 0x90320, 0x90CF4, 0x9033C},
};
/// Sub-blocks, from the pipe block.
inline constexpr uint32_t kPdp = 0x90, kBlc = 0x250, kAfiblc = 0x9A8, kLsc = 0xA30, kIblc = 0xC50;

constexpr uint64_t W(uint32_t word) { return 4 * uint64_t{word}; }

// Frame and input.
inline constexpr uint32_t kFrameSize = 0, kFirstPixel = 1, kBESrcFrameSize = 4096,
                          kFirstPixelCopy = 4097;
inline constexpr uint32_t kSlinBypass = 20, kSlinIndex = 33, kSlinData = 34;
inline constexpr uint32_t kDprBypass = 97, kDefectivePixels = 103;
inline constexpr uint32_t kDecimation = 143, kDecimationStart = 144, kDecimationEnd = 145;
inline constexpr uint32_t kBlcClipMax = 169, kAfInSel = 4114;
inline constexpr base::Field kSizeWidth{.shift = 0, .width = 14},
    kSizeHeight{.shift = 16, .width = 13};
inline constexpr base::Field kFirstPixelField{.shift = 0, .width = 2};
inline constexpr base::Bit kBypass{0};
inline constexpr base::Field kSlinIndexField{.shift = 0, .width = 9},
    kSlinDataField{.shift = 0, .width = 17};
inline constexpr base::Bit kDecimationNone{0}, kDecimationFirst{1}, kDecimationSecond{2},
    kClipPreserve{4};
inline constexpr base::Bit kAfInSelBit{8};

// Corners: x bits 0-12, y bits 16-28.
inline constexpr base::Field kCornerX{.shift = 0, .width = 13}, kCornerY{.shift = 16, .width = 13};

// Colour conversion.
inline constexpr uint32_t kCcm = 4116, kCcmOffset = 4125, kCcmOffset2 = 4128;
inline constexpr uint32_t kGammaControl = 4137, kGammaIndex = 4138, kGammaData = 4139;
inline constexpr uint32_t kCscControl = 4146, kCsc = 4147, kCscOffset = 4159, kCscValues = 4162,
                          kCscPair = 4168;
inline constexpr uint32_t kCsc2Control = 4169, kCsc2 = 4170, kCsc2Offset = 4179, kCsc2Values = 4185,
                          kCsc2Pair = 4191;
/// The first of the CSC2 record's values that has a word (kCsc2Values).
inline constexpr uint32_t kCsc2FirstValue = 3;
inline constexpr base::Bit kCscFlag{8};
/// roundf(7483.349): the offset that the post-offsets carry.
inline constexpr uint32_t kCscOffsetBias = 7483;

// Colour histogram.
inline constexpr uint32_t kColorHist = 4192, kColorHistStart = 4194, kColorHistEnd = 4195,
                          kColorHistLuma = 4196, kColorHistBins = 4212, kColorHistZoom = 4229,
                          kColorHistOffsets = 4233, kColorHistGains = 4236, kColorHistIndex = 4245,
                          kColorHistData = 4246;
inline constexpr base::Bit kEnable{0}, kColorHistMode{8};
inline constexpr base::Field kColorHistIndexField{.shift = 0, .width = 12},
    kColorHistDataField{.shift = 0, .width = 25};

// Pixel filters.
inline constexpr uint32_t kPfControl = 4255, kPfAB = 4263, kPfCD = 4271, kPfE = 4279, kPfF = 4287,
                          kPfLow = 4295, kPfHigh = 4303, kPfLuma = 4311;
inline constexpr base::Bit kPfCondition{0}, kPfFlag{1};
inline constexpr base::Field kColor{.shift = 8, .width = 3};
inline constexpr base::Field kLow17{.shift = 0, .width = 17};

// AWB/AE windows.
inline constexpr uint32_t kAwbaeOffsets = 4321, kAwbaeGains = 4339, kAwbaeControl = 4357,
                          kAwbaeStart = 4365, kAwbaeEnd = 4373;
inline constexpr base::Bit kWindowEnable{31}, kWindowFlag{30};
inline constexpr base::Field kFilterSelect{.shift = 0, .width = 16};

// Tiles and luma sums.
inline constexpr uint32_t kTileFilter = 4381, kTileStart = 4382, kTileEnd = 4383,
                          kTileInterval = 4384, kLumaSum = 4385, kLumaStart = 4386, kLumaEnd = 4387;
inline constexpr base::Field kIntervalH{.shift = 0, .width = 12},
    kIntervalV{.shift = 16, .width = 12};
inline constexpr base::Bit kLumaRows{0}, kLumaColumns{1};

// AF windows.
inline constexpr uint32_t kAfControl = 4388, kAfStart = 4404, kAfEnd = 4420;
inline constexpr base::Bit kAfSum{24}, kAfSum2{25}, kAfCountValid{26}, kAfCountCamY{27};

// AF filters.
inline constexpr uint32_t kAfThdMode = 4439, kAfFilterEnables = 4440, kAfIirBoundary = 4441,
                          kAfLutBypass = 4442, kAfLutIndex = 4443, kAfLutData = 4444,
                          kAfHorzCoef = 4445, kAfBayerYCsc = 4461, kAfVnf = 4464,
                          kAfYbpConfig = 4465, kAfYbpFilter = 4466, kAfCamYbpConfig = 4510,
                          kAfCamYbpFilter = 4511, kAfCamYOutput = 4533, kAfBayerYOutput = 4534,
                          kAfHorzThd = 4535, kAfYbpThd = 4539, kAfCamYThd = 4543, kAfHiirThd = 4545,
                          kAfViirThd = 4546, kAfHorzClip = 4611, kAfCamYClip = 4615,
                          kAfBayerYClip = 4616, kAfHiirCoef = 4617, kAfViirCoef = 4623,
                          kAfTileSums = 4629, kAfTileStart = 4630, kAfTileEnd = 4631,
                          kAfTileInterval = 4632, kAfTileOutSel = 4633, kAfTileIntegral = 4634,
                          kAfResetRead = 4635;
/// A 2-D filter's block: 8 horizontal then 3 vertical taps.
inline constexpr uint32_t kFilterStride = 11, kVerticalTaps = 8;
inline constexpr base::Field kAfLutIndexField{.shift = 0, .width = 9},
    kAfLutDataField{.shift = 0, .width = 17};

// Histograms.
inline constexpr uint32_t kHist = 4547, kHistScale = 4548, kHistOffset = 4551, kHistStart = 4566,
                          kHistEnd = 4567, kCompHistIndex = 4568, kCompHistData = 4569;
inline constexpr uint32_t kHist0B = 4570, kHist0BScale = 4571, kHist0BOffset = 4574,
                          kHist0BStart = 4589, kHist0BEnd = 4590;
inline constexpr base::Field kCompHistIndexField{.shift = 0, .width = 10},
    kCompHistDataField{.shift = 0, .width = 20};

// Local statistics.
inline constexpr uint32_t kLocalCcm = 4637, kLocalOffsets = 4646, kLtmAvgY = 6540,
                          kThumbnail = 6572, kThumbStart = 6578, kThumbEnd = 6579,
                          kThumbHalf = 6580, kThumbFactor = 6581, kThumbReciprocal = 6582,
                          kLocalHist = 6583, kLocalHistStart = 6584, kLocalHistEnd = 6585,
                          kLocalHistBlock = 6586;
inline constexpr base::Field kThumbInput{.shift = 8, .width = 3},
    kThumbGenerator{.shift = 16, .width = 2};

// Result registers.
inline constexpr uint32_t kAwbaeResults[6] = {4736, 4768, 4800, 4832, 4960, 4992};
inline constexpr uint32_t kAfSum0 = 5120, kAfSum1 = 5248, kAfBand0 = 5376, kAfBand1 = 5504,
                          kAfBand2 = 5632, kAfBand3 = 5760, kAfCount0 = 5888, kAfCount1 = 5904,
                          kAfCount2 = 5920, kAfCount3 = 5936, kAfSum2Lo = 6016, kAfSum2Hi = 6144,
                          kAfPeak0 = 6272, kAfPeak1 = 6304, kAfBand4 = 6400;

// The frame-state registers that RegDump prints.
inline constexpr uint32_t kFrameStates[10] = {22, 99, 150, 620, 654, 686, 724, 759, 790, 6594};

// Statistics DMA block A.
inline constexpr uint32_t kDmaADefaultOffset = 0x28, kDmaADefault = 0x30402;

// Statistics DMA block B.
inline constexpr uint32_t kFpns = 0, kTileOut = 59, kFirstAddress = 63, kFirstSize = 64,
                          kMiscOut = 66, kSecondAddress = 70, kSecondSize = 71, kAfTileOut = 73,
                          kAfTileAddress = 77, kAfTileSize = 78, kThumbOut = 80, kThumbAddress = 84,
                          kThumbSize = 85, kLocalHistOut = 87, kLocalHistAddress = 91,
                          kLocalHistSize = 92, kTransferPair = 125, kColorHistCopy = 128,
                          kHistCopy = 129, kHist0BCopy = 130;
inline constexpr base::Field kAddress{.shift = 6, .width = 26};
inline constexpr base::Field kPairA{.shift = 0, .width = 13}, kPairB{.shift = 16, .width = 13};

}  // namespace q6isp::wire::statistics_pipe
