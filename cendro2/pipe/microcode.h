// The microcode images of the encoder's micro-processor units, carried as constant data.
#pragma once

#include <cstddef>
#include <span>

#include "cendro2/wire/mcpu_units.h"

namespace cendro {

/// Empty where the unit has no image of that kind.
std::span<const std::byte> MicrocodeImage(wire::McpuUnit unit, wire::McpuImageKind kind);

}  // namespace cendro
