// The per-descriptor decoders of the focus-pixel calibration, in four families of block layouts
// that share their code and differ in constants.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "q6isp/filters/PDAF/engine/nvm_nodes.h"

namespace PDAF::unit_decoders {

/// The block-layout family (1 to 4) of a descriptor; 0 outside 0 to 7.
int FamilyOf(int32_t id);
/// The decoder of a descriptor; null outside 0 to 7.
UnitDecoder DecoderOf(int32_t id);

/// The infrared module's layout (family 4), which its PDP preset reads too.
namespace family4 {
inline constexpr size_t kGainBlockBytes = 384;
inline constexpr size_t kXtalkBlockBytes = 72;
inline constexpr int kGainNodes = 8;   ///< Per side.
inline constexpr int kXtalkNodes = 4;  ///< Per side.

const nvm::NodeAxis& GainNodesX();
const nvm::NodeAxis& GainNodesY();
const nvm::NodeAxis& XtalkNodesX();
const nvm::NodeAxis& XtalkNodesY();

/// The 64 gain node values of `phase`, each ((v + 100·b)·8192 + 3200) / 6400 with b the phase's
/// gain base from the crosstalk block.
void GainNodes(const uint8_t* gainBlock, const uint8_t* xtalkBlock, int phase, int32_t* nodes);
/// The 16 crosstalk node values of the sub-block at byte `offset`, each ((v + 2·e)·8192 + 200)
/// / 400.
void XtalkNodes(const uint8_t* xtalkBlock, size_t offset, uint32_t exponent, int32_t* nodes);
/// The high (true) or low nibble of byte `index` of the crosstalk block.
uint32_t Nibble(const uint8_t* xtalkBlock, size_t index, bool high);
}  // namespace family4

}  // namespace PDAF::unit_decoders
