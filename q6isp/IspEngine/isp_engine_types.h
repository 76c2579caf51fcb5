// The names by which the engine's pieces speak of the hardware: data sources, data destinations,
// interrupt sources, register banks and DMA ids. They are the register map's own (wire/), brought
// into the engine's namespace once so that every engine header agrees on them.
#pragma once

#include <cstdint>

#include "q6isp/IspEngine/wire/dma_map.h"
#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/IspEngine/wire/register_map.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"

/// One of the 36 inputs that a go word starts (0-35).
using q6isp::wire::eDataSource;
/// Where a source's frame goes (0 none, 535-575).
using q6isp::wire::eDataDestination;
/// An interrupt source of the configuration block (0-98 have handler lists).
using q6isp::wire::eQeltInterruptSource;
/// A hardware DMA id (0-308).
using q6isp::wire::_eISPHWQ8DMAId;
/// A row of the compression-DMA descriptors (0-39).
using q6isp::wire::eCmpnDMAIdx;

/// 0 or 1 for the two hardware banks; the configuration driver reads 255 as "the first".
using eRegisterBank = uint32_t;

namespace isp_engine {
inline constexpr unsigned kDataSources = q6isp::wire::kDataSourceCount;
inline constexpr unsigned kInterruptSources = q6isp::wire::kHandledSourceCount;
inline constexpr unsigned kSections = q6isp::wire::kSectionCount;
inline constexpr unsigned kDmaIds = q6isp::wire::kDmaIdCount;
/// The interrupt sources that report data sources done: front end (bits 0-21 = sources 0-21) and
/// back end (bits 0-13 = sources 22-35).
inline constexpr eQeltInterruptSource kFrontEndDone = 67, kBackEndDone = 68;
inline constexpr unsigned kFrontEndSources = 22, kBackEndSources = 14;
/// The sources that the go words start but whose home sections are none.
constexpr bool HasNoSourceSection(eDataSource source) {
  return source == 12 || source == 13 || source == 22 || source == 32;
}
}  // namespace isp_engine
