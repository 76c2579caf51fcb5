// The small types of the block drivers' interfaces: rectangles and regions as callers pass them,
// and the selection codes, which the drivers only mask into their register fields.
#pragma once

#include <cstdint>

#include "q6isp/wire/geometry.h"

struct sCIspMetaDataShared;
namespace q6isp {
struct sMetaData;
}

using sBTRect = q6isp::wire::sBTRect;

/// Four coordinates, in the order the caller's region record holds them.
struct sBTRegion {
  uint32_t first;
  uint32_t second;
  uint32_t third;
  uint32_t fourth;
};
static_assert(sizeof(sBTRegion) == 16);

// Colour-processing selections.
using eCLRProcLTMConfigSelMix = uint32_t;
using eCLRProcHITHLocalHistInputSel = uint32_t;
using eCLRProcHITHThumbnailGenSel = uint32_t;
using eCLRProcHITHThumbnailInputSel = uint32_t;
using eClrProcCLUT_CLUTMemConfig_Component = uint32_t;
using eClrProcCLUT_PreGammaMemConfig_Component = uint32_t;

// Front-end statistics selections.
using eFEFirstPixelType = uint32_t;
using eFEStatsColor = uint32_t;
using eFEStatsPFCondSel = uint32_t;
using eFEStatsChannel = uint32_t;
using eFEStatsThumbnailGenSel = uint32_t;
using eFEStatsThumbnailInputSel = uint32_t;
using eFEStatsLocalHistInputSel = uint32_t;
using eFEAF2DFitlerColorSpace = uint32_t;
using eAFTileOutSelMode = uint32_t;

/// The statistics components, as the statistics filter numbers them.
using eCFEStatComponent = uint32_t;
