// The two-channel layer's one table of channel commands: every family's rows joined and sorted
// by id at compile time. A family adds its array here, in one line of the join.
#pragma once

#include "q6isp/controller/command_rows.h"
#include "q6isp/controller/target/Q4/q4_rows_fixed.h"
#include "q6isp/controller/target/Q4/q4_rows_genproc.h"
#include "q6isp/controller/target/Q4/q4_rows_stream.h"

namespace q6isp::controller {

inline constexpr auto kQ4Rows =
    JoinSortedRows<CDSControllerQ4>(kQ4FixedRows, kQ4StreamRows, kQ4GenProcRows);
static_assert(RowsSortedUnique(kQ4Rows), "a Q4 id has two rows");

}  // namespace q6isp::controller
