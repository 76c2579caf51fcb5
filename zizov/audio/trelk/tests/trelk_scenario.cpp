// The haptics' audio co-processor through the host: powering "aphc" loads the board's image into
// the co-processor's memories and applies its presets; going idle parks the co-processor, which
// ends by its interrupt or by the time-out. The image is read back from the firmware asset and
// taken apart here, by its container's layout.
#include <cstring>

#include "zizov/audio/tests/audio_host.h"
#include "zizov/wire/trelk.h"

namespace rig {
namespace {

namespace tw = spu::trelk;

constexpr uint32_t kTrelk = Code("trlk"), kFirmware = Code("tkfw"), kParking = Code("prkN");
constexpr uint32_t kNotReady = 0xE00002D8, kBadArgument = 0xE00002C2, kNoPower = 0xE00002E3;
constexpr size_t kChunk = 224;  ///< Of a register read, within one reply.

struct Segment {
  uint64_t load;
  uint32_t offset, size, memory_size;
};

uint32_t Word(const std::vector<std::byte>& bytes, size_t at) {
  uint32_t word;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

class TrelkScenario : public Scenario {
 protected:
  void SetUp() override {
    aop.Boot();
    aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  }

  AopHost::Reply Access(uint32_t node, uint64_t address, uint32_t size, bool write = false,
                        const std::vector<std::byte>& data = {}) {
    spu::audio::RegisterAccess head{};
    head.node = node;
    head.address_size = node == kTrelk ? 8 : 4;
    head.direction = write ? 1 : 0;
    std::vector<std::byte> payload;
    Append(payload, &head, sizeof head);
    Append(payload, &address, head.address_size);
    AppendWord(payload, size);
    payload.insert(payload.end(), data.begin(), data.end());
    return audio.Sub(spu::audio::sub_command::kRegisterAccess, payload);
  }

  /// Through the host, in chunks.
  std::vector<std::byte> Read(uint32_t node, uint64_t address, size_t size) {
    std::vector<std::byte> bytes;
    for (size_t at = 0; at < size; at += kChunk) {
      const uint32_t n = static_cast<uint32_t>(std::min(kChunk, size - at));
      const AopHost::Reply reply = Access(node, address + at, n);
      EXPECT_EQ(reply.status, 0u);
      EXPECT_EQ(reply.payload.size(), n);
      bytes.insert(bytes.end(), reply.payload.begin(), reply.payload.end());
    }
    return bytes;
  }

  std::vector<std::byte> Image() { return Read(kFirmware, 0, audio.GetNode32(kFirmware, 202)); }

  static std::vector<Segment> SegmentsOf(const std::vector<std::byte>& image) {
    const size_t trailer = image.size() - 32;
    EXPECT_EQ(std::memcmp(image.data() + trailer, "fwsg", 4), 0);
    std::vector<Segment> segments(Word(image, trailer + 12));
    for (size_t i = 0; i < segments.size(); ++i) {
      const size_t at = Word(image, trailer + 8) + 32 * i;
      std::memcpy(&segments[i].load, image.data() + at, 8);
      segments[i].offset = Word(image, at + 8);
      segments[i].size = Word(image, at + 12);
      segments[i].memory_size = Word(image, at + 16);
    }
    return segments;
  }

  /// The amplifiers' bring-up at boot: the actuator's is in the control chains, and both use the
  /// heap while they come up.
  void AwaitAmplifiers() {
    for (const uint32_t amp : {Code("arc "), Code("btm ")}) {
      for (int i = 0; i < 100 && audio.GetNode32(amp, 200) == 0; ++i) board.RunFor(10ms);
      ASSERT_EQ(audio.GetNode32(amp, 200), 1u);
    }
  }

  void ConfigureHall() {
    AwaitAmplifiers();
    const uint32_t one = 1;
    ASSERT_EQ(audio.SetNode(Code("sknt"), 200, &one, sizeof one), 0u);
  }

  uint32_t Status(uint32_t node) { return audio.GetNode32(node, 200); }

  AopBoard aop{board};
  AudioHost audio{aop.hub()};
};

TEST_F(TrelkScenario, PoweringTheHapticsLoadsTheImage) {
  // Memory C past the image's bytes holds old data, which the cluster reset clears.
  aop.trelk().window().Poke32(tw::core::kStride + tw::core::kMemoryC + 24'572, 0xDEAD'BEEF);
  EXPECT_EQ(audio.PowerRequest(Code("aphc"), Code("pwrd")), kNotReady);
  ConfigureHall();
  ASSERT_EQ(audio.PowerRequest(Code("aphc"), Code("pwrd")), 0u);
  EXPECT_EQ(audio.GetNode32(kTrelk, 200), aop.trelk().window().Peek32(tw::kIdentity));
  EXPECT_EQ(audio.GetNode32(kTrelk, 202), 2u);
  EXPECT_EQ(audio.GetNode32(kTrelk, 205), 0u);

  const std::vector<std::byte> image = Image();
  ASSERT_EQ(image.size(), 52'384u);
  const std::vector<Segment> segments = SegmentsOf(image);
  ASSERT_EQ(segments.size(), 5u);
  TrelkWindow& trelk = aop.trelk().window();
  for (size_t i = 1; i + 1 < segments.size(); ++i) {
    const Segment& s = segments[i];
    const std::vector<std::byte> expected(image.begin() + s.offset,
                                          image.begin() + s.offset + s.size);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), trelk.bytes().begin() + s.load))
        << "segment " << i;
    // The host reads the same through the co-processor's node, at both ends.
    EXPECT_EQ(Read(kTrelk, s.load, kChunk),
              std::vector<std::byte>(expected.begin(), expected.begin() + kChunk));
    EXPECT_EQ(Read(kTrelk, s.load + s.size - kChunk, kChunk),
              std::vector<std::byte>(expected.end() - kChunk, expected.end()));
  }
  EXPECT_EQ(trelk.Peek32(tw::core::kStride + tw::core::kMemoryC + 24'572), 0u);
  // The presets: regpre's pairs up to its identity record, which stops the walk, then regpost's.
  const Segment& pre = segments.front();
  for (size_t at = pre.offset; at < pre.offset + 0x20; at += 8)
    EXPECT_EQ(trelk.Peek32(Word(image, at)), Word(image, at + 4));
  const Segment& post = segments.back();
  for (size_t at = post.offset; at < post.offset + post.size; at += 8)
    EXPECT_EQ(trelk.Peek32(Word(image, at)), Word(image, at + 4));
  // The haptics controller's port is on; the Trelk-W mux has its two entries.
  EXPECT_EQ(trelk.Peek32(tw::PortWord(92)), 1u);
  EXPECT_EQ(aop.trelk().misc().Peek32(tw::misc::kMux), 1u);
  EXPECT_EQ(aop.trelk().misc().Peek32(tw::misc::kMux + 8), tw::misc::kMuxUnassigned);
  // The frame generator as the board sets it up: configuration 0x10, timing {0x100, 0x10}, and the
  // frame parameters {0x40, 0x20} in word A and {2, 0x10} in word B.
  EXPECT_EQ(aop.trelk().misc().Peek32(tw::misc::kFrameGen), 0x10u);
  EXPECT_EQ(aop.trelk().misc().Peek32(tw::misc::kFrameGenTiming), 0x1'0010u);
  EXPECT_EQ(aop.trelk().misc().Peek32(tw::misc::kFrameGenA), 0x40'0020u);
  EXPECT_EQ(aop.trelk().misc().Peek32(tw::misc::kFrameGenB), 0x2'0010u);
  // The set-up and the haptics path fit in the nodes' own property tables.
  EXPECT_FALSE(aop.host().syslog().Contains("Allocating"));
}

TEST_F(TrelkScenario, RegisterAccessEndsAtTheWindow) {
  EXPECT_EQ(Access(kTrelk, 0, 4).status, kNoPower);
  ConfigureHall();
  ASSERT_EQ(audio.PowerRequest(Code("aphc"), Code("pwrd")), 0u);
  const std::vector<std::byte> word{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4},
                                    std::byte{5}, std::byte{6}, std::byte{7}, std::byte{8}};
  EXPECT_EQ(Access(kTrelk, tw::kWindowSize - 8, 8, true, word).status, 0u);
  EXPECT_EQ(aop.trelk().window().Peek32(tw::kWindowSize - 4), 0x0807'0605u);
  EXPECT_EQ(Access(kTrelk, tw::kWindowSize - 7, 8).status, kBadArgument);
  EXPECT_EQ(Access(kTrelk, ~uint64_t{0} - 3, 8).status, kBadArgument);
  EXPECT_EQ(Access(kTrelk, 0, 6).status, kBadArgument);
  aop.host().syslog().AwaitLine("cond \"(inDataSize % kRegisterSize) == 0\" fail");
}

TEST_F(TrelkScenario, ARefusedAccessNamesItsConditionInTheConditionForm) {
  ConfigureHall();
  ASSERT_EQ(audio.PowerRequest(Code("aphc"), Code("pwrd")), 0u);
  const struct {
    uint64_t address;
    uint32_t size;
    const char* logged;
  } kCases[] = {
      {0, 6, "cond \"(inDataSize % kRegisterSize) == 0\" fail, "},
      // The logger cuts a line this long short of its end.
      {tw::kWindowSize - 4, 8,
       "cond \"SOUTH_BRIDGE_AOP_AOP_TRELKW_AOP_TRELK_CAPACITY >= (startAddress + inDataS"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.logged);
    EXPECT_EQ(Access(kTrelk, c.address, c.size).status, kBadArgument);
    aop.host().syslog().AwaitLine(c.logged);
  }
}

TEST_F(TrelkScenario, IdleParksTheCoprocessor) {
  ConfigureHall();
  ASSERT_EQ(audio.PowerRequest(Code("aphc"), Code("pwrd")), 0u);
  ASSERT_EQ(audio.PowerRequest(Code("aphc"), Code("idle")), 0u);
  EXPECT_EQ(Status(kParking), Code("actv"));
  board.RunFor(20ms);
  EXPECT_EQ(Status(kParking), Code("scss"));
  EXPECT_EQ(aop.trelk().window().parkings(), 1u);
  const AopHost::Reply statistics = audio.GetNode(kParking, 201);
  ASSERT_EQ(statistics.payload.size(), 40u);
  EXPECT_EQ(Word(statistics.payload, 0), 1u);
  EXPECT_EQ(Word(statistics.payload, 8), Code("scss"));
  EXPECT_EQ(Word(statistics.payload, 32), TrelkWindow::kParkedStatus);
  // Parking let the client chain go idle: the co-processor is off.
  board.RunFor(10ms);
  EXPECT_EQ(Access(kTrelk, 0, 4).status, kNoPower);
  EXPECT_EQ(aop.trelk().window().Peek32(tw::PortWord(tw::kParkingPort)), 0u);
}

TEST_F(TrelkScenario, ASilentCoprocessorTimesOut) {
  aop.trelk().window().SetParkingDelay(std::nullopt);
  ConfigureHall();
  ASSERT_EQ(audio.PowerRequest(Code("aphc"), Code("pwrd")), 0u);
  ASSERT_EQ(audio.PowerRequest(Code("aphc"), Code("idle")), 0u);
  board.RunFor(70ms);
  EXPECT_EQ(Status(kParking), Code("actv"));
  board.RunFor(10ms);
  EXPECT_EQ(Status(kParking), Code("time"));
  const AopHost::Reply statistics = audio.GetNode(kParking, 201);
  ASSERT_EQ(statistics.payload.size(), 40u);
  uint64_t start, end;
  std::memcpy(&start, statistics.payload.data() + 16, 8);
  std::memcpy(&end, statistics.payload.data() + 24, 8);
  EXPECT_NEAR(static_cast<double>(end - start), 77'000, 500);
}

TEST_F(TrelkScenario, APowerUpDuringParkingCancelsIt) {
  aop.trelk().window().SetParkingDelay(std::nullopt);
  ConfigureHall();
  ASSERT_EQ(audio.PowerRequest(Code("aphc"), Code("pwrd")), 0u);
  ASSERT_EQ(audio.PowerRequest(Code("aphc"), Code("idle")), 0u);
  board.RunFor(10ms);
  ASSERT_EQ(Status(kParking), Code("actv"));
  ASSERT_EQ(audio.PowerRequest(Code("aphc"), Code("pwrd")), 0u);
  EXPECT_EQ(Status(kParking), Code("cncl"));
  const AopHost::Reply statistics = audio.GetNode(kParking, 201);
  ASSERT_EQ(statistics.payload.size(), 40u);
  EXPECT_EQ(Word(statistics.payload, 0), 1u);
  EXPECT_EQ(Word(statistics.payload, 8), Code("cncl"));
  // The time-out that was armed is gone with the parking.
  board.RunFor(100ms);
  EXPECT_EQ(Status(kParking), Code("cncl"));
  EXPECT_EQ(aop.trelk().window().Peek32(tw::PortWord(tw::kParkingPort)), 0u);
}

/// Each data thread sets its side's watermark, depth - 1, and enable bit in its FIFO's control.
TEST_F(TrelkScenario, TheDataThreadsSetTheirFifoWatermarks) {
  const struct {
    uint32_t chain, fifo, shift, watermark;
  } cases[] = {{Code("aph "), 2, 16, 0}, {Code("aphd"), 0, 0, 7}};
  for (const auto& c : cases) {
    ASSERT_EQ(audio.PowerRequest(c.chain, Code("pwrd")), 0u);
    const uint32_t control = aop.trelk().misc().Peek32(tw::misc::kFifoControl + 4 * c.fifo);
    EXPECT_EQ((control >> c.shift) & 0x7F, 0x40 | c.watermark) << c.fifo;
    ASSERT_EQ(audio.PowerRequest(c.chain, Code("idle")), 0u);
    EXPECT_EQ(aop.trelk().misc().Peek32(tw::misc::kFifoControl + 4 * c.fifo) >> c.shift & 0x7F, 0u);
  }
}

TEST_F(TrelkScenario, CyclingTheTransportsLeaksNothing) {
  const auto cycle = [&] {
    for (const uint32_t chain : {Code("aph "), Code("aphd")}) {
      ASSERT_EQ(audio.PowerRequest(chain, Code("pwrd")), 0u);
      ASSERT_EQ(audio.PowerRequest(chain, Code("idle")), 0u);
    }
  };
  AwaitAmplifiers();
  cycle();
  const uint64_t free_heap = aop.host().reports().Refresh()["Free heap"].value();
  for (int i = 0; i < 99; ++i) cycle();
  EXPECT_EQ(aop.host().reports().Refresh()["Free heap"].value(), free_heap);
  EXPECT_EQ(aop.trelk().window().Peek32(tw::PortWord(91)), 0u);
}

/// A segmented image of its segments' bytes, each filled with its index + 1, then the table and
/// the trailer.
struct ImageSpec {
  std::vector<Segment> segments;
  uint32_t version = 1;
  std::vector<std::byte> Build() const {
    std::vector<std::byte> image;
    std::vector<Segment> placed = segments;
    for (size_t i = 0; i < placed.size(); ++i) {
      if (placed[i].offset == 0) placed[i].offset = static_cast<uint32_t>(image.size());
      // A size that the case makes too large gets only a few bytes.
      image.resize(image.size() + std::min<uint32_t>(segments[i].size, 64), std::byte(i + 1));
    }
    const uint32_t table = static_cast<uint32_t>(image.size());
    for (const Segment& s : placed) {
      std::byte record[32]{};
      std::memcpy(record, &s.load, 8);
      std::memcpy(record + 8, &s.offset, 4);
      std::memcpy(record + 12, &s.size, 4);
      std::memcpy(record + 16, &s.memory_size, 4);
      Append(image, record, sizeof record);
    }
    Append(image, "fwsg", 4);
    for (const uint32_t word :
         {version, table, static_cast<uint32_t>(placed.size()), 0u, 0u, 0u, 0u})
      AppendWord(image, word);
    return image;
  }
};

/// Presets of one pair each around `memory` segments of 16 bytes, 0x100 apart from 0x200000, where
/// no cluster reset clears.
ImageSpec Spec(size_t memory, uint32_t presetBytes = 8) {
  ImageSpec spec;
  spec.segments.push_back({.load = 0, .offset = 0, .size = presetBytes, .memory_size = 0});
  for (size_t i = 0; i < memory; ++i)
    spec.segments.push_back(
        {.load = 0x20'0000 + 0x100 * i, .offset = 0, .size = 16, .memory_size = 0});
  spec.segments.push_back({.load = 0, .offset = 0, .size = 8, .memory_size = 0});
  return spec;
}

/// A failed power-up leaves its chain busy, so a case ends with its first failure on a chain.
class TrelkImageScenario : public TrelkScenario {
 protected:
  uint32_t Load(const ImageSpec& spec, uint32_t chain = Code("aph ")) {
    const std::vector<std::byte> image = spec.Build();
    EXPECT_EQ(audio.SetNode(kFirmware, 200, image.data(), static_cast<uint32_t>(image.size())), 0u);
    const uint32_t status = audio.PowerRequest(chain, Code("pwrd"));
    if (status == 0) EXPECT_EQ(audio.PowerRequest(chain, Code("idle")), 0u);
    return status;
  }
  uint32_t At(uint64_t address) { return aop.trelk().window().Peek32(address); }
};

TEST_F(TrelkImageScenario, EighteenSegmentsLoadAndNineteenWriteNothing) {
  EXPECT_EQ(Load(Spec(16)), 0u);
  EXPECT_EQ(At(0x20'0000 + 0x100 * 15), 0x1111'1111u);  // The 17th segment, filled with 17.
  EXPECT_NE(Load(Spec(17)), 0u);
  EXPECT_EQ(At(0x20'0000 + 0x100 * 16), 0u);
  EXPECT_EQ(At(0x20'0000), 0x0202'0202u);  // Still the first load's.
}

ImageSpec Refused(size_t which) {
  ImageSpec spec = Spec(1);
  Segment& s = spec.segments[1];
  switch (which) {
    case 0:
      s.offset = 1'000'000;
      break;  // Past the image.
    case 1:
      s.size = 0xFFFF'FFF0;
      break;  // Its size wraps the offset.
    case 2:
      s.load = ~uint64_t{0} - 7;
      break;  // Its address wraps.
    case 3:
      s.load = tw::kWindowSize - 8;
      break;  // It runs past the window.
    case 4:
      s.memory_size = 8;
      break;  // More bytes than its memory.
    default:
      spec.version = 2;
      break;  // A trailer of another version.
  }
  return spec;
}

class TrelkRefusedImage : public TrelkImageScenario, public testing::WithParamInterface<size_t> {};

TEST_P(TrelkRefusedImage, FailsWritingNothingAndTheHubGoesOn) {
  EXPECT_NE(Load(Refused(GetParam())), 0u);
  EXPECT_EQ(At(tw::kWindowSize - 4), 0u);
  EXPECT_EQ(At(0x20'0000), 0u);
  EXPECT_EQ(audio.GetNode32(kTrelk, 202), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrelkRefusedImage, testing::Range<size_t>(0, 6));

TEST_F(TrelkImageScenario, AFailedLoadIsTriedAgainByTheNextChange) {
  EXPECT_NE(Load(Refused(5)), 0u);
  const std::vector<std::byte> image = Spec(1).Build();
  ASSERT_EQ(audio.SetNode(kFirmware, 200, image.data(), static_cast<uint32_t>(image.size())), 0u);
  // "aph " stays busy; another chain that needs the co-processor powers and loads it.
  EXPECT_EQ(audio.PowerRequest(Code("aph "), Code("pwrd")), 0xE00002D5u);
  ASSERT_EQ(audio.PowerRequest(Code("ahdc"), Code("pwrd")), 0u);
  EXPECT_EQ(Read(kTrelk, 0x20'0000, 16), std::vector<std::byte>(16, std::byte{2}));
}

TEST_F(TrelkImageScenario, PresetsOfANewSizeNeedTheirBuffersFreed) {
  EXPECT_EQ(Load(Spec(1, 8)), 0u);
  const uint32_t any = 0;
  ASSERT_EQ(audio.SetNode(kTrelk, 203, &any, sizeof any), 0u);
  EXPECT_EQ(Load(Spec(1, 16)), 0u);
  // The kept buffers are of the last sizes.
  EXPECT_NE(Load(Spec(1, 8)), 0u);
}
TEST_F(TrelkImageScenario, APresetPastTheWindowEndsTheWalk) {
  // Three pairs in regpre: one in the window, one that leaves it, and one in it again.
  ImageSpec spec = Spec(1, 24);
  std::vector<std::byte> image = spec.Build();
  const uint32_t pairs[] = {0x100, 0xAB, tw::kWindowSize - 2, 0xCD, 0x104, 0xEF};
  std::memcpy(image.data(), pairs, sizeof pairs);
  ASSERT_EQ(audio.SetNode(kFirmware, 200, image.data(), static_cast<uint32_t>(image.size())), 0u);
  ASSERT_EQ(audio.PowerRequest(Code("aph "), Code("pwrd")), 0u);
  EXPECT_EQ(At(0x100), 0xABu);
  EXPECT_EQ(At(0x104), 0u);
}

}  // namespace
}  // namespace rig
