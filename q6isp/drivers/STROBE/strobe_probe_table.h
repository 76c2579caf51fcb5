// The strobe probe table. The system configurator reads it by index, choosing a row by the chip of
// the position's sensor and the platform, so the order of its rows is fixed.
#pragma once

#include <cstddef>

#include "q6isp/bases/probe_tables.h"

/// The rows, in the table's order.
enum eStrobeRow : unsigned char {
  kStrobeRowDastro = 0,
  kStrobeRowLM3566 = 1,
  kStrobeRowKelv = 2,
  kStrobeRowDisplay = 3,
  kStrobeRowMoltane = 4,
  kStrobeRowLM3567 = 5,
  kStrobeRows = 6,
};

/// The probes; a row of a driver that this image does not carry is null.
extern const StrobeProbe _strobeArray[kStrobeRows];
