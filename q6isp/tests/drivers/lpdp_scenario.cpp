// The LPDP receiver against the board's model: a link's bring-up from its channel's record, the
// receivers' reference counts, a receiver whose reset status never comes, the rate bands, the
// trims, the error counters, the lane equalization modes, AUX routing and a lane that never
// acknowledges.
#include <chrono>
#include <cstdint>
#include <string>

#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

// The receiver's addresses, as the hardware's map gives them.
constexpr uint64_t kRx0Power = 0x2'2BD5'4028, kRx1Power = 0x2'2BD5'40BC;
constexpr uint64_t kRx0Trim = 0x2'2BD5'8400, kRx1Trim = 0x2'2BD5'C400;
constexpr uint64_t kRx1Setup = 0x2'2BD5'C008;
constexpr uint64_t kLinkLanes0 = 0x2'2BD5'0000, kStreamMap = 0x2'2BD5'0020;
constexpr uint64_t kLaneMapLow = 0x2'2BD5'002C, kLaneMapHigh = 0x2'2BD5'0030;
constexpr uint64_t L(unsigned k) { return 0x2'2BC2'0000 + 0x3'0000 * k; }
// Lanes 0-5 belong to RX0 and lanes from 6 up to RX1, whose lane blocks restart at a base of their
// own: B(5) is 0x2'2BD5'B800, B(6) is 0x2'2BD5'D000. The lanes a test puts in its record therefore
// decide which receivers are powered.
constexpr uint64_t B(unsigned l) {
  return l < 6 ? 0x2'2BD5'9000 + 0x800 * l : 0x2'2BD5'D000 + 0x800 * (l - 6);
}
constexpr uint64_t S(unsigned s) { return 0x2'2BD1'0000 + 0x4000 * s; }
constexpr uint64_t kLane0Control = 0x2'2BD5'4000;

// Eight bits cannot carry a negative number, so the "lpdprec" step turns 0xFF into the record's -2
// for no AUX lane.
constexpr uint64_t kNoAux = 0xFF;
constexpr uint64_t kRate = 1'620'000'000;

/// The record layout word of the "lpdprec" step.
constexpr uint64_t Layout(uint64_t link, uint64_t stream, uint64_t firstLane, uint64_t lanes) {
  // The fields are not masked, so a value above 0xFF would spill into its neighbour. The lane
  // count starts at bit 32, which is why the arguments are 64 bits wide: Layout(0, 0, 0, 2) is
  // 0x2'00FF'0000.
  return link | stream << 8 | kNoAux << 16 | firstLane << 24 | lanes << 32;
}

class Lpdp : public drv_test::DriverScenario {
 protected:
  uint32_t word(uint64_t address) { return model.word(address); }

  // Takes absolute addresses through word(), but offsets from the model's base through Write().
  rig::camera::LpdpReceiver& model = camera.lpdp();
};

TEST_F(Lpdp, LinkTrainingProgramsTheLinkOfTheRecord) {
  Boot();
  Step("lpdprec", 0, Layout(0, 0, 0, 2), kRate);
  EXPECT_EQ(Step("lpdptrn", 0), 0u);
  // Bit 0 releases the reset and bit 21 is the status that answers it. Bit 8 comes from the
  // driver's bring-up: a bare write of 1 reads back as 0x0020'0001.
  EXPECT_EQ(word(kRx0Power), 0x0020'0101u);
  // One byte per lane position of the link, holding the physical lane: position 0 has lane 0,
  // position 1 has lane 1.
  EXPECT_EQ(word(kLinkLanes0), 0x100u);
  // A set bit disables a lane position, so two lanes leave bits 2 and 3 set, four lanes give 0 and
  // an unused link reads 0x3F.
  EXPECT_EQ(word(L(0) + 0x1'0024), 12u) << "two lanes";
  EXPECT_EQ(word(L(0) + 0x400), 6u) << "1.62 Gbit/s in units of 270 MHz";
  EXPECT_EQ(word(L(0) + 0x1'0180), 1u);
  EXPECT_EQ(word(B(0) + 0x004), 5u);
  EXPECT_EQ(word(B(1) + 0x004), 5u);
  EXPECT_EQ(word(S(0) + 0x034), 0x10Fu);
  EXPECT_EQ(word(S(0) + 0x0D0), 7u);
  EXPECT_EQ(word(S(0) + 0x0D4), 0x80u);
  EXPECT_EQ(word(S(0) + 0x0D8), 4u);
  EXPECT_EQ(word(S(0) + 0x0DC), 0x38u);
  for (unsigned k = 1; k < 5; ++k) EXPECT_EQ(word(L(k) + 0x1'0024), 0x3Fu) << "link " << k;
  EXPECT_EQ(word(kRx1Power), 0u) << "RX1 has no lane of the record";
  EXPECT_EQ(word(kRx1Setup), 0u);
  EXPECT_EQ(word(kRx1Trim), 0u);
}

TEST_F(Lpdp, TheLastUserSwitchesAReceiverOff) {
  Boot();
  Step("lpdprec", 0, Layout(0, 0, 0, 2), kRate);
  // Lanes 2 and 3 are on RX0 as well, so both channels count as users of the same receiver while
  // having separate links and streams.
  Step("lpdprec", 1, Layout(1, 1, 2, 2), kRate);
  EXPECT_EQ(Step("lpdptrn", 0), 0u);
  EXPECT_EQ(Step("lpdptrn", 1), 0u);
  EXPECT_EQ(word(L(0) + 0x1'0024), 12u) << "the second bring-up leaves the first link's lanes";
  // Four bits per lane hold its link, lane 0 lowest, so lanes 2 and 3 fill the third and fourth
  // digits. Lanes from 8 up are in kLaneMapHigh.
  EXPECT_EQ(word(kLaneMapLow), 0x1100u) << "lanes 2 and 3 on link 1";
  EXPECT_EQ(word(kStreamMap), 0x10u);
  EXPECT_EQ(Step("lpdpoff", 0), 0u);
  EXPECT_EQ(word(kRx0Power), 0x0020'0101u) << "channel 1 still uses RX0";
  // Parked means bits 10 and 17 set and bit 0 clear; the mask leaves the word's other bits out of
  // the comparison.
  EXPECT_EQ(word(kLane0Control) & 0x2'0401, 0x2'0400u) << "the released lane is parked";
  EXPECT_EQ(Step("lpdpoff", 1), 0u);
  EXPECT_EQ(word(kRx0Power), 0u) << "powered off: reset held, so bit 21 reads 0";
}

TEST_F(Lpdp, AReceiverThatNeverLeavesResetLeavesTheLinkAlone) {
  Boot();
  // Lanes 6-9 are all on RX1, so RX0 plays no part and the held status of receiver 1 alone decides
  // the result.
  Step("lpdprec", 0, Layout(0, 0, 6, 4), kRate);
  model.HoldResetStatus(1, true);
  EXPECT_EQ(Step("lpdptrn", 0), 2u);
  EXPECT_NE(log().find("LPDP: LPDPRX1 PowerCtrl APB_RESET_N_STS not triggered on time"),
            std::string::npos)
      << log();
  EXPECT_NE(log().find("LinkTraining: LPDP power on failed"), std::string::npos);
  // Power-up comes before any link programming, so after a failed one these words must still hold
  // their initial 0.
  for (uint64_t address : {kLinkLanes0, kStreamMap, kLaneMapLow, kLaneMapHigh, L(0) + 0x1'0024,
                           L(0) + 0x400, L(0) + 0x1'0180, S(0) + 0x034, S(0) + 0x0D0}) {
    EXPECT_EQ(word(address), 0u) << std::hex << address;
  }
  EXPECT_EQ(word(kRx1Power), 0u) << "the failed receiver is switched off again, reset held";
  constexpr uint64_t kLane6Control = 0x2'2BD5'4090;
  EXPECT_EQ(word(kLane6Control) >> 22 & 1, 0u) << "the lanes are no longer being configured";

  // Its user count was given back, so the next bring-up starts from the power-up.
  model.HoldResetStatus(1, false);
  EXPECT_EQ(Step("lpdptrn", 0), 0u);
  EXPECT_EQ(word(kRx1Power), 0x0020'0101u);
  EXPECT_EQ(word(kLaneMapHigh), 0u) << "lanes 8 and 9 on link 0";
  EXPECT_EQ(word(kLinkLanes0), 0x0908'0706u);
  EXPECT_EQ(word(L(0) + 0x1'0024), 0u) << "four lanes";
  EXPECT_EQ(word(L(1) + 0x1'0024), 0x3Fu) << "the first bring-up disables every link's lanes";
  EXPECT_EQ(word(kRx0Power), 0u);
}

TEST_F(Lpdp, AReceiverSwitchedOffBeforeItsResetEndsStaysInReset) {
  Boot();
  // Write() wants an offset from 0x2'2BC1'0000, here 0x14'40BC, whereas word() below reads the
  // same register by its absolute address.
  constexpr uint64_t kRx1PowerOffset = kRx1Power - 0x2'2BC1'0000;
  model.Write(kRx1PowerOffset, 4, 1);
  // Bit 0 is clear here, which puts the receiver back in reset before the board's time has
  // advanced. Bit 21 is a status, so writing it does not make it read 1.
  model.Write(kRx1PowerOffset, 4, 0x20'0000);
  board.RunFor(std::chrono::microseconds(50));
  EXPECT_EQ(word(kRx1Power), 0u) << "the reset released before the power-off never ends";

  // Released again, it comes out of reset as before.
  model.Write(kRx1PowerOffset, 4, 1);
  board.RunFor(std::chrono::microseconds(50));
  EXPECT_EQ(word(kRx1Power), 0x0020'0001u);
}

TEST_F(Lpdp, RatesTakeTheDividerOfTheirBand) {
  Boot();
  struct Case {
    uint64_t rate;
    uint32_t divider;   // B(l) + 0x004
    uint32_t rateWord;  // L(k) + 0x400
  };
  // ((divider x 2 + 6) & 0xE) | 1: divider 7 gives 5, 6 gives 3; only rates above 1 Gbit/s are
  // written into the link.
  const Case cases[] = {{1'000'000'000, 5, 0},  {800'000'000, 3, 0},    {650'000'000, 5, 0},
                        {2'700'000'000, 5, 10}, {5'400'000'000, 3, 20}, {5'500'000'000, 1, 20}};
  // The order matters: the rates up to 1 Gbit/s run first, while the link's rate word is still 0,
  // because they do not write it. Above that the word is the rate divided by 270 MHz, rounded
  // down: 5.5 GHz gives 20.
  for (const Case& c : cases) {
    Step("lpdprec", 0, Layout(0, 0, 0, 1), c.rate);
    EXPECT_EQ(Step("lpdptrn", 0), 0u);
    // The last case reads 1, which the formula gives for divider 5: 5 x 2 + 6 is 16, masked with
    // 0xE is 0, then bit 0 is set.
    EXPECT_EQ(word(B(0) + 0x004), c.divider) << c.rate;
    EXPECT_EQ(word(L(0) + 0x400), c.rateWord) << c.rate;
    EXPECT_EQ(Step("lpdpoff", 0), 0u);
  }
  Step("lpdprec", 0, Layout(0, 0, 0, 1), 10'001'000'000);
  EXPECT_EQ(Step("lpdptrn", 0), 0u);
  EXPECT_NE(log().find("PHYLaneConfig: 10001 MHz: out of range"), std::string::npos) << log();
  EXPECT_EQ(word(B(0) + 0x004), 1u) << "out of range programs no divider";
}

TEST_F(Lpdp, EachEqualizationModeProgramsItsLaneWords) {
  Boot();
  struct Case {
    uint64_t mode, variant;
    uint32_t gains;     // B(l) + 0x404, after the power-up's own bits (0x4000000)
    uint32_t adaptive;  // B(l) + 0x640
    bool common;        // the common settings: 0x684 = 500, 0x600 = 0x11BC0C, 0x23C bits 29-30
    const char* logged;
  };
  // Gains A 5 and B 9 are Gray coded 7 and 13 (bits 0-3 and 13-16).
  const Case cases[] = {
      {0, 0, 0x403'A017, 0, false, nullptr},
      {1, 0, 0x403'A017, 2, true, nullptr},
      {2, 0, 0x401'A007, 0, false, nullptr},
      {2, 1, 0x401'A007, 33, true, nullptr},
      {2, 2, 0x401'A007, 36, true, nullptr},
      {2, 3, 0x401'A007, 2, true, nullptr},
      {2, 5, 0x401'A007, 292, true, nullptr},
      {2, 7, 0x401'A007, 35, true, nullptr},
      {2, 4, 0x400'0000, 0, false, "Invalid ADAPT DFE VM mode 4"},
      {3, 0, 0x403'A017, 0, false, nullptr},
      {5, 0, 0x401'200A, 2, true, "Invalid LPDP equilization mode  5"},
  };
  // Eleven cases use lanes 0-10, so the walk crosses from RX0 to RX1 at lane 6 and the modes are
  // checked on both.
  unsigned lane = 0;
  for (const Case& c : cases) {
    // A fresh lane each, so that every word starts from 0.
    Step("lpdprec", 0, Layout(0, 0, lane, 1), kRate);
    // Must come before the training, which applies these settings in place of the record's
    // tunables. The taps are packed lowest first: 1, 2, 3.
    Step("lpdpeq", c.mode, c.variant, 0x03'0201);
    EXPECT_EQ(Step("lpdptrn", 0), 0u);
    const uint64_t b = B(lane);
    // Modes 0, 1 and 3 also set bits 4 and 17, which mode 2 leaves clear. The unknown mode 5
    // ignores the step's gains and uses A 12 and B 14, Gray coded 10 and 9. An invalid variant of
    // mode 2 writes no gains, so only the power-up's bit remains.
    EXPECT_EQ(word(b + 0x404), c.gains) << c.mode << "/" << c.variant;
    EXPECT_EQ(word(b + 0x640), c.adaptive) << c.mode << "/" << c.variant;
    EXPECT_EQ(word(b + 0x684), c.common ? 500u : 0u) << c.mode << "/" << c.variant;
    EXPECT_EQ(word(b + 0x600), c.common ? 0x11'BC0Cu : 0u) << c.mode << "/" << c.variant;
    // Narrower than the common settings: the adaptive variants of mode 2 program 0x684 and 0x600
    // but leave 0x23C at 0.
    const bool coarse = c.mode == 1 || c.mode == 5;
    EXPECT_EQ(word(b + 0x23C), coarse ? 0x6000'0000u : 0u) << c.mode << "/" << c.variant;
    if (c.logged != nullptr) {
      EXPECT_NE(log().find(std::string("ERR: q6isp/drivers/LPDP/CLPDPQ8/CLPDPQ8, ")),
                std::string::npos);
      EXPECT_NE(log().find(c.logged), std::string::npos) << log();
    }
    EXPECT_EQ(Step("lpdpoff", 0), 0u);
    ++lane;
  }
  // Mode 0 programs the fixed DFE taps 1, 2, 3 (Gray 1, 3, 2), which the lane set-up's own bits
  // 0x3030303 then join.
  EXPECT_EQ(word(B(0) + 0x420), 0x038B'8F87u);
}

TEST_F(Lpdp, TheAuxLaneIsRoutedToTheLinkAndPowersItsReceiver) {
  Boot();
  // Lanes 0 and 1 on link 2, stream 1, AUX lane 9 (on RX1).
  Step("lpdprec", 0, 2 | 1 << 8 | 9 << 16 | 0ull << 24 | 2ull << 32, kRate);
  EXPECT_EQ(Step("lpdptrn", 0), 0u);
  EXPECT_EQ(word(0x2'2BD5'0024), 0u);
  EXPECT_EQ(word(0x2'2BD5'0028), 2u << 4) << "AUX lane 9 on link 2";
  EXPECT_EQ(word(B(9) + 0x00C), 0x4'0001u);
  EXPECT_EQ(word(kRx1Power), 0x0020'0101u);
  // RX0 is needed for data lanes 0 and 1, RX1 for the AUX lane alone.
  EXPECT_EQ(word(kRx0Power), 0x0020'0101u);
  EXPECT_EQ(word(kLane0Control) >> 17 & 1, 0u) << "an AUX lane is present";
  EXPECT_EQ(word(B(0) + 0x008), 0x202'F000u);
  EXPECT_EQ(Step("lpdpoff", 0), 0u);

  // An AUX index beyond the lanes is logged and routes nothing.
  Step("lpdprec", 1, 3 | 16 << 16 | 0ull << 24 | 1ull << 32, kRate);
  EXPECT_EQ(Step("lpdptrn", 1), 0u);
  EXPECT_NE(log().find("LPDP: PowerOnOff Unexpected AUX index 16!!!"), std::string::npos) << log();
  // Both words still hold what the first bring-up left: switching channel 0 off does not clear its
  // AUX route, and the refused index does not overwrite it.
  EXPECT_EQ(word(0x2'2BD5'0024), 0u);
  EXPECT_EQ(word(0x2'2BD5'0028), 2u << 4);
}

TEST_F(Lpdp, ALaneThatNeverAcknowledgesStopsTheLaneSetUp) {
  Boot();
  Step("lpdprec", 0, Layout(0, 0, 0, 2), kRate);
  model.HoldAcknowledge(1, true);
  // Unlike a reset that times out, which returns 2 and skips the link, a missing acknowledge is
  // only logged and the bring-up carries on.
  EXPECT_EQ(Step("lpdptrn", 0), 0u) << "the link is still programmed, partly";
  EXPECT_NE(log().find("LPDP: IRQ ACK_STS not triggered on time"), std::string::npos) << log();
  constexpr uint64_t kLane0Word2 = 0x2'2BD5'4014;
  // Lane 0 is not the one held back, yet its last steps are missing too: they come after the wait
  // for the acknowledges.
  EXPECT_EQ(word(kLane0Word2), 0u) << "the last lane steps are not reached";
  EXPECT_EQ(word(B(0) + 0x284) >> 12 & 7, 0u);
  EXPECT_EQ(word(L(0) + 0x1'0024), 12u) << "the lane mask follows";
  EXPECT_EQ(word(L(0) + 0x1'0180), 1u);
}

TEST_F(Lpdp, AChannelWithoutARecordIsRefused) {
  Boot();
  // A missing record gives 1, distinct from the 2 of a failed power-up, and is found before either
  // receiver is touched. Switching such a channel off still returns 0.
  EXPECT_EQ(Step("lpdptrn", 7), 1u);
  EXPECT_NE(log().find("LPDP: Could not find channel 7 mapping"), std::string::npos) << log();
  EXPECT_EQ(word(kRx0Power), 0u);
  EXPECT_EQ(word(kRx1Power), 0u);
  EXPECT_EQ(Step("lpdpoff", 7), 0u);
}

TEST_F(Lpdp, TrimsReachEachReceiverAtItsNextPowerUp) {
  Boot();
  struct Case {
    uint32_t first, second, count;
    uint64_t result;
  };
  // Trims in force after each: 9/9, 9/5, 9/5, 3/4, 3/4.
  const Case cases[] = {{9, 0, 1, 0}, {0, 5, 2, 1}, {16, 0, 1, 1}, {3, 4, 3, 0}, {7, 0, 0, 1}};
  // A single value goes to both receivers. With two, each is judged alone: {0, 5} returns 1 and
  // keeps RX0's 9, yet RX1 takes the 5. A count of 3 is logged and cut to 2, a count of 0 changes
  // nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(Step("lpdptrim", c.first, c.second, c.count), c.result) << c.first << " " << c.count;
  }
  EXPECT_NE(log().find("Illegal LPDP iTrim value: 0x10"), std::string::npos);
  EXPECT_NE(log().find("Number of tuning values exceed supported max 2"), std::string::npos);
  EXPECT_NE(log().find("expect 2 got 0"), std::string::npos);
  // Lanes 5 and 6 straddle the two receivers, so one bring-up powers both and carries both trims
  // into bits 11-14.
  Step("lpdprec", 0, Layout(0, 0, 5, 2), kRate);
  EXPECT_EQ(Step("lpdptrn", 0), 0u);
  EXPECT_EQ(word(kRx0Trim) >> 11 & 0xF, 3u);
  EXPECT_EQ(word(kRx1Trim) >> 11 & 0xF, 4u);
}

TEST_F(Lpdp, ErrorCheckSumsTheChannelsLanes) {
  Boot();
  Step("lpdprec", 0, Layout(0, 0, 4, 3), kRate);
  // The counters are read without a bring-up; the record alone selects the lanes. Lane 5 stays at
  // 0, so the sum is 3 + 0 + 40, and lane 7 shows that the count of 3 is respected.
  model.SetErrorCounter(4, 3);
  model.SetErrorCounter(6, 40);
  model.SetErrorCounter(7, 500);
  EXPECT_EQ(Step("lpdperr", 0), 43u) << "lanes 4-6 only";
}

TEST_F(Lpdp, SideBandDataGoesFromTheRecordsInputToItsOutput) {
  Boot();
  // The record's side-band input is 1, its outputs 2 (type 0) and 3 (type 1).
  EXPECT_EQ(Step("lpdpsb", 0, 1, 0x2B), 3u);
  rig::camera::ConfigurationBlock& bank0 = camera.configuration();
  auto at = [&bank0](uint64_t offset) { return static_cast<uint32_t>(bank0.Read(offset, 4)); };
  constexpr uint64_t kInput1 = 0x1C19C + 0xA4, kOutput3 = 0x1C140 + 3 * 0xA4, kDma3 = 0x909E4;
  EXPECT_EQ(at(kInput1) & 1, 1u);
  // Slot 1 (the type): enabled, stream flag, destination 3, stream 0x2B.
  EXPECT_EQ(at(kInput1 + 8) & 0x3FFD, 1u | 4u | 3u << 3 | 0x2Bu << 6);
  // The destination is one bit here, not a number as in the slot: output 3 is bit 4 + 3, or 0x80,
  // and bit 0 is the go.
  EXPECT_EQ(at(0x48C + 4) & 0x1F1, 0x81u) << "destination 3, go";
  EXPECT_EQ(at(kOutput3 + 11 * 4) & 0xFF'FFFF, 4096u / 16);
  EXPECT_EQ(at(kOutput3 + 4), 0u);
  // The queue mask spans two words, so bit 40 is bit 8 of the second and the first stays 0.
  EXPECT_EQ(at(kOutput3 + 8), 1u << 8) << "queue bit 40";
  // The second bandwidth keeps only 7 bits, so 200 is stored as 72.
  EXPECT_EQ(at(kOutput3 + 10 * 4), 5u | 72u << 8) << "200 & 127";
  EXPECT_EQ(at(kDma3) & 1, 1u);
  EXPECT_EQ(at(kDma3 + 16) & ~0x3Fu, 0x1234'5600u);
  // The DMA counts the 4096 bytes in units of 8, giving 512, while the output above counts them in
  // units of 16, giving 256.
  EXPECT_EQ(at(kDma3 + 20) & 0x3FF'FFFF, 4096u / 8);
  // Sources 10 (input 1) and 15 (output 3) are unmasked.
  EXPECT_EQ(at(0x628 + 8) & 0xFF, 0xFFu);
  EXPECT_EQ(at(0x650 + 24) & 0x1F, 0x1Fu);
  EXPECT_NE(log().find("StreamIDSelect: 1 1 2b 3"), std::string::npos) << log();
}

}  // namespace
