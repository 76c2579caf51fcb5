// The register words of a back-end DMA block as the logical DMA writes them: the fields of the
// control, format and transfer-control words, of the compression and compander blocks and of
// the patch DMA. Word numbers count from the block's first register.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace logical_dma {

/// Word 0 of every layout: the default with the enable and, when set, the mode replaced.
inline constexpr base::Bit kEnable{0};
inline constexpr base::Field kMode{.shift = 2, .width = 2};
inline constexpr uint32_t kModeUnset = 0xFFFF'FFFF;
/// The default-masked words 1 and 2.
inline constexpr base::Field kWord1Low{.shift = 0, .width = 11},
    kWord1High{.shift = 16, .width = 11};
inline constexpr base::Field kWord2Low{.shift = 0, .width = 8}, kWord2High{.shift = 16, .width = 9};

/// The format word: a constant 2 with the pixel format, pack bit and the two option flags.
inline constexpr uint32_t kFormatBase = 2;
inline constexpr base::Field kPixelFormat{.shift = 8, .width = 8};
inline constexpr base::Bit kPack{16}, kFlagA{18}, kFlagB{19};
/// Of the format word as the check reads it back.
inline constexpr base::Field kFormatCode{.shift = 8, .width = 8};

/// The transfer-control word.
inline constexpr base::Field kCtlLow{.shift = 0, .width = 16}, kCtlMid{.shift = 16, .width = 4};
inline constexpr base::Field kCtlHigh{.shift = 20, .width = 8};

/// Stride and address words.
inline constexpr uint32_t kStrideMask = 0xFFC0;
inline constexpr uint32_t kAddressMask = ~uint32_t{0x3F};
/// 13-bit offsets and window starts, 14-bit sizes and window ends, 20-bit wide fields.
inline constexpr uint32_t kMask13 = 0x1FFF, kMask14 = 0x3FFF, kMask20 = 0xF'FFFF;
inline constexpr base::Field kLowHalf14{.shift = 0, .width = 14},
    kHighHalf14{.shift = 16, .width = 14};
/// The linear length word.
inline constexpr uint32_t kLengthMask = 0x3FF'FFFF;

/// The compression block: its control word keeps the default above bit 3.
inline constexpr base::Bit kCompEnable{0}, kCompHeaderFlag{1};
inline constexpr base::Field kCompGroupShift{.shift = 2, .width = 2};
inline constexpr uint32_t kCompAlign = ~uint32_t{127};
inline constexpr uint32_t kHeaderPitchMask = 0x3FFF'FFFC;
inline constexpr uint32_t kBodySizeMask = 0x3FFF'FF80;
inline constexpr uint32_t kFifthMask = 0xFFF'FFFF;
inline constexpr base::Bit kCompHeaderFlag2{1};
/// Bytes from a DMA's first register to its compression block, by layout kind.
inline constexpr uint32_t kRead2DBytes = 36, kRead2DWideBytes = 44, kWrite2DBytes = 52,
                          kWrite2DWideBytes = 68;
inline constexpr uint32_t kReadCompressionWords = 9, kWriteCompressionWords = 10;

/// Compander words.
inline constexpr uint32_t kLinearCompanderStart = 28;
inline constexpr base::Field kCmpnMode{.shift = 0, .width = 3};
inline constexpr base::Bit kCmpnEnable{4};
inline constexpr base::Field kCmpnValue1{.shift = 6, .width = 26},
    kCmpnValue2{.shift = 0, .width = 13};
inline constexpr base::Field kCmpnParam{.shift = 6, .width = 26};
inline constexpr base::Bit kPreEnable{0};
inline constexpr base::Field kPreValue{.shift = 8, .width = 8};
inline constexpr uint32_t kCmpnPreInitial = 0x0000'4001, kCmpnCtrlInitial1 = 0x40;
inline constexpr uint32_t kCmpnCtrlWords = 3, kCmpnParamWords = 5, kFrmCmpnWords = 4,
                          kFrmCmpnExtWords = 2;
/// The parameter words lie this far behind the control words, but for two DMAs.
inline constexpr uint32_t kParamDistance = 12, kParamDistance91 = 60, kParamDistance94 = 32;
/// The frame compander's place behind a DMA's first register: read 2-D, read 2-D followed by its
/// compression block, write 2-D, write 2-D followed by its compression block.
inline constexpr uint32_t kFrameRead = 36, kFrameReadCompressed = 72, kFrameWrite = 52,
                          kFrameWriteCompressed = 92;
inline constexpr uint32_t kFrameExtensionDistance = 16;
/// The ping-pong bit of a frame-compander and of a compander control word.
inline constexpr base::Bit kFramePingPong{2}, kCmpnPingPong{4};
/// Bits 8-15 of a tagged control word hold the memory-cache id.
inline constexpr base::Field kCacheId{.shift = 8, .width = 8};

/// The patch DMA's control and its parked value.
inline constexpr base::Bit kPatchOn{0};
inline constexpr base::Field kPatchParam0{.shift = 1, .width = 11},
    kPatchParam1{.shift = 12, .width = 11};
inline constexpr uint32_t kPatchParam2Mask = 0xFFF;
inline constexpr uint32_t kPatchOff = 0x8010;
/// The table-write packet's mode for the patch table.
inline constexpr uint32_t kPatchTableMode = 1;

}  // namespace logical_dma
