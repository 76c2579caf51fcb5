// What the graph test image and its scenarios share: the image's name, its boot lines, and the
// order in which the boot builds what the channel controller's construction and set-up build.
// The scenarios run the image's steps over the debug agent; each package adds its steps as
// <prefix>_steps.cpp in this folder, with names that begin with its two-letter prefix.
#pragma once

#include <cstddef>
#include <cstdint>

namespace graph_test {

inline constexpr char kImageName[] = "q6isp_graph";
/// The channel controller's name, the parent of the configurator, the resource manager and the
/// graph, and the stem of their names.
inline constexpr char kControllerName[] = "MSC";
/// The graph's name, without the owner's prefix.
inline constexpr char kGraphName[] = "Flow";
inline constexpr size_t kChannels = 6;

/// Logged once every maker row has run and the harness answers.
inline constexpr char kReady[] = "q6isp_graph: ready\n";
/// Logged instead when a maker row failed (its own line says which).
inline constexpr char kNotBuilt[] = "q6isp_graph: not built\n";

/// When a maker row runs: rows run by key, lowest first, and in the build's file order within one
/// key. A package's row that must follow one of these takes its key plus 1 to 9.
enum class Order : uint16_t {
  kConfigurator = 100,     ///< The system configurator, named kControllerName + "SysConfigurator".
  kResourceManager = 200,  ///< The runtime resource manager, kControllerName + "ResourceMgr".
  kEngine = 300,           ///< The ISP engine, through the configurator.
  kServices = 400,         ///< The camera services' registry.
  kGraph = 500,            ///< The graph "Flow", over the test creation table.
  kBackEnd = 600,          ///< The graph's processing back end.
  kSetup = 700,            ///< The graph's Setup.
  kSetupAE = 800,          ///< The graph's SetupAE.
  kSetupAWB = 900,         ///< The graph's SetupAWB.
};

constexpr Order After(Order key, uint16_t step) {
  return static_cast<Order>(static_cast<uint16_t>(key) + step);
}

}  // namespace graph_test
