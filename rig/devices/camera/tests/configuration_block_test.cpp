// The configuration block against the line map: every source raises its own line and no other,
// until its bits are written back; a go word latches its destinations; the faces reach the words
// that the drivers read.
#include <gtest/gtest.h>

#include "q6isp/IspEngine/wire/register_map.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"
#include "rig/devices/camera/isp_banks.h"

namespace rig::camera {
namespace {

namespace wire = q6isp::wire;
using namespace wire::config_block;

constexpr uint64_t kBank0 = IspBanks::BankBase(0);

// Registers are reached through the board's bus, as a driver reaches them, while block gives the
// tests the hardware side, which raises sources and reports events.
class ConfigurationBlockTest : public testing::Test {
 protected:
  void Write(uint32_t offset, uint32_t value) { board.bus().Write32(kBank0 + offset, value); }
  uint32_t Read(uint32_t offset) { return board.bus().Read32(kBank0 + offset); }
  // A row of the block becomes an interrupt number by adding kFirstIspLine, so the result compares
  // directly with the line in a source's table entry.
  std::vector<unsigned> HighLines() {
    std::vector<unsigned> high;
    for (unsigned row = 0; row < ConfigurationBlock::kLines; ++row) {
      if (block.line(row).level()) high.push_back(wire::kFirstIspLine + row);
    }
    return high;
  }

