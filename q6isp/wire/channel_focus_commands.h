// The channel commands of the focus set (0x04xx) whose records hold more than one value: the
// search positions, the lens's soft landing and the search on the new contrast statistics.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_CH_AF_SEARCH_POS_GET (0x0405) and _SET (0x0406): lens codes, one byte each, from
/// byte 16 as far as the record goes.
struct sCIspCmdChAFSearchPos {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> count;  ///< The low 16 bits are used.
};
static_assert(sizeof(sCIspCmdChAFSearchPos) == 16);

/// CISP_CMD_CH_AF_SOFTLANDING_SET (0x040C) and _GET (0x040D).
struct sCIspCmdChAFSoftLanding {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> value[3];
};
static_assert(sizeof(sCIspCmdChAFSoftLanding) == 24);

/// CISP_CMD_CH_AF_NEWCBAFSEARCH_SET (0x0417) and _GET (0x0418): the search's five switches, a
/// word and a byte on the wire.
struct sCIspCmdChAFNewCBAFSearch {
  sCIspControllerCmdHdrCh head;
  uint8_t switches[5];
};
static_assert(sizeof(sCIspCmdChAFNewCBAFSearch) == 17);

}  // namespace q6isp::wire
