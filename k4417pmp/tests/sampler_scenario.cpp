// The sampler as the host's tracing sees it: layouts written into the shared region, rows started
// and stopped with type 5, and records traced when they change, against the SoC model's counters.
#include <cstring>

#include "k4417pmp/wire/message.h"
#include "rig/hosts/pmp/pmp_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
namespace pw = k4417pmp::wire;
namespace area = pw::region::sampler;
using testing::ElementsAre;

constexpr uint32_t kCounter = 0x100;   ///< A 1 MHz counter in the SoC window
constexpr uint32_t kConstant = 0x200;  ///< A register that does not change

/// A field: source kind and index, operation, widths and scale.
struct Field {
  // The unit of the index depends on the kind: 4-byte registers for kind 0, 8-byte registers for
  // kind 1, and a byte address in the PMU for kind 3. Widths are in bits.
  uint32_t kind, index, operation = 0, shift = 0, source_width = 64, output_width = 64;
  uint32_t difference = 0;
  bool decimal = false;
  int32_t exponent = 0;

  // Packs the field into the two words of a layout entry. A 32-bit read of register 0x200 has
  // index 0x80, so its words are 0x400 and 32 << 9 | 32 << 16 = 0x204000. Each width has seven
  // bits, enough for 64, and the exponent is a six-bit two's complement number: -3 becomes 0x3D.
  // Nothing else is masked, so a value too large for its place would spill into its neighbour.
  std::array<uint32_t, 2> Words() const {
    return {kind | index << 3, operation | shift << 3 | source_width << 9 | output_width << 16 |
                                   difference << 23 | uint32_t{decimal} << 25 |
                                   (static_cast<uint32_t>(exponent) & 0x3F) << 26};
  }
};

// The answer to this message repeats it with the period granted, or with 0xFFFFFF as the period if
// the row is refused, and with mode 0 in either case.
uint64_t Start(uint32_t row, uint32_t period, uint32_t mode = 0) {
  return pw::WideWord(pw::Type::kSampler, pw::sampler::kStart.mask() | pw::sampler::kRow.of(row) |
                                              pw::sampler::kMode.of(mode) |
                                              pw::sampler::kPeriod.of(period));
}
uint64_t Stop(uint32_t row) { return pw::WideWord(pw::Type::kSampler, pw::sampler::kRow.of(row)); }

// Each test boots first, then describes reports with Write, gives them to a row with Layout and
// starts that row. Records are collected after the board has run.
class Sampler : public rig::Scenario {
 protected:
  void Boot() {
    // Patched ahead of the boot, so that the hello already announces the sampler.
    pmp.loader().Patch("SMPL", 1);
    hello = pmp.Boot();
    pmp.pmp().SetUp();
    pmp.host().trace().Start();
  }
  void Write(uint32_t report, std::initializer_list<Field> fields) {
    std::byte* block = pmp.pmp().region().bytes.data() + area::Report(report);
    // Clears the whole block, so a shorter list leaves no fields of an earlier layout behind.
    std::memset(block, 0, area::kReportSize);
    for (const Field& field : fields) {
      const auto words = field.Words();
      std::memcpy(block, words.data(), 8);
      block += 8;
    }
  }
  // Bit n of the mask puts report n in the row: 0b11 is reports 0 and 1, 0b100 is report 2.
  void Layout(uint32_t row, uint64_t reports) {
    std::memcpy(pmp.pmp().region().bytes.data() + area::kLayoutMasks + 8 * row, &reports, 8);
  }
  /// The records of `report` traced since the last call for it.
  std::vector<rig::TraceHost::Record> Records(uint32_t report) {
    // A drain takes the records of all reports at once. Those of other reports wait in `traced`,
    // so asking for report 0 does not lose those of report 1.
    for (const auto& record : pmp.host().trace().Drain()) traced.push_back(record);
    pmp.host().trace().ForgetRecords();
    std::vector<rig::TraceHost::Record> found;
    std::erase_if(traced, [&](const rig::TraceHost::Record& record) {
      const bool match = record.code == 0x86600000 + (report << 16);
      if (match) found.push_back(record);
      return match;
    });
    return found;
  }

