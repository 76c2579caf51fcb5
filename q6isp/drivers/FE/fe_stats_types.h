// The selections and indices that the front-end statistics pipe's operations take. The hardware
// gives each a few bits; the drivers cut a value to its field and pass it through.
#pragma once

#include <cstdint>

/// Bayer phase of the frame's first pixel, 0-3.
using eFEFirstPixelType = uint32_t;
/// The colour channel of a defective-pixel count, 0-3.
using eFEStatsChannel = uint32_t;
/// Colour selection of a histogram or pixel filter, 0-7; 4 also switches the chroma histogram's
/// mode.
using eFEStatsColor = uint32_t;
/// Condition of a pixel filter: bit 0.
using eFEStatsPFCondSel = uint32_t;
using eFEStatsThumbnailGenSel = uint32_t;
using eFEStatsThumbnailInputSel = uint32_t;
using eFEStatsLocalHistInputSel = uint32_t;
/// 1 selects the Bayer-Y filter bank (filters 0-3), 0 the camera-Y bank (filters 0-1).
using eFEAF2DFitlerColorSpace = uint32_t;
/// AF tile output selections 0-2.
using eAFTileOutSelMode = uint32_t;
/// The statistics components whose regions `RegionGet` answers: 1 BLC, 2 AF black level,
/// 3 colour histogram, 4 luma row sum, 5 histogram, 7 tiles, 8 lens shading, 9 thumbnail,
/// 10 local histogram, 14 histogram 0B.
using eCFEStatComponent = uint32_t;

struct sCFEStatFPNSConfig;
struct sCFEStatFPNSSize;
