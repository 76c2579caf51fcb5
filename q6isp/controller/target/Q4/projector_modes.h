// The projector modes that the host's projector commands describe, built zero-filled as the
// capture filter takes them: the three-pulse mode, a LUT entry's pulses or its attribute, and the
// host's 68-byte projector blocks, which are a mode without its first word.
#pragma once

#include <cstdint>

#include "q6isp/filters/IC/ProjectorMode.h"
#include "q6isp/wire/bracketing.h"
#include "q6isp/wire/projector_commands.h"

namespace q6isp::controller {

/// The flags word of a LUT entry's attribute: 0x10000, 0x20000 and 0x40000 carry a code, any other
/// attribute is valid without one.
uint32_t ProjectorAttributeFlags(uint32_t attribute);

/// CISP_CMD_CH_PROJECTOR_PARAMS_SET: pulses 0-2 share the delay and width; a current of 0 (or all
/// bits set) leaves its pulse unlit.
ProjectorMode ProjectorParamsMode(const wire::sCIspCmdChProjectorParamsSet& command);

/// CISP_CMD_CH_PROJECTOR_LUT_ENTRY_PARAM_SET: five pulses of one LUT entry.
ProjectorMode ProjectorLUTEntryParamMode(const wire::sCIspCmdChProjectorLUTEntryParam& command);

/// CISP_CMD_CH_PROJECTOR_LUT_ENTRY_ATTR_SET: a LUT entry's attribute, no pulses.
ProjectorMode ProjectorLUTEntryAttrMode(const wire::sCIspCmdChProjectorLUTEntryAttr& command);

/// A host projector block in a mode: its bytes are the mode's from byte 4; the first word is 0.
ProjectorMode ProjectorModeOfBlock(const wire::sCIspProjectorBlock& block);

/// The LED type as the capture filter numbers it: 3 is its 4 and 4 its 5.
constexpr uint16_t LEDTypeOfHost(uint16_t type) {
  switch (type) {
    case 3:
      return 4;
    case 4:
      return 5;
    default:
      return type;
  }
}

}  // namespace q6isp::controller