  rig::PmpBoard pmp{board};
  uint64_t hello = 0;
  std::vector<rig::TraceHost::Record> traced;
};

TEST_F(Sampler, TracesARateOnlyWhenItChanges) {
  Boot();
  // 0x40 for the sampler, beside the 0x2 that the image announces without it.
  EXPECT_EQ(hello, pw::Word(pw::Type::kSystem, pw::SystemSubtype::kHello, 0x42));
  EXPECT_EQ(pmp.host().trace().ring_entries(), 0xFC01u) << "the sampler takes the longest ring";
  pmp.soc_registers().SetCounter(kCounter, 1'000'000);
  pmp.soc_registers().Set(kConstant, 0xABCD1234);
  Write(0, {{.kind = 1, .index = kCounter / 8, .operation = 1}});
  Write(1, {{.kind = 0, .index = kConstant / 4, .source_width = 32, .output_width = 32}});
  Layout(0, 0b11);
  // Spelled out instead of built with Start, which checks the message format independently of the
  // helpers.
  EXPECT_EQ(pmp.pmp().Call(0x00500000200003E8), 0x00500000200003E8u);
  board.RunFor(100ms);
  const auto rates = Records(0);
  ASSERT_FALSE(rates.empty());
  for (const auto& record : rates) {
    // The 64-bit rate lies across two lanes, low half first.
    const uint64_t rate = uint64_t{record.arguments[1]} << 32 | record.arguments[0];
    EXPECT_NEAR(static_cast<double>(rate), 1e6, 1e3) << "counts a second";
  }
  EXPECT_THAT(Records(1), ElementsAre(testing::Field(&rig::TraceHost::Record::arguments,
                                                     ElementsAre(0xABCD1234, 0, 0, 0))))
      << "an unchanged record is traced once";
  EXPECT_EQ(pmp.pmp().Call(Stop(0)), Stop(0));
  board.RunFor(10ms);
  // Discards what was traced around the stop, so that the next 10 ms show the stopped row alone.
  Records(0);
  board.RunFor(10ms);
  EXPECT_TRUE(Records(0).empty());
}

TEST_F(Sampler, PacksFieldsAcrossTheRecordsWords) {
  Boot();
  pmp.soc_registers().Set(0x10, 0xFF'1234'5678);
  pmp.soc_registers().Set(0x18, 0xAB'CDEF'0123);
  Write(2, {{.kind = 1, .index = 2, .output_width = 40},
            {.kind = 1, .index = 3, .output_width = 40},
            {.kind = 1, .index = 2, .output_width = 64}});  // its top 16 bits lie beyond the record
  Layout(1, 0b100);
  EXPECT_EQ(pmp.pmp().Call(Start(1, 0)), Start(1, 10)) << "no row runs faster than 10 µs";
  board.RunFor(1ms);
  const auto records = Records(2);
  ASSERT_EQ(records.size(), 1u);
  const uint64_t second = 0xAB'CDEF'0123;
  // The fields start at bits 0, 40 and 80 of a 128-bit record. Lane 1 holds the top 8 bits of the
  // first and the low 24 of the second, 0xEF0123FF; lane 2 holds the second's remaining 0xABCD
  // below the third's 0x5678.
  EXPECT_THAT(records[0].arguments,
              ElementsAre(0x12345678, 0xFF | static_cast<uint32_t>(second << 8),
                          static_cast<uint32_t>(second >> 24) | (0x5678u << 16), 0xFF1234));
}

