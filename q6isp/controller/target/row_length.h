// A row whose record may end before its last fields: the handler reads those only when the
// record holds them, and checks a variable tail against the record's length itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/controller/command_rows.h"

namespace q6isp::controller {

template <class Controller>
consteval CommandRow<Controller> WithLeastLength(CommandRow<Controller> row, size_t length) {
  row.leastLength = static_cast<uint16_t>(length);
  return row;
}

}  // namespace q6isp::controller
