// The base layer's row table, measured apart from the Q4 and Q8 layers' records.
#include "q6isp/tests/isp_channels/pf_rows.h"

#include "q6isp/controller/base_commands.h"

namespace pf_rows {

uint64_t BaseTable() { return TableSize(q6isp::controller::kBaseCommandRows); }

}  // namespace pf_rows
