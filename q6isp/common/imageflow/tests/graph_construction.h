// What the graph test image builds at boot, on the camera controller's task, as the channel
// controller's construction and set-up build it: the rows of every <prefix>_maker.cpp in this
// folder, run by their order key (q6isp_graph.h). Each row gets the construction, the channel
// controller's arguments and what the rows before it made, and publishes what it makes in it.
//
// A maker file publishes its rows with GRAPH_MAKER(<prefix>, rows); the build finds the files and
// lists them, so a new file needs no other change.
#pragma once

#include <cstdint>
#include <span>

#include "q6isp/common/imageflow/tests/q6isp_graph.h"

class CBufferPoolDynamicManager;
class CDSControllerBase;
class CImageFlowQ8;
class CIspRTResourceManagerQ8;
class CServices;
class CSystemConfiguratorQ8;

namespace graph_test {

struct Construction {
  // The channel controller's arguments, as the top controller hands them at power-on.
  CDSControllerBase* controller;  ///< "MSC": the parent of what the rows make.
  int priority;                   ///< The channel controller's priority, the graph's.
  CBufferPoolDynamicManager* poolManager;
  bool sharedCached;
  unsigned long channels;
  bool restoreFlag;

  // What the rows made, for the rows after them; null until then.
  CSystemConfiguratorQ8* configurator = nullptr;
  CIspRTResourceManagerQ8* resourceManager = nullptr;
  CServices* services = nullptr;
  CImageFlowQ8* graph = nullptr;
};

/// One row of a maker file.
struct Maker {
  const char* name;  ///< What the boot log calls it.
  Order order;
  /// 0 when it made what it should; any other value is logged and fails the boot.
  int (*run)(Construction& construction);
};

/// Publishes a maker file's rows, a constexpr array of Maker: GRAPH_MAKER(ga, kRows);
#define GRAPH_MAKER(group, rows)                                          \
  extern const std::span<const ::graph_test::Maker> kGraphMakers_##group; \
  constinit const std::span<const ::graph_test::Maker> kGraphMakers_##group { rows }

/// Runs every row by its order key; false at the first that failed, its failure logged.
bool RunMakers(Construction& construction);

/// The construction of the running image; null before power-on has run the rows.
Construction* Built();

}  // namespace graph_test
