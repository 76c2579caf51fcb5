#include "q6isp/tests/support/Q8TunableManagerDouble.h"

#include "hal/cpu.h"
#include "q6isp/common/misc/TunableManager.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/tests/support/Q8TunableManagerDouble";

class TunableManagerDouble final : public TunableManager {
 public:
  explicit TunableManagerDouble(CObject* parent) : TunableManager("TunableManager", parent, 2) {}

  void LoadTunables(uint32_t, eTunableMode) override { Refuse("LoadTunables"); }
  void ReLoadAllTunables() override { Refuse("ReLoadAllTunables"); }
  void ConfigRTDma(uint32_t channel, bool realTime, uint32_t dma, uint32_t flags) override {
    markings[total % test_support::kRtDmaMarkings] = {channel, realTime, dma, flags};
    ++total;
  }

  test_support::RtDmaMarking markings[test_support::kRtDmaMarkings] = {};
  size_t total = 0;

 private:
  [[noreturn]] static void Refuse(const char* call) {
    CLogger::Log("TUNABLE MANAGER DOUBLE: %s is not for the test images\n", call);
    VRN_ASSERT_TEXT(false, call);
    hal::Stop();
  }
};

TunableManagerDouble* manager = nullptr;

}  // namespace

namespace test_support {

void CreateTunableManager(CObject* parent) {
  if (manager != nullptr) return;
  manager = new TunableManagerDouble(parent);
  TunableManager::instance = manager;
}

size_t RtDmaMarkingCount() { return manager != nullptr ? manager->total : 0; }

RtDmaMarking RtDmaMarkingAt(size_t index) {
  const size_t first = manager->total > kRtDmaMarkings ? manager->total - kRtDmaMarkings : 0;
  return manager->markings[(first + index) % kRtDmaMarkings];
}

}  // namespace test_support
