// Start-up: the init word, the init data, the ready word and the banner.
#include <algorithm>
#include <regex>

#include "gpufw/tests/fixture.h"
#include "gpufw/wire/board.h"
#include "gpufw/wire/registers.h"

namespace gpufw_test {
namespace {

class Boot : public GpuScenario {};
INSTANTIATE_TEST_SUITE_P(Images, Boot, kImages);

TEST_P(Boot, TakesTheInitWordAndPrintsTheBannerOnce) {
  Start();
  const rig::GpuDriver::LogLine banner = driver().AwaitLog("GFX OBK/Brisel FW cold booted! (");
  EXPECT_EQ(banner.queue, 1u) << "the boot context is the background thread";
  EXPECT_EQ(driver().control().banner_printed, 1u);
  driver().AwaitLog("Tz8 Firmware initializing");
  driver().AwaitNotifications(1);
  // The pattern is anchored at the end, so the line must finish with a parenthesised date and
  // time; the day is two characters, and a single-digit one may be padded with a space.
  EXPECT_TRUE(
      std::regex_search(banner.text, std::regex(R"(\((\w{3}) ([ \d]\d) \d{4} \d\d:\d\d:\d\d\)$)")))
      << banner.text;
}

TEST_P(Boot, StampsTheLogWithTheHostsOffsetAndSetsTheWrapperOption) {
  constexpr uint64_t kOffset = uint64_t{1} << 40;
  // The offset is set before Start() so that the boot's own lines carry it. At 24,000,000 ticks a
  // second, 2^40 ticks is over twelve hours, so a stamp without the offset falls far below the
  // lower bound.
  driver().config().time_offset = kOffset;
  driver().config().wrapper_option = 1;
  driver().control().firmware_ready = 7;
  Start();
  const rig::GpuDriver::LogLine banner = driver().AwaitLog("GFX OBK/Brisel FW cold booted! (");
  EXPECT_GE(banner.time, kOffset);
  EXPECT_LT(banner.time, kOffset + 24'000'000) << "a second of boot at most";
  const uint64_t options =
      board.bus().Read64(wire::board::kWrapperBase + wire::wrapper_regs::kOptions);
  EXPECT_TRUE(wire::wrapper_regs::kOption23.in(options));
}

TEST_P(Boot, RestartWithTheSameControlRecordPrintsNoBanner) {
  Start();
  driver().AwaitLog("Tz8 Firmware initializing");
  // Cleared so that the first boot's ready word cannot satisfy AwaitReady() below. The rest of the
  // control record stays, including banner_printed, which the first boot set to 1.
  driver().control().firmware_ready = 0;
  gpu.Boot();
  driver().SendInit();
  driver().AwaitReady();
  driver().AwaitLog("Tz8 Firmware initializing");
  const auto count = [&](std::string_view text) {
    return std::ranges::count_if(driver().log(), [&](const rig::GpuDriver::LogLine& line) {
      return line.text.find(text) != std::string::npos;
    });
  };
  // Two of these lines show that the second boot logged too, so the single banner below is not
  // just a missing log.
  EXPECT_EQ(count("Tz8 Firmware initializing"), 2);
  EXPECT_EQ(count("cold booted"), 1);
}

}  // namespace
}  // namespace gpufw_test
