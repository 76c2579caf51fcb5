// The energy hub's nodes that the manager registers, as the host reads them in the hub's page:
// computed nodes for DCS, DRAM and each cluster, which publish the sampling period; counter nodes
// for each cluster's counters, each of its cores' and the power nodes of the devices that count
// their own energy, which publish where the host finds the counter and how to read it.
#include <map>

#include "k4417pmp/pmp/perf_manager/tests/fixture.h"
#include "k4417pmp/wire/energy_hub.h"

namespace pmp_test {
namespace {

namespace hub = pw::hub;

constexpr uint32_t kSamplingPeriodUs = 250;

struct Node {
  uint32_t published;
  uint64_t energy_or_register;
  uint32_t a, b;
  uint8_t c, d, e, f;
};

class HubKinds : public PerfScenario {
 protected:
  /// Every node of the page by its name.
  std::map<std::string, Node> Nodes() {
    const std::span<const std::byte> page = pmp.pmp().HubPage();
    EXPECT_EQ(page.size(), hub::kPageSize);
    auto at = [&page]<typename T>(uint32_t offset, T) {
      T value{};
      std::memcpy(&value, page.data() + offset, sizeof value);
      return value;
    };
    std::map<std::string, Node> nodes;
    for (uint32_t n = 0; n < hub::kMostNodes; ++n) {
      const char* name = reinterpret_cast<const char*>(page.data() + hub::kNames + 16 * n);
      if (name[0] == '\0') continue;
      nodes[std::string(name, strnlen(name, hub::kNameSize))] = {
          .published = at(hub::kPublishedValues + 4 * n, uint32_t{}),
          .energy_or_register = at(hub::kEnergies + 8 * n, uint64_t{}),
          .a = at(hub::kDescriptionA + 4 * n, uint32_t{}),
          .b = at(hub::kDescriptionB + 4 * n, uint32_t{}),
          .c = at(hub::kDescriptionC + n, uint8_t{}),
          .d = at(hub::kDescriptionD + n, uint8_t{}),
          .e = at(hub::kDescriptionE + n, uint8_t{}),
          .f = at(hub::kDescriptionF + n, uint8_t{})};
    }
    return nodes;
  }
};

TEST_F(HubKinds, ComputedNodesOfTheClustersDcsAndDramPublishTheSamplingPeriod) {
  Start();
  const auto nodes = Nodes();
  for (const char* name : {"DCS", "DRAM", "ECPU", "PCPU"}) {
    ASSERT_TRUE(nodes.contains(name)) << name;
    EXPECT_EQ(nodes.at(name).published, kSamplingPeriodUs) << name;
  }
  // Devices that are no cluster have no computed node of the manager, whatever their kind.
  for (const char* name : {"VDEC", "SOC"}) EXPECT_FALSE(nodes.contains(name)) << name;
}

TEST_F(HubKinds, ClusterCounterNodesNameTheClusterAndEachCoreRegister) {
  Start();
  const auto nodes = Nodes();
  // The cluster counts in the first register of its window, a core at 0x1000 in its own.
  const struct {
    const char* name;
    uint64_t register_address;
  } kCases[] = {
      {"ECPM", wp::kClusterCounters[0]},         {"PCPM", wp::kClusterCounters[1]},
      {"ECORE0", wp::kCoreCounters[0] + 0x1000}, {"ECORE1", wp::kCoreCounters[1] + 0x1000},
      {"ECORE2", wp::kCoreCounters[2] + 0x1000}, {"ECORE3", wp::kCoreCounters[3] + 0x1000},
      {"PCORE0", wp::kCoreCounters[4] + 0x1000}, {"PCORE1", wp::kCoreCounters[5] + 0x1000},
  };
  for (const auto& c : kCases) {
    ASSERT_TRUE(nodes.contains(c.name)) << c.name;
    EXPECT_EQ(nodes.at(c.name).energy_or_register, c.register_address) << c.name;
  }
  EXPECT_FALSE(nodes.contains("PCORE2")) << "the performance cluster has two cores";
  EXPECT_FALSE(nodes.contains("ECORE")) << "four cores are four nodes";
}

TEST_F(HubKinds, DeviceCounterNodesDescribeTheirPowerNodeForTheHost) {
  Start();
  const auto nodes = Nodes();
  // Sub-node s of a device counts at 16 x s in the device's 256-byte window; the host gets the
  // sub-node, the window's description (1000, 1, 0) and the device's host id with its index.
  const struct {
    const char* name;
    wp::NodeCounterDevice window;
    uint32_t sub_node;
    uint8_t host_id, device;
  } kCases[] = {
      {"GPU", wp::kGpuNodes, 1, 0x81, 3}, {"GPU SRAM", wp::kGpuNodes, 2, 0x81, 3},
      {"ISP", wp::kIspNodes, 1, 0x82, 4}, {"Cendro", wp::kVencNodes, 1, 0x83, 6},
      {"MSR", wp::kMsrNodes, 1, 0x79, 9}, {"Ombrel", wp::kOmbrelNodes, 1, 0x85, 10},
  };
  for (const auto& c : kCases) {
    ASSERT_TRUE(nodes.contains(c.name)) << c.name;
    const Node& node = nodes.at(c.name);
    EXPECT_EQ(node.energy_or_register,
              wp::kNodeCounters + wp::kNodeCountersWindow * c.window + 16 * c.sub_node)
        << c.name;
    EXPECT_EQ(node.a, c.sub_node) << c.name;
    EXPECT_EQ(node.b, 1000u) << c.name;
    EXPECT_EQ(node.c, 1u) << c.name;
    EXPECT_EQ(node.d, 0u) << c.name;
    EXPECT_EQ(node.e, c.host_id) << c.name;
    EXPECT_EQ(node.f, c.device) << c.name;
  }
}

}  // namespace
}  // namespace pmp_test
