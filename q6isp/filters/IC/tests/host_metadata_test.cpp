// The capture filter's host metadata against the values worked out by hand: the IMX354's mode 4
// on channel 2 (3856 × 1170, line time 13.19935 µs, 15,344 = 59.94 frames a second).
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/IC/frame_record.h"
#include "q6isp/filters/IC/host_metadata_fill.h"

namespace q6isp::capture {
namespace {

// Prefills each buffer, so a byte still reading 0xAA was not written.
constexpr std::byte kUntouched{0xAA};

// Copies the value out because fields need not be aligned: the 64-bit timestamp, for one, sits at
// offset 4. The offset is not checked against the buffer's size.
template <typename T>
T At(const std::vector<std::byte>& buffer, size_t offset) {
  T value;
  std::memcpy(&value, buffer.data() + offset, sizeof(T));
  return value;
}

// One buffer, its layout and the inputs of a frame. A case enables sections and changes the record
// or source first, then calls Take for the directory and resets, then Fill for the frame's values.
struct Fixture {
  HostMetaDataLayout layout = HostMetadataSectionInit({.powerSupply = true});
  std::vector<std::byte> buffer = std::vector<std::byte>(32768, kUntouched);
  std::unique_ptr<sMetaData> record = std::make_unique<sMetaData>();
  sHostFrameSource source;

