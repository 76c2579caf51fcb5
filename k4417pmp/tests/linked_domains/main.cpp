// A board that the shipped image does not have: the display domain needs the SoC domain (at
// display level 1 and 2, SOC level 2), and the video domain has no change-done line, so the
// performance-state controller polls it. Everything else is the shipped board.
#include <algorithm>
#include <array>

#include "k4417pmp/main/board.h"
#include "k4417pmp/main/startup.h"
#include "k4417pmp/pmp/perf_manager/pm_config.h"
#include "k4417pmp/wire/performance.h"

namespace k4417pmp {
namespace {

namespace wp = wire::performance;

enum Domain : uint32_t { kSoc = 0, kDisplay = 2, kVideo = 3 };

std::array<PmDomain, wp::kDomains> LinkedDomains() {
  std::array<PmDomain, wp::kDomains> domains{};
  const std::span<const PmDomain> shipped = kPmBoardConfig.controller->domains();
  std::copy_n(shipped.begin(), domains.size(), domains.begin());
  domains[kDisplay].dependent = kSoc;
  domains[kDisplay].required_dependent = {0, 2, 2};
  domains[kVideo].interrupt_line = 0;
  return domains;
}

const Platform& TestPlatform() {
  static const std::array<PmDomain, wp::kDomains> domains = LinkedDomains();
  static PlainCounterWindow progress({hal::BusAddress(wp::kDebugRegister), wp::kDebugRegisterSize});
  static PerfStateController controller(
      {hal::BusAddress(wp::kLevelController), wp::kLevelControllerSize}, domains, &progress);
  static PmConfig manager = kPmBoardConfig;
  manager.controller = &controller;
  static Platform platform = ShippedPlatform();
  platform.performance_manager = &manager;
  return platform;
}

}  // namespace

void Main() { RunImage(TestPlatform()); }

}  // namespace k4417pmp
