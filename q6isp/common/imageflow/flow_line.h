// What the processing graph calls of the flows and the frame history: the frame-history filter,
// the video and still flows, the synchronising sink, the vision-resize filter and the AFE
// processing filter, each from its own header. The graph creates them through its creation table
// and reaches them through their virtual slots. Operations that post a numbered command wait for
// its acknowledgement and answer its status.
#pragma once

#include "q6isp/filters/AFEProc/CAFEProc.h"
#include "q6isp/filters/Chronel/CChronelQ5.h"
#include "q6isp/filters/Flow/Q8/CVideoFlowQ8.h"
#include "q6isp/filters/Sink/CSyncSink.h"
#include "q6isp/filters/VisionProc/Q8/CVisionResizeQ8.h"