  Fixture() {
    // With the whole record at zero a case sets only the fields it is about. Zero is not neutral
    // everywhere: awb.done at 0 means that a white-balance result is present.
    std::memset(record.get(), 0, sizeof(sMetaData));
    record->head.height = 1170;
    // Frames a second in 8.8 fixed point: 15,344 / 256 = 59.94.
    record->head.frameRate = 15344;
    source.sensor = true;
    source.chipId = 11;
    source.frameCounter = 7;
    source.timestamp = 0x1'0000'0042;
    source.configurationIndex = 4;
    source.lastStartConfiguration = 4;
    source.timestampFrequency = 6'000'000;
    source.report.sensorId = 0x354;
    source.report.lineTimeUs = 13.19935f;
    source.report.bitsPerPixel = 10;
    source.report.fullWidth = 3856;
    source.report.fullHeight = 2340;
  }
  uint32_t Section(unsigned index) const { return layout.Offset(index); }
  void Take() { HostMetaDataBufferInit(buffer, layout, source.sensor); }
  void Fill() { HostMetaDataFill(buffer, layout, *record, source); }
};

TEST(HostMetaData, NewBufferGetsTheDirectoryAndTheResets) {
  Fixture f;
  f.Take();
  // The directory is a section count at byte 16 and one 32-bit offset per section from byte 20.
  // With 62 sections it ends at 20 + 62 × 4 = 268, which is where section 0 begins.
  EXPECT_EQ(At<uint32_t>(f.buffer, 16), 62u);
  EXPECT_EQ(At<uint32_t>(f.buffer, 20), 268u);
  EXPECT_EQ(At<uint32_t>(f.buffer, 20 + 4 * 33), f.Section(33));
  // A section that is not enabled keeps its directory slot, with offset 0.
  EXPECT_EQ(At<uint32_t>(f.buffer, 20 + 4 * 43), 0u);
  EXPECT_EQ(At<uint32_t>(f.buffer, f.Section(2) + 0xC38), 0xFFFFFFFFu);
  EXPECT_EQ(At<uint16_t>(f.buffer, f.Section(2) + 0xA), 0);
  EXPECT_EQ(At<uint8_t>(f.buffer, f.Section(0) + 0x2EE), 0xFF);
  EXPECT_EQ(At<uint16_t>(f.buffer, f.Section(3) + 0xAA2), 0);
  EXPECT_EQ(At<uint16_t>(f.buffer, f.Section(3) + 0xD3C), 0);
  EXPECT_EQ(At<uint16_t>(f.buffer, f.Section(4) + 0x92), 0);

  Fixture without;
  without.source.sensor = false;
  without.Take();
  EXPECT_EQ(At<uint32_t>(without.buffer, 16), 0u);
  EXPECT_EQ(At<uint8_t>(without.buffer, 20), 0xAA);  // The offsets are not written.
}

TEST(HostMetaData, FrameSectionOfTheImx354ModeFour) {
  Fixture f;
  f.Take();
  f.Fill();
  EXPECT_EQ(At<uint16_t>(f.buffer, 0), 0x0A03);
  EXPECT_EQ(At<uint16_t>(f.buffer, 2), 11);
  EXPECT_EQ(At<uint64_t>(f.buffer, 4), 0x1'0000'0042u);
  EXPECT_EQ(At<uint32_t>(f.buffer, 12), 7u);
  const size_t s0 = f.Section(0);
  // The sensor id 0x354 in decimal.
  EXPECT_EQ(At<uint32_t>(f.buffer, s0 + 0x000), 852u);
  EXPECT_EQ(At<uint32_t>(f.buffer, s0 + 0x014), 15'443u);  // 13.19935 × 1170, truncated.
  EXPECT_EQ(At<uint8_t>(f.buffer, s0 + 0x02E), 4);
  EXPECT_EQ(At<uint32_t>(f.buffer, s0 + 0x030), 15'344u);
  EXPECT_EQ(At<uint32_t>(f.buffer, s0 + 0x170), 4u);
  EXPECT_EQ(At<uint32_t>(f.buffer, s0 + 0x188), 6'000'000u);
  EXPECT_EQ(At<uint16_t>(f.buffer, s0 + 0x190), 5);
  // Width in the low half and height in the high half: 0x0F10 = 3856 and 0x0924 = 2340. It is the
  // report's full height, not the 1170 rows of the record.
  EXPECT_EQ(At<uint32_t>(f.buffer, s0 + 0x1B0), 0x09240F10u);
  EXPECT_EQ(At<uint16_t>(f.buffer, s0 + 0x182), 0x100);
  // Nothing lands past the enabled sections.
  for (size_t i = f.layout.Size(); i < f.buffer.size(); ++i) ASSERT_EQ(f.buffer[i], kUntouched);
}

TEST(HostMetaData, SensorContextFollowsQuadraAndTheLowLightRequest) {
  // The request is not passed through: 4 becomes context 3, while 3 itself, negative values and
  // unknown ones fall back to 0.
  const std::pair<int32_t, uint32_t> cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2},
                                                {4, 3},  {3, 0}, {9, 0}};
  for (const auto& [lowLight, context] : cases) {
    Fixture f;
    sAECaptureBlock block = CaptureExposureOf(*f.record);
    block.lowLightRequest = lowLight;
    // The block is a copy, so the change takes effect only once it is written back to the record.
    CaptureExposureSet(*f.record, block);
    f.Take();
    f.Fill();
    EXPECT_EQ(At<uint32_t>(f.buffer, f.Section(0) + 0x18C), context) << lowLight;
  }
  Fixture quadra;
  // The low-light request is 0 here, so context 3 can only come from the quadra state.
  quadra.source.quadraRequestState = 2;
  quadra.Fill();
  EXPECT_EQ(At<uint32_t>(quadra.buffer, quadra.Section(0) + 0x18C), 3u);
}

TEST(HostMetaData, SyncHistoryStartsAtTheOldestRecord) {
  Fixture f;
  // Enabled before Take, because the directory is written from the layout as it stands at that
  // moment.
  ASSERT_TRUE(f.layout.Enable(wire::kSectionSyncHistory, true));
  EXPECT_EQ(f.Section(43), 17'004u);
  // The section holds 8 bytes of header and 64 records of 60 bytes, 3848 in all, so it ends at
  // 17,004 + 3848 = 20,852, within this size.
  EXPECT_EQ(f.layout.BufferSize(), 20'864u);
  std::vector<std::byte> ring(64 * 60);
  // Each record carries its own index in its first byte, which makes the copied order visible.
  for (size_t i = 0; i < 64; ++i) ring[i * 60] = std::byte(i);
  f.source.syncRing = ring;
  f.source.syncOldest = 62;
  // More records than the ring has room for: the count written is capped at 64. Starting at 62,
  // the output runs 62, 63 and then wraps to 0.
  f.source.syncCount = 70;
  f.source.syncWord = 0x1234;
  f.Take();
  f.Fill();
  const size_t s43 = f.Section(43);
  EXPECT_EQ(At<uint16_t>(f.buffer, s43), 0);
  EXPECT_EQ(At<uint16_t>(f.buffer, s43 + 2), 0x1234);
  EXPECT_EQ(At<uint32_t>(f.buffer, s43 + 4), 64u);
  EXPECT_EQ(At<uint8_t>(f.buffer, s43 + 8), 62);
  EXPECT_EQ(At<uint8_t>(f.buffer, s43 + 8 + 60), 63);
  EXPECT_EQ(At<uint8_t>(f.buffer, s43 + 8 + 120), 0);
  // The front wrapper keeps no history: an empty ring reads count 0.
  Fixture empty;
  ASSERT_TRUE(empty.layout.Enable(wire::kSectionSyncHistory, true));
  empty.Take();
  empty.Fill();
  EXPECT_EQ(At<uint32_t>(empty.buffer, 17'004 + 4), 0u);
}

TEST(HostMetaData, LensShadingCopiesOnlyFromAPayloadThatHoldsThem) {
  std::vector<std::byte> table(147'760 + 108, std::byte{0x11});
  // One byte short and exactly long enough. The short payload must leave both fields at 0xAA, so
  // the copy is all or nothing and not cut to the bytes at hand.
  for (const size_t size : {table.size() - 1, table.size()}) {
    Fixture f;
    f.record->awb.done = 1;  // No white-balance result in the record.
    f.source.lensShading = std::span<const std::byte>(table).first(size);
    f.Take();
    f.Fill();
    const uint8_t expected = size == table.size() ? 0x11 : 0xAA;
    EXPECT_EQ(At<uint8_t>(f.buffer, f.Section(4) + 0x03C), expected) << size;
    EXPECT_EQ(At<uint8_t>(f.buffer, f.Section(4) + 0x158), expected) << size;
  }
}

TEST(HostMetaData, WhiteBalanceRowsFromTheRecordsBlock) {
  Fixture f;
  // Zero marks the result as present; the lens shading case sets 1 to switch this part off.
  f.record->awb.done = 0;
  f.record->awb.gainRatio = 0x2233;      // Byte 28.
  f.record->awb.manualGainTag = 0xBEEF;  // Byte 32, widened from its low byte.
  f.record->awb.ccm[0] = 0x0102;         // Bytes 69-70.
  f.Take();
  f.Fill();
  const size_t s4 = f.Section(4);
  EXPECT_EQ(At<uint16_t>(f.buffer, s4 + 0x02C), 0x2233);
  EXPECT_EQ(At<uint16_t>(f.buffer, s4 + 0x044), 0xEF);
  // Take resets this field to 0, so the 1 comes from Fill having found a white-balance result.
  EXPECT_EQ(At<uint16_t>(f.buffer, s4 + 0x092), 1);
}

TEST(HostMetaData, SecondReadoutWithoutMainExposure) {
  Fixture f;
  ASSERT_TRUE(f.layout.Enable(wire::kSectionSIFR, true));
  f.record->tail.secondReadoutMark = 1;
  f.Take();
  f.Fill();
  const size_t s54 = f.Section(54);
  EXPECT_EQ(At<uint16_t>(f.buffer, s54), 1);
  EXPECT_EQ(At<uint16_t>(f.buffer, s54 + 0x18), 0xFFFF);
  EXPECT_EQ(At<uint16_t>(f.buffer, s54 + 0x16), 0x1000);  // No request byte.
}

TEST(HostMetaData, PowerMeasurementsAndTheirFailure) {
  Fixture f;
  f.source.powerMeasured = true;
  // The scale depends on the entry: 1.5 × 32 = 48 and -1000 × 32 = -32,000, but entry 4 uses
  // 10,000, so 0.25 gives 2500.
  f.source.power = {1.5f, 0, 0, -1000.0f, 0.25f, 0, 0, 0};
  f.Take();
  f.Fill();
  const size_t s33 = f.Section(33);
  EXPECT_EQ(At<uint32_t>(f.buffer, s33), 0x00011000u);
  EXPECT_EQ(At<int32_t>(f.buffer, s33 + 0xC), 48);
  EXPECT_EQ(At<int32_t>(f.buffer, s33 + 0x18), -32000);
  EXPECT_EQ(At<int32_t>(f.buffer, s33 + 0x1C), 2500);
  f.source.powerMeasured = false;
  // Filled again without Take, as the point is what the earlier values do when a measurement
  // fails: only the mark at offset 2 drops to 0.
  f.Fill();
  EXPECT_EQ(At<uint16_t>(f.buffer, s33 + 2), 0);
  EXPECT_EQ(At<int32_t>(f.buffer, s33 + 0xC), 48);  // The old values stay.
}

TEST(HostMetaData, SensorConfigModesOfTheCharacterisationTable) {
  struct Case {
    uint8_t b1, b2, mode;
    bool hdr, nonQuadra;
    uint32_t expected;
  };
  // The nonQuadra rows give 10 with HDR and 11 without, even where b1, b2 and mode alone would
  // give 4 or 0. Combinations outside the table, such as b1 = 2 or mode 3, give 12.
  const Case cases[] = {
      {0, 0, 1, false, false, 0}, {1, 1, 2, false, false, 1},  {1, 1, 1, false, false, 4},
      {1, 1, 4, false, false, 7}, {1, 0, 2, false, false, 2},  {1, 0, 4, false, false, 8},
      {0, 1, 1, false, false, 6}, {2, 1, 1, false, false, 12}, {1, 1, 3, false, false, 12},
      {1, 1, 1, true, true, 10},  {0, 0, 1, false, true, 11}};
  for (const Case& c : cases) {
    EXPECT_EQ(SensorConfigMode(c.b1, c.b2, c.mode, c.hdr, c.nonQuadra), c.expected)
        << int{c.b1} << int{c.b2} << int{c.mode};
  }
}

TEST(HostMetaData, CalibrationPointInTheCurrentConfiguration) {
  // Calibrated at 1.0 scale in a configuration starting at column 100; the current one starts at
  // column 40 and bins horizontally by 2.
  const sCalibrationPoint point = ComputeCameraCalPoint(
      1.0, 7, 500.0, 300.0, 4000, {.width = 4000, .startColumn = 100, .startRow = 20},
      {.width = 2000, .startColumn = 40, .startRow = 20, .binning = {1, 0}});
  EXPECT_EQ(point.passThrough, 7u);
  // Full-sensor column 600 is column 560 of the new window, and binning halves it to 280. The
  // binning entries are powers of two, so the 0 for rows divides by 1, and with equal start rows y
  // stays at 300.
  EXPECT_DOUBLE_EQ(point.x, (500.0 + 100 - 40) / 2);
  EXPECT_DOUBLE_EQ(point.y, 300.0);
}

// Note 6 of the frame section: a flash frame reports the strobe's status, and while no flash is
// asked for the once-a-second check decides it, also on a flash frame.
TEST(HostMetaData, StrobeTemperatureStatusOnFlashFramesAndOnceASecond) {
  struct Case {
    bool fired;
    bool pending;
    uint32_t counter;
    uint16_t rate;  // 8.8
    uint8_t status;
  };
  constexpr uint8_t kStatus = 0x5A;
  // The periodic check passes when the counter is a multiple of the whole frame rate: 118 = 2 × 59
  // reports, 60 does not. A rate of 200 is 0 whole frames, which cannot serve as a divisor, so
  // only frame 0 reports. A pending flash switches the check off, hence 0 at frame 59 in the sixth
  // row.
  const Case cases[] = {
      {false, false, 118, 15344, kStatus},  // 15,344 >> 8 = 59: frames 59 × k.
      {false, false, 59, 15344, kStatus},
      {false, false, 60, 15344, 0},
      {true, false, 61, 15344, 0},       // The once-a-second check follows the flash.
      {true, true, 61, 15344, kStatus},  // A flash asked for keeps the flash frame's status.
      {false, true, 59, 15344, 0},
      {false, false, 0, 200, kStatus},  // Below one frame a second: frame 0 only.
      {false, false, 1, 200, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.source.strobe.present = true;
    f.source.strobe.ntcStatus = kStatus;
    f.source.ntcEnabled = 1;
    f.source.flashPending = c.pending;
    f.source.frameCounter = c.counter;
    f.record->head.frameRate = c.rate;
    sFlashStateBlock flash = FlashStateOf(*f.record);
    flash.preflashOn = c.fired ? 1 : 0;
    FlashStateSet(*f.record, flash);
    f.Take();
    f.Fill();
    EXPECT_EQ(At<uint8_t>(f.buffer, f.Section(0) + 0x1CC), c.status)
        << c.fired << c.pending << " frame " << c.counter << " rate " << c.rate;
  }
}

}  // namespace
}  // namespace q6isp::capture
