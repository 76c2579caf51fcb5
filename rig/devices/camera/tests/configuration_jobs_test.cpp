// A configuration-block job of data source 31 (home section 38, done on source 68 bit 9): its go,
// busy bit and done, and the guard over the sections it runs from.
#include "rig/devices/camera/configuration_jobs.h"

#include <gtest/gtest.h>

#include "q6isp/drivers/FE/wire/config_block.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

using namespace std::chrono_literals;
namespace block = q6isp::wire::config_block;

constexpr unsigned kSource = 31;
constexpr uint32_t kSection38Word = 0x74100;
constexpr uint32_t kBackEndDoneStatus = 0x098, kSourceBit = 1u << 9;

class ConfigurationJobsTest : public testing::Test {
 protected:
  void Write(unsigned bank, uint32_t offset, uint32_t value) {
    board.bus().Write32(IspBanks::BankBase(bank) + offset, value);
  }
  uint32_t Peek(uint32_t offset) { return banks.configuration().Peek32(offset); }

  Board board;
  IspBanks banks{board};
  ConfigurationJobs jobs{board, banks};
};

TEST_F(ConfigurationJobsTest, AGoRunsFromItsBankForItsCostAndGuardsItsSections) {
  unsigned heard = 0;
  jobs.Serve(kSource, 1ms, [&](const ConfigurationBlock::LatchedGo& go) { heard = go.bank + 10; });
  // Bank 1 (bit 1) and the go bit.
  Write(0, block::Go(kSource), 0b11);
  EXPECT_EQ(heard, 11u);
  EXPECT_TRUE(jobs.running(kSource));
  EXPECT_EQ(Peek(block::kBusyBackEnd) & kSourceBit, kSourceBit);
  // The other bank is free to load; the running one is not.
  Write(0, kSection38Word, 1);
  EXPECT_THROW(Write(1, kSection38Word, 1), Failure);
  board.RunFor(1ms);
  EXPECT_FALSE(jobs.running(kSource));
  EXPECT_EQ(Peek(block::kBusyBackEnd) & kSourceBit, 0u);
  EXPECT_EQ(Peek(kBackEndDoneStatus) & kSourceBit, kSourceBit);
  Write(1, kSection38Word, 2);
  ASSERT_EQ(jobs.runs().size(), 1u);
  EXPECT_EQ(jobs.runs()[0].done - jobs.runs()[0].started, 1ms);
}

}  // namespace
}  // namespace rig::camera
