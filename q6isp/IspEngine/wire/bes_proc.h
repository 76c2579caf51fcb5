// The back-end scaler and warp block: its registers (byte offsets in a bank, scaler 0 and scaler
// 1), its DMAs, its done bits and the two co-processors beside it. The warp co-processor reads a
// coefficient buffer through DMA 178: a header, then per strip corner x and y in 12.4 and w - 1 in
// 16.16.
#pragma once

#include <array>
#include <cstdint>

#include "base/bits.h"

namespace q6isp::wire::bes_proc {

inline constexpr unsigned kScalers = 2;
inline constexpr std::array<uint32_t, kScalers> kScalerConfig = {0x6'4000, 0x7'0000};
inline constexpr std::array<uint32_t, kScalers> kSourceSize = {0x6'4004, 0x7'0004};
inline constexpr std::array<uint32_t, kScalers> kOutputSize = {0x6'4008, 0x7'0008};
/// 72 words each, one 16-bit coefficient a word.
inline constexpr std::array<uint32_t, kScalers> kLumaHorizontal = {0x6'4010, 0x7'001C};
inline constexpr std::array<uint32_t, kScalers> kLumaVertical = {0x6'4130, 0x7'013C};
inline constexpr std::array<uint32_t, kScalers> kChromaHorizontal = {0x6'4250, 0x7'025C};
inline constexpr std::array<uint32_t, kScalers> kChromaVertical = {0x6'4370, 0x7'037C};
inline constexpr std::array<uint32_t, kScalers> kCropX = {0x6'44EC, 0x7'000C};
inline constexpr std::array<uint32_t, kScalers> kStepX = {0x6'44F0, 0x7'0010};
inline constexpr std::array<uint32_t, kScalers> kCropY = {0x6'44F4, 0x7'0014};
inline constexpr std::array<uint32_t, kScalers> kStepY = {0x6'44F8, 0x7'0018};
inline constexpr std::array<uint32_t, kScalers> kTileConfig = {0x6'4504, 0x7'04C4};
inline constexpr uint32_t kWarpMode = 0x6'44E8;
inline constexpr uint32_t kAuxConfig = 0x7'4000, kAuxSize1 = 0x7'4004, kAuxSize2 = 0x7'4008;
inline constexpr uint32_t kAuxSbm = 0x7'4034, kAuxFirstStage = 0x7'4054, kAuxSecondStage = 0x7'406C;
/// Compressed output: where the last tile of luma and chroma ended (read back).
inline constexpr uint32_t kCompressedLumaTile = 0x9'4E7C, kCompressedChromaTile = 0x9'4ED8;

/// The scaler configuration word. Scaler 1's fields from the input-format flag on sit one bit
/// higher.
inline constexpr base::Bit kDisabled{0}, kTwoPlaneOut{1};
inline constexpr std::array<base::Bit, kScalers> kInputTwoPlane420{{{2}, {3}}};
inline constexpr std::array<base::Bit, kScalers> kPlaneFlag{{{3}, {4}}};
inline constexpr std::array<base::Bit, kScalers> kPackFlag{{{4}, {5}}};
inline constexpr std::array<base::Field, kScalers> kVertTapsA{
    {{.shift = 5, .width = 3}, {.shift = 6, .width = 3}}};
inline constexpr std::array<base::Field, kScalers> kVertTapsB{
    {{.shift = 8, .width = 3}, {.shift = 9, .width = 3}}};
inline constexpr base::Field kWidthClass{.shift = 11, .width = 2};
inline constexpr base::Bit kTwoScalerWarp{13};
/// Sizes: width low, height at bit 16.
inline constexpr base::Field kWidth{.shift = 0, .width = 13}, kHeight{.shift = 16, .width = 13};
inline constexpr base::Field kCropStart{.shift = 16, .width = 14};
inline constexpr base::Field kStep{.shift = 0, .width = 24};
/// The warp mode word.
inline constexpr base::Field kMode{.shift = 0, .width = 2};
inline constexpr base::Bit kBypass{2};
inline constexpr uint32_t kModeCoefficientBuffer = 3;
/// The tile configuration word.
inline constexpr base::Bit kCompressedOut{0}, kTileTwoPlaneIn{1}, kTileTwoPlaneOut{2};

/// Logical DMAs.
inline constexpr uint32_t kLumaInDma = 176, kChromaInDma = 177, kCoefficientDma = 178;
inline constexpr uint32_t kLumaOutDma = 183, kChromaOutDma = 184;
inline constexpr uint32_t kCompressedLumaInDma = 166, kCompressedChromaInDma = 171;
inline constexpr uint32_t kCompressedLumaOutDma = 179, kCompressedChromaOutDma = 181;

/// Data sources: 32 runs both scalers, 33 scaler 0 alone; each reports done on interrupt source
/// 68 with its bit.
inline constexpr uint32_t kTwoScalerSource = 32, kOneScalerSource = 33;
inline constexpr uint32_t kDoneSource = 68;
inline constexpr uint32_t kTwoScalerDoneBit = 10, kOneScalerDoneBit = 11;

/// The co-processors: program memory, its size in bytes, and the control register.
struct Coprocessor {
  uint64_t memory;
  uint32_t size;
  uint64_t control;
};
inline constexpr Coprocessor kWarpM3{0x2'2BA8'0000, 4'092, 0x2'2BA9'0008};
inline constexpr Coprocessor kSensorM3{0x2'2BAA'0000, 16'380, 0x2'2BAB'0008};
inline constexpr uint32_t kCoprocessorStop = 14, kCoprocessorStart = 1;

/// The coefficient buffer's commands.
inline constexpr uint16_t kWarpStrips = 1, kGdcOld = 6, kGdcTable = 7;

}  // namespace q6isp::wire::bes_proc
