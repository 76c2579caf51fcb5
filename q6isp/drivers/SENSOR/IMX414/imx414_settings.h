// The IMX414's register lists: the per-mode initialisation lists (ES1 and ES2), the ES1 reset
// list and the ES2 boot settings by fuse type and module variant. Their contents come with the
// sensor; imx414_synthetic_settings.cpp holds generated stand-ins.
#pragma once

#include <cstdint>

namespace imx414_settings {

inline constexpr unsigned kIndices = 10;
inline constexpr unsigned kEs1Pairs = 395;
inline constexpr unsigned kEs2Pairs = 80;
inline constexpr unsigned kResetPairs = 424;
inline constexpr unsigned kFuse8Pairs = 2161;
inline constexpr unsigned kFuse4Pairs = 2090;

/// (register, value) word pairs.
extern const unsigned short* const kEs1Init[kIndices];
extern const unsigned short* const kEs2Init[kIndices];
extern const unsigned short* const _IMX414_PatchBuff;
/// [variant: 0 YB, 1 UW]
extern const unsigned short* const kFuse8Boot[2];
extern const unsigned short* const kFuse4Boot[2];

}  // namespace imx414_settings
