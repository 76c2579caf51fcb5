/*
 * Stands in for the runtime resource manager with lookups that depend only on the sensor interface
 * or channel number. CreateStatisticsDrivers builds the manager, whose constructor creates the
 * drivers, and then publishes it through the shared q8Instance pointer, so it has to run before
 * code that asks that pointer for a driver.
 */
#include "q6isp/tests/frontend/frontend_resources.h"

#include <array>
#include <cstdio>

#include "hal/cpu.h"
#include "q6isp/common/misc/CIspRTResourceManagerQ8.h"
#include "q6isp/drivers/FE/Q8/CFEStatsDrvQ8.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/tests/frontend/frontend_resources";
constexpr unsigned kChannels = 6;
constexpr uint32_t kFrontEndProcessors = 4;
constexpr uint32_t kStatsIndex[kChannels] = {0, 1, 1, 0, 1, 1};

/// The driver set of a channel: 0 for channels 0 and 3, 1 for the others.
constexpr unsigned SetOf(uint32_t channel) { return channel == 0 || channel == 3 ? 0 : 1; }

class FixedResourceManager final : public CIspRTResourceManagerQ8 {
 public:
  explicit FixedResourceManager(CObject* parent)
      : CIspRTResourceManagerQ8("RTResourceManager", parent, StandIn{}) {
    for (uint32_t engine = 0; engine < 2; ++engine) {
      for (unsigned set = 0; set < 2; ++set) {
        char name[vrn::kNameSize];
        std::snprintf(name, sizeof name, "FEStatsDrv%u", 2 * engine + set);
        // The manager is the parent of each driver, and the number is 2 * engine + set: engine 1
        // with set 0 is "FEStatsDrv2".
        drivers[engine][set] = new CFEStatsDrvQ8(name, this, engine, 0);
      }
    }
  }

  uint32_t GetFEPIndex(uint32_t sensorInterface) override {
    // Interface 4 and above get kNoFEP instead of stopping the run, so a scenario can attach an
    // interface that has no processor.
    return sensorInterface < kFrontEndProcessors ? sensorInterface : kNoFEP;
  }
  uint32_t GetStatsIndex(uint32_t channel) override {
    if (channel >= kChannels) Refuse("GetStatsIndex");
    return kStatsIndex[channel];
  }
  CFEStatsDrvQ8* GetStatsDrvHandle(uint32_t channel) override {
    // GetStatsIndex refuses a channel of 6 or more before the table is indexed. Channel 4 gives
    // engine 1 and set 1, which is "FEStatsDrv3".
    return drivers[GetStatsIndex(channel)][SetOf(channel)];
  }
  int CreateSession(const q6isp::wire::sCIspCmdMultiCamSessionCreate*, const uint64_t*) override {
    Refuse("CreateSession");
  }
  int DestroySession(const void*) override { Refuse("DestroySession"); }

 private:
  // Never returns, which is why CreateSession and DestroySession need no return value after
  // calling it.
  [[noreturn]] static void Refuse(const char* call) {
    CLogger::Log("RESOURCE MANAGER DOUBLE: %s is not for the front end\n", call);
    VRN_ASSERT_TEXT(false, call);
    hal::Stop();
  }

  std::array<std::array<CFEStatsDrvQ8*, 2>, 2> drivers{};
};

}  // namespace

namespace frontend_test {

void CreateStatisticsDrivers(CSystemConfiguratorDouble* parent) {
  auto* manager = new FixedResourceManager(parent);
  CIspRTResourceManagerQ8::q8Instance = manager;
}

}  // namespace frontend_test
