// The graph test image's creation table: the product table with the kinds that the capture lines,
// the flows and the frame history will fill made by this folder's doubles (the capture wrappers
// with their capture filters, the frame history, the video and still flows, the synchronising
// sink, each channel's vision resize and AFE processing). The graph's maker row passes it.
#pragma once

#include "q6isp/common/imageflow/Q8/creation_table.h"

namespace graph_test {

const sImageFlowCreators& GraphTestCreators();

}  // namespace graph_test
