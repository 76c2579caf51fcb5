// What the front-end image's steps and their scenarios agree on: the operations that the
// statistics-driver step runs on the driver of a channel, and the frame that the pipe step feeds.
#pragma once

#include <cstdint>

namespace frontend_test {

enum class StatsOp : uint32_t {
  kReset = 1,
  kHeader,        ///< StatsHdrGet into the record buffer.
  kAfHeader,      ///< StatsAFHdrUpdate into the record buffer, as it stands.
  kAeAwbWindows,  ///< AE/AWB windows 0 and 1 on, 0 = (0, 0, 1920, 1080), 1 = (962, 541, ...).
  kAfPoint,       ///< AF window 3 on with its start equal to its end.
  kAllOff,        ///< Every AE/AWB and AF window off.
  kAeAwbGet,      ///< Window `arg` into the record buffer.
  kAfGet,
  kAf8Get,
  kThumbnail22,
  kThumbnail44,
  kAfTileOut3,
  kCscZero,     ///< CSCSet with offsets 0, then CSCGet into the record buffer.
  kCscAllOnes,  ///< CSCSet with offsets 0xFFFF.
  kRegion6,     ///< RegionGet(6) into a rectangle of all ones.
  kRegion7,     ///< RegionGet(7) after TileRegisonSet(8, 4, 1003, 501).
  kYbpHoriz13,  ///< SetAFYBPHorizCoeff(1, 3, 1..8).
  kYbpHoriz02,  ///< SetAFYBPHorizCoeff(0, 2, ...): nothing.
  kYbpVert01,   ///< SetAFYBPVertCoeff(0, 1, {-2, 5, 7}).
  kHiir11,      ///< AFHIIRCoeffSet(1, 1, ...): nothing.
  kHorzClip123,
  kSumMode8001,  ///< AFHorzFiltSumModeSet(0x8001, 1, 0, 1, 1).
  kAfConfigOn,   ///< AFCongfig(5, true).
  kDecimation00,
  kDecimation11,
  kTileInterval164,  ///< TileIntervalSet(16, 4).
  kTileRegion,       ///< TileRegisonSet(0, 0, 1001, 600).
  kDmaTransfer,      ///< StatsDMATransfer(0x1234'5678, 0x8765'4340, 4000, 2048, 1080, 1920).
  kRegDump,
  kBlockReset,
  kResume,
  kColorHistConfig,  ///< SetColorHistConfig with thresholds 100 + k, bins k | 0x30, 7, 0x3FFFF, 9,
                     ///< 0x2ABCD, then GetColorHistConfig into the record buffer.
  kHistogramConfig,  ///< HistogramConfig(5), HistogramEnable(false).
  kTableWrite,       ///< AFLutMemAccess of 4 words 0x1FFFF + k from entry 10.
  kTableRead,        ///< ComponentHistMemAccess of 3 words from entry 7 into the record buffer.
  kBankSelect1,      ///< RegisterBankSelect(1), AWBAECongfig(6, true), PDPBypass(true), bank 0.
  kAfWindow,         ///< AF window 4 from (10, 20) to (110, 70) on, sums on in every window.
  kDmaInfo,          ///< Tile and misc output on, a thumbnail buffer, then DMAInfo.
  kCsc2,             ///< CSC2OffsetSet({1, 2, 3}, {4, 5, 6}), then CSC2Set with coefficients -k,
                     ///< values 0x200 + k, pair 0x5678/0x9ABC and the flag, then CSC2Get into a
                     ///< record of all ones.
};

enum class SifOp : uint32_t {
  kAttach = 1,  ///< AttachFEP(arg): whether a thumbnail channel exists.
  kDetach,
  kDualBank,   ///< EnableFEPDualBankWr(arg).
  kCrop,       ///< Crop(10, 20, 300, 200).
  kInput0,     ///< InputSet(0, channel arg).
  kInput5,     ///< InputSet(5, channel arg).
  kBandwidth,  ///< UpdateBandwidth(101, 250).
  kEnable,     ///< Enable(true, false).
  kThumb,      ///< ThumbConfig(true, 640, 480, 320, 240, true), ThumbDownScaleSet(3, 0x81).
  kTimeCode,   ///< high << 32 | low.
  kPdm,        ///< Every PDM parameter all ones.
  kPreClip,    ///< Lows 1-4, highs 0xFFF1-0xFFF4, parameter 0x3FFFF.
  kConfig,     ///< Config(1920, 1080, 5); words 14 and 13 back.
  kBin,        ///< BinConfig(true, 960, 540).
  kInputDmaEnable,
  kThumbDmaEnable,
};

enum class VisionOp : uint32_t {
  kSetupFloat = 1,  ///< Resizer 0: SetupRes(0.5, 0.25, 1920, 1080, 640, 360).
  kSetupInteger,    ///< Resizer 1: 276 x 328 to 216 x 256, steps 83968, inverse 51150.
  kSetupEmpty,      ///< Resizer 0: SetupRes(-1, 2, 100, 0, 0, 50).
  kInputFormat,     ///< InputConfig of 1024 x 768, arrangement 2, format index arg, selector 1.
  kVnfStdY,         ///< VNFStdYLutAccess of 4 entries from "entry 10".
  kEnables,         ///< MMSEnable(true), VNFEnable(true), DPREnable(false).
  kBank1,           ///< In bank 1: PDPEnable(false), YGOCEnable(false).
  kLut,             ///< Three look-up entries from index 0x85, then two read from 0.
  kParameters,      ///< YGOC, RVC, VNF and pre-processing parameters.
};

enum class AfeOp : uint32_t {
  kClear = 1,    ///< The AFEProc setting all zeros.
  kWord,         ///< Setting word arg >> 32 = the low half of arg.
  kSetup,        ///< Setup without a buffer: whether the DMA is on.
  kSetupBuffer,  ///< Setup with a 256-byte buffer, tables loaded when arg: payload << 1 | DMA.
  kBypass,       ///< Bypass(2, true, 640, 480).
  kPdpOffsets,   ///< The PDP block's positions (8190 + i, 100 + i) moved by (4, 2).
  kBlackLevel,   ///< PDPSetBlackLevel(64).
};

/// Focus-pixel block settings built from the IMX343's description and a flat module, handed to the
/// AFE processing unit 1.
enum class PdafBlocksOp : uint32_t {
  kOffline = 1,  ///< The offline set-up generated and set up without a buffer: its data size.
  kPhaseDetect,  ///< The unit's PDP driver generates its own setting; argument: the bypass flag.
};

/// The statistics pipe's flat test frame: 64 x 32 RGGB, R = 200 left of x = 32 and 600 from it,
/// Gr = Gb = 400, B = 100.
inline constexpr uint32_t kFrameWidth = 64, kFrameHeight = 32;
constexpr uint16_t FrameSample(uint32_t x, uint32_t y) {
  if ((y & 1) == 0 && (x & 1) == 0) return x < kFrameWidth / 2 ? 200 : 600;
  if ((y & 1) == 1 && (x & 1) == 1) return 100;
  return 400;
}

}  // namespace frontend_test
