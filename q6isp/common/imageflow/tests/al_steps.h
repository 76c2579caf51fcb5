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
