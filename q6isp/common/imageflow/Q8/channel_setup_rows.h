// The rows of a channel's set-up: the pipes each step creates, by filter kind and pin, with the
// assertion that names the entry, and the graph-wide pools entered into the channel's tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/imageflow/CImageFlow.h"

namespace channel_links {

/// A pipe's depth: a number of messages, or the channel's depth D.
inline constexpr uint8_t kDepthD = 0;

/// A pipe, named graph name + base + two-digit channel.
struct PipeRow {
  uint8_t kind;
  uint8_t pin;
  const char* base;
  uint8_t depth;
  const char* assertion;
};

#define CHANNEL_PIPE(kind, pin, base, pinName, depth) \
  {kind, pin, base, depth, "chEntry->pipe[" #kind "][" #pinName "] != 0"}

/// A graph-wide pool entered as a slot of a kind.
struct GraphPoolRow {
  uint8_t kind;
  uint8_t slot;
  eImageFlowBufferPool pool;
};

// The rows, in the order of the set-up's steps (channel_setup_rows.cpp).
extern const PipeRow kChronelPipes[5];
extern const PipeRow kDepthPipes[9];
extern const PipeRow kCapturePipes[6];
extern const PipeRow kAFEProcInputPipes[2];
extern const PipeRow kAlgoControlPipes[13];
extern const PipeRow kAlgoControlLatePipes[4];
extern const PipeRow kEnginePipes[2];
extern const PipeRow kBlurMetricPipe;
extern const PipeRow kVideoFlowFirstPipes[3];
extern const PipeRow kVideoFlowBlurMetricPipe;
extern const PipeRow kVideoFlowLastPipes[3];
extern const PipeRow kStillFlowPipes[4];
extern const PipeRow kUserAgentPipe;
extern const PipeRow kVioPipe;
extern const PipeRow kFaceProcessorPipe;
extern const PipeRow kStatisticsPipes[6];
extern const PipeRow kAFEProcPipe;
extern const PipeRow kOcclusionPipe;
extern const PipeRow kVisionResizePipes[2];
extern const PipeRow kNccPipe;
extern const PipeRow kNetworkPipes[6];
extern const PipeRow kKeyPointPipe;
extern const GraphPoolRow kAlgoControlPools[4];
extern const GraphPoolRow kVideoFlowPools[16];
extern const GraphPoolRow kStillFlowPools[10];

}  // namespace channel_links
