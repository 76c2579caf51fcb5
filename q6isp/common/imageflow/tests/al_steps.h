// How the "al" steps take their arguments and answer, for the image and its scenarios alike.
#pragma once

#include <cstdint>

namespace algo_test::al_step {

/// A step's answer to a channel or an argument out of range, and "alframe"'s when the frame's
/// pools ran dry.
inline constexpr uint64_t kBadArgument = 0xBAD0'A15C;
inline constexpr uint64_t kNoBuffer = 0xB0FF'0000;

/// The raw frames' size, format and packing in their metadata.
inline constexpr uint32_t kRawWidth = 4032, kRawHeight = 3024, kRawFormat = 5, kRawPack = 2;

/// What the raw frames' metadata says besides: the defect-pixel inputs.
inline constexpr uint16_t kLux = 321, kAnalogGain = 512, kWhiteLevelGain = 300;
inline constexpr uint32_t kTuningId = 0x77, kFirstPixel = 2;
inline constexpr uint16_t kWhiteBalance[4] = {1000, 2000, 3000, 4000};

/// "aldpc" (field): the record that the defect-pixel channel's recorder took last.
enum DpcField : uint64_t {
  kDpcMessages,
  kDpcFrame,
  kDpcLux,
  kDpcAnalogGain,
  kDpcTuningId,
  kDpcCombined,
  kDpcWhiteBalance,  ///< r | gr << 16 | gb << 32 | b << 48.
  kDpcFirstPixel,
  kDpcWhiteLevel,
};

/// "allsc" (field): what the lens-shading filter's recorder took last.
enum LensShadingField : uint64_t {
  kLscMessages,
  kLscFrameMetaData,  ///< 1 when buffer 0 is the last frame's metadata.
  kLscRecord,         ///< 1 when buffer 1 is the record posted last.
  kLscRegion,         ///< The shading block's region: width | height << 16.
};
/// The record "allscpost" posts: its window.
inline constexpr uint32_t kLscWidth = 1280, kLscHeight = 720;

/// "alfesat" (route): where channel 0's statistics stage sends its commands.
enum StatisticsRoute : uint64_t {
  kRouteBoth,        ///< Algorithm control and the statistics filter given: the filter.
  kRouteAlgo,        ///< Algorithm control alone.
  kRouteStatistics,  ///< The statistics filter alone.
  kRouteNone,
};

/// "alfield" (channel, field).
enum FlowField : uint64_t {
  kPplMode,
  kDstEn,
  kMpMode,
  kPassCount,
  kInputOrigin,  ///< x | y << 16.
  kInputSize,    ///< width | height << 16.
  kSemaphore,
  kOwnClient,  ///< 1 when the set-up names the channel's engine client.
  kStreamCount,
  kStream0Format,
  kStream0Size,
  kRequestSlot,
  kPassIndex,
  kUpdateSize,
  kUpdateFormat,
  kUpdatePack,
};

/// "alecho" (channel, which, value): a setter (unless the value's low word is kNoSet) and its
/// getter; the answer's low word is the getter's value, the high word its status.
enum Echo : uint64_t {
  kEchoSharpness,   ///< Value: knob | use case << 32.
  kEchoProperty,    ///< Value: value | id << 32.
  kEchoLuxTable,    ///< Value: first byte | table id << 32.
  kEchoScalerRect,  ///< The back-end scaler's valid output: width | height << 16.
  kEchoHith,        ///< The histogram and thumbnail buffer's size.
  kEchoMaxGdc,      ///< The float's bits.
  kEchoTileLines,   ///< The maximum input lines of a tile.
  kEchoMBNRBand,    ///< Value: first | band << 8 | set use case << 16 | read use case << 24; the
                    ///< answer: the first value of bands 0-4 of the read use case, a byte each.
};
inline constexpr uint64_t kNoSet = 0xFFFF'FFFF;

/// "allevel" (channel, width | lines << 32, levels | field << 8 | k << 16).
enum LevelField : uint64_t {
  kLevelFlag,
  kLevelCount,
  kLevelEnable,
  kLevelLines,
  kLevelBytes,
  kLevelHeights,
  kLevelWidths,
  kLevelExtra,
};

}  // namespace algo_test::al_step
