// How the base layer's command families build their rows: over the record that a handler reads
// or writes, whose size is the row's least length.
#pragma once

#include <cstdint>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/command_rows.h"

namespace q6isp::controller {

using BaseRow = CommandRow<CDSControllerBase>;

template <typename Record>
consteval BaseRow FamilyRow(uint16_t id, BaseRow::Handler handler, const char* trace = nullptr) {
  return Row<Record, CDSControllerBase>(id, handler, trace);
}

/// A row that answers "done" and does nothing.
consteval BaseRow DoneRow(uint16_t id) { return FixedRow<CDSControllerBase, kDone>(id); }

}  // namespace q6isp::controller
