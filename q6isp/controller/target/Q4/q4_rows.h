// The two-channel layer's one table of channel commands: every family's rows joined and sorted
// by id at compile time. A family adds its array here, in one line of the join.
#pragma once

#include "q6isp/controller/command_rows.h"
#include "q6isp/controller/target/Q4/q4_rows_blocks.h"
#include "q6isp/controller/target/Q4/q4_rows_bracket.h"
#include "q6isp/controller/target/Q4/q4_rows_fixed.h"
#include "q6isp/controller/target/Q4/q4_rows_genproc.h"
#include "q6isp/controller/target/Q4/q4_rows_projector.h"
#include "q6isp/controller/target/Q4/q4_rows_projector_brackets.h"
#include "q6isp/controller/target/Q4/q4_rows_stat_config.h"
#include "q6isp/controller/target/Q4/q4_rows_stats.h"
#include "q6isp/controller/target/Q4/q4_rows_stream.h"

namespace q6isp::controller {

inline constexpr auto kQ4Rows = JoinSortedRows<CDSControllerQ4>(
    kQ4FixedRows, kQ4StreamRows, kQ4GenProcRows, q4::kQ4ProjectorRows, q4::kQ4BlockRows,
    q4::kQ4ProjectorBracketRows, q4::kQ4StatConfigRows, q4::kQ4BracketRows, q4::kQ4StatsRows);
static_assert(RowsSortedUnique(kQ4Rows), "a Q4 id has two rows");

}  // namespace q6isp::controller