TEST_F(Sampler, RefusesWhatItCannotSample) {
  Boot();
  EXPECT_EQ(pmp.pmp().Call(Start(2, 100)), Start(2, 0xFFFFFF)) << "no layout";
  Write(0, {{.kind = 0, .index = 1}});
  Layout(3, 1);
  // The row has a valid layout by now, so the mode is the sole ground for refusal.
  EXPECT_EQ(pmp.pmp().Call(Start(3, 100, 3)), Start(3, 0xFFFFFF)) << "mode 3";
  EXPECT_EQ(pmp.pmp().Call(Stop(2)), Stop(2)) << "a row that does not run";
  // A register past the window reads 0, and a wrapped 16-bit counter gives its own difference.
  pmp.soc_registers().Set(0x20, 0xFFF0);
  Write(0,
        {{.kind = 0, .index = 0x0800'0000, .source_width = 32, .output_width = 8},
         {.kind = 0, .index = 0x20 / 4, .source_width = 16, .output_width = 16, .difference = 1}});
  // Row 3 still has its mask from above, and its earlier refusal does not stop it from starting
  // now.
  EXPECT_EQ(pmp.pmp().Call(Start(3, 1000)), Start(3, 1000));
  // Ends between the rounds at 1000 and 2000 µs, so the old count is sampled before it changes.
  board.RunFor(1500us);
  pmp.soc_registers().Set(0x20, 0x10010);
  board.RunFor(1ms);
  const auto records = Records(0);
  ASSERT_FALSE(records.empty());
  // Of 0x10010 the 16-bit source keeps 0x0010, and 0x0010 - 0xFFF0 is 0x20 modulo 0x10000. It sits
  // above the 8 zero bits of the first field.
  EXPECT_EQ(records.back().arguments[0], 0x20u << 8);
}

TEST_F(Sampler, ReadsPmuRegistersOverSpmiAndIgnoresParityErrors) {
  Boot();
  pmp.pmu()[0x1234] = 0x78;
  pmp.pmu()[0x1235] = 0x56;
  // Kind 3: the PMU register address in the index; 16 bits of it.
  Write(0, {{.kind = 3, .index = 0x1234, .source_width = 16, .output_width = 16}});
  Layout(0, 1);
  EXPECT_EQ(pmp.pmp().Call(Start(0, 1000)), Start(0, 1000));
  board.RunFor(2500us);
  auto records = Records(0);
  // Several rounds have read the same value by now, which makes one record. The two bytes combine
  // with the lower address as the low byte.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].arguments[0], 0x5678u);
  pmp.pmu()[0x1235] = 0x9A;
  pmp.spmi().SpoilNextRead();
  board.RunFor(1ms);
  board.RunFor(2ms);
  EXPECT_TRUE(pmp.host().syslog().Contains(
      "Sampler:sample:SPMI: Ignoring parity error on SPMI long read from id=0xf"));
  records = Records(0);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().arguments[0], 0x9A78u) << "what was read is kept";
}

TEST_F(Sampler, HoldsItsDomainsWhileRowZeroRuns) {
  Boot();
  // The floor of a domain in bits 16-19 of its state register: 4 is level 1.
  const auto floor = [this](uint64_t state_register) {
    return (board.bus().Read32(0x2'3B00'0000 + state_register) >> 16) & 0xF;
  };
  Write(0, {{.kind = 4, .index = 0, .output_width = 8}});
  Layout(0, 1);
  // Mode 1 is accepted: the period comes back unchanged and just the mode is cleared.
  EXPECT_EQ(pmp.pmp().Call(Start(0, 500, 1)), Start(0, 500, 1) & ~pw::sampler::kMode.mask());
  EXPECT_EQ(floor(0x802A8), 4u) << "domain 77";
  EXPECT_EQ(floor(0x802C8), 4u) << "domain 109";
  EXPECT_EQ(floor(0x80368), 15u) << "domain 105 is not the sampler's";
  board.RunFor(2ms);
  EXPECT_EQ(pmp.pmp().Call(Stop(0)), Stop(0));
  // Read straight after the answer, without running the board further: the floors are released by
  // the time the stop is acknowledged.
  EXPECT_EQ(floor(0x802A8), 0u);
  EXPECT_EQ(floor(0x802C8), 0u);
}

}  // namespace