  // Declaration order matters: banks is built on board, and block refers into banks, so each must
  // exist before the next.
  Board board;
  IspBanks banks{board};
  ConfigurationBlock& block = banks.configuration();
};

TEST_F(ConfigurationBlockTest, EverySourceRaisesItsOwnLineOnlyWhileEnabledAndUntilWrittenBack) {
  for (wire::eQeltInterruptSource source = 0; source < wire::kInterruptSourceCount; ++source) {
    SCOPED_TRACE(source);
    const wire::sInterruptSourceEntry entry = *wire::SourceEntry(source);
    // All 32 bits are raised on purpose: the status word must keep only those in the source's
    // mask.
    block.Raise(source, UINT32_MAX);
    EXPECT_EQ(Read(entry.status), entry.mask) << "only the source's own bits";
    EXPECT_TRUE(HighLines().empty()) << "not enabled";
    Write(entry.enable, UINT32_MAX);
    EXPECT_EQ(HighLines(), std::vector<unsigned>{entry.line});
    // mask & (mask - 1) is the mask without its lowest set bit: 0b0110 gives 0b0100. Writing that
    // back clears every bit but the lowest, and the line must stay up for the one left. With a
    // one-bit mask the value is 0 and clears nothing.
    Write(entry.status, entry.mask & (entry.mask - 1));
    EXPECT_EQ(HighLines(), std::vector<unsigned>{entry.line}) << "one bit left";
    Write(entry.status, entry.mask);
    EXPECT_TRUE(HighLines().empty());
    // The enable is taken back so that a later source using the same enable word still starts out
    // disabled.
    Write(entry.enable, 0);
  }
}

TEST_F(ConfigurationBlockTest, DataSourcesFinishInTheFrontEndOrTheBackEndDoneWord) {
  // Source 21 is bit 21 of the front end's word, while the back end's word counts from 22: source
  // 22 is bit 0 and source 35 is bit 35 - 22 = 13. Source 36 has no place in either and throws.
  block.SourceDone(21);
  block.SourceDone(22);
  block.SourceDone(35);
  EXPECT_EQ(Read(0x094), 1u << 21);
  EXPECT_EQ(Read(0x098), 1u | 1u << 13);
  EXPECT_THROW(block.SourceDone(36), Failure);
  EXPECT_THROW(block.Raise(77, 1), Failure);
}

TEST_F(ConfigurationBlockTest, AGoLatchesTheBankAndTheDestinationsAndReadsBackClear) {
  std::vector<ConfigurationBlock::LatchedGo> gone;
  block.OnGo(5, [&](const ConfigurationBlock::LatchedGo& go) { gone.push_back(go); });
  // Bit 16 is set here, yet the value latched below is 0x0003: the upper half of the word is not
  // part of the destinations.
  Write(SecondaryDestinationsBank0(5), 0x1'0003);
  Write(SecondaryDestinationsBank1(5), 0x0004);
  Write(PrimaryDestinationsBank1(5), 0x2800);
  Write(Go(5), kGoDestinations.of(0x5000) | kGoBank.mask());
  EXPECT_TRUE(gone.empty()) << "without the go bit the word is kept";
  EXPECT_EQ(Read(Go(5)), kGoDestinations.of(0x5000) | kGoBank.mask());
  Write(Go(5), kGoDestinations.of(0x5000) | kGoBank.mask() | kGo.mask());
  ASSERT_EQ(gone.size(), 1u);
  // The go word itself supplies the bank and the primary destinations 0x5000. The other three
  // values come from the registers written earlier, so those have to be loaded before the go bit
  // is set.
  EXPECT_EQ(std::tuple(gone[0].source, gone[0].bank, gone[0].primary, gone[0].secondary_bank0,
                       gone[0].secondary_bank1, gone[0].primary_bank1),
            std::tuple(5u, 1u, 0x5000u, 0x0003u, 0x0004u, 0x2800u));
  EXPECT_EQ(Read(Go(5)), 0u);
  EXPECT_THROW(Write(Go(6), kGo.mask()), Failure) << "nothing takes data source 6";
}

TEST_F(ConfigurationBlockTest, TheFacesReachTheBusyAxiAndSensorInterfaceWords) {
  block.SetBusy(kBusyBackEnd, 0x8000);
  EXPECT_EQ(Read(kBusyBackEnd), 0x8000u);
  EXPECT_THROW(block.SetBusy(0x524, 1), Failure);

  block.InjectAxiError(kBackEndAxiError, 0x30);
  const uint32_t error = Read(kBackEndAxiError);
  // Writing back the value just read clears exactly the bits that were seen.
  Write(kBackEndAxiError, error);
  EXPECT_EQ(std::pair(error, Read(kBackEndAxiError)), std::pair(0x30u, 0u)) << "written back";
  EXPECT_THROW(block.InjectAxiError(0x020, 1), Failure);

  Write(kTimeCodeControl, kTimeCodeEnable.mask());
  board.RunFor(std::chrono::microseconds(2));
  block.LatchSifTimeCode(4);
  // The time code runs at 24 counts a microsecond, so 2 us give 48, split over a high and a low
  // word.
  EXPECT_EQ(base::Join32(Read(SifTimeCodeHigh(4)), Read(SifTimeCodeLow(4))), 48u);

  std::vector<uint32_t> resets;
  block.OnBlockReset([&](uint32_t bits) { resets.push_back(bits); });
  block.BlockResetWritten(wire::isp_host_words::kAllBlocks);
  block.BlockResetWritten(0);
  block.BlockResetWritten(wire::isp_host_words::kStatisticsPipe1Reset.mask());
  // Three writes give two calls: a word of 0 resets nothing and is not reported.
  EXPECT_EQ(resets, (std::vector<uint32_t>{0x6000, 0x4000}));
}

TEST_F(ConfigurationBlockTest, EveryBankAnswersTheMapsRegistersAlone) {
  for (unsigned bank = 0; bank < IspBanks::kBanks; ++bank) {
    SCOPED_TRACE(bank);
    const uint64_t base = IspBanks::BankBase(bank);
    board.bus().Write32(base + wire::kTopRegister, 0x1234);
    EXPECT_EQ(board.bus().Read32(base + wire::kTopRegister), 0x1234u);
    // An offset outside the map throws instead of reading as 0, so a wrong address in a driver
    // fails at once.
    EXPECT_THROW(board.bus().Read32(base + wire::kTopRegister + 4), Failure);
    EXPECT_THROW(board.bus().Write32(base + IspBanks::kBankSize - 4, 0), Failure);
  }
  banks.Reset();
  EXPECT_EQ(board.bus().Read32(IspBanks::BankBase(2) + wire::kTopRegister), 0u);
}

// Table 30: one component of 33 entries behind the control register 0x10FF8.
TEST_F(ConfigurationBlockTest, EveryBanksDataPortReadsMoveOneEntryAndWrap) {
  constexpr uint32_t kControl = 0x10FF8, kData = kControl + 4, kFromLast = 0x1'0020;
  for (unsigned bank = 0; bank < IspBanks::kBanks; ++bank) {
    SCOPED_TRACE(bank);
    const uint64_t base = IspBanks::BankBase(bank);
    board.bus().Write32(base + kControl, kFromLast);
    // Writes advance the index too: entry 32 takes 0x31, then the wrap puts 0x32 in entry 0 and
    // 0x33 in entry 1.
    for (const uint32_t value : {0x31u, 0x32u, 0x33u}) board.bus().Write32(base + kData, value);
    // Entry 32, then entries 0 and 1: not the word last stored at the port.
    board.bus().Write32(base + kControl, kFromLast);
    EXPECT_EQ(board.bus().Read32(base + kData), 0x31u);
    EXPECT_EQ(board.bus().Read32(base + kData), 0x32u);
    EXPECT_EQ(board.bus().Read32(base + kData), 0x33u);
    // Three reads moved the index from 32 through 0 and 1 to 2, and bit 16 of the control word is
    // unchanged.
    EXPECT_EQ(board.bus().Read32(base + kControl), 0x1'0002u);
  }
}

TEST_F(ConfigurationBlockTest, InputSelectionAndControlWordsAreStorage) {
  for (const wire::config_block::InputWord& input : kInputWords) {
    Write(input.offset, input.destination);
    EXPECT_EQ(Read(input.offset), input.destination);
  }
  Write(kControl, kResetDone.mask());
  EXPECT_EQ(Read(kControl), kResetDone.mask());
  banks.Reset();
  EXPECT_EQ(Read(kControl), 0u) << "lost with the power";
}

}  // namespace
}  // namespace rig::camera
