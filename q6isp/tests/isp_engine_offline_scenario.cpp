// The offline operations, the engine agents and the debug data-file utility as the board's models
// and the host see them: the packets that each pass writes into a bank, the files that the host
// serves and stores, and the replay of a captured resize and key-point operation. The expected
// words are worked out by hand from the passes' register layouts and from the scenes' closed
// forms.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "q6isp/tests/isp_engine_jobs.h"
#include "q6isp/tests/isp_engine_offline_jobs.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace offline_test;
using testing::HasSubstr;
using testing::Not;

class OfflineOperations : public rig::Scenario {
 protected:
  void Run(Job job) {
    host.settings().boot_arguments.at(engine_test::kJobArgument) = static_cast<uint32_t>(job);
    camera.Boot();
    host.AwaitLog("job " + std::to_string(static_cast<int>(job)) + " over\n");
  }
  const std::string& log() { return host.log().text(); }
  uint32_t Bank(unsigned bank, uint32_t offset) { return camera.banks().bank(bank).Peek32(offset); }
  void ExpectChecksPass() {
    EXPECT_THAT(log(), HasSubstr(": ok\n"));
    EXPECT_THAT(log(), Not(HasSubstr("FAIL")));
  }

  std::map<std::string, std::vector<std::byte>>& files() { return camera.back_channel().files(); }

  rig::CameraBoard camera{board, "isp_engine"};
  rig::VrnHost& host = camera.host();
};

template <typename T>
void Put(std::vector<std::byte>& bytes, size_t at, T value) {
  if (bytes.size() < at + sizeof(T)) bytes.resize(at + sizeof(T));
  std::memcpy(bytes.data() + at, &value, sizeof(T));
}
template <typename T>
T Get(const std::vector<std::byte>& bytes, size_t at) {
  T value{};
  if (at + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

TEST_F(OfflineOperations, EachPassWritesItsBlockAndTheLaterPacketsWin) {
  Run(Job::kPackets);
  ExpectChecksPass();
  EXPECT_THAT(log(), HasSubstr("Readback context is null\n"));
  EXPECT_THAT(log(), HasSubstr("KeyOp: result buffer 0x700000000 is not reachable\n"));
  // Resize and key point, three packets into bank 1: the image, the control word at 0x8002C and
  // the 65-entry table from 0x80030, which covers the image's words up to 0x80130.
  EXPECT_EQ(Bank(1, 0x80000), 0x01E00280u);
  EXPECT_EQ(Bank(1, 0x80004), 1u);
  EXPECT_EQ(Bank(1, 0x80028), 0x01E00280u);
  EXPECT_EQ(Bank(1, 0x8002C), 0u);
  EXPECT_EQ(Bank(1, 0x80030), 0x80u);
  EXPECT_EQ(Bank(1, 0x80034), 0x81u) << "the table's second entry, not the key thresholds";
  EXPECT_EQ(Bank(1, 0x80130), 0x80u + 64);
  // With mode A bit 9 only the image goes, into bank 0: its own words stay.
  EXPECT_EQ(Bank(0, 0x80000), 0x01E00280u);
  EXPECT_EQ(Bank(0, 0x80020), 1u << 14) << "mode A bit 9 lands in bit 14";
  EXPECT_EQ(Bank(0, 0x80034), 0x123u);
  EXPECT_EQ(Bank(0, 0x8012C), 1u);
  EXPECT_EQ(Bank(0, 0x80130), 0x01E00280u);
  // Cross-correlation into bank 0: in fixed mode the words from 0x88034 stay 0; each table goes
  // word by word into one register, so its last word stays.
  EXPECT_EQ(Bank(0, 0x88000), 0x7FFFDFFFu);
  EXPECT_EQ(Bank(0, 0x88024), 1u);
  EXPECT_EQ(Bank(0, 0x88030), 1u);
  EXPECT_EQ(Bank(0, 0x905A8), 3u);
  EXPECT_EQ(Bank(0, 0x905B0), 0x13u);
  EXPECT_EQ(Bank(0, 0x905B4), 0u);
  EXPECT_EQ(Bank(0, 0x905E8), 0x40000002u) << "the control image goes unchanged";
  EXPECT_EQ(Bank(0, 0x905F0), 0x22u);
  // Vision pipes into bank 1, pipe 1 only: the PDP table's control word 0, its last word in
  // 0x7C04C, the output size and the multi-scale words of pipe 1's record.
  EXPECT_EQ(Bank(1, 0x7C000), (1080u << 16) | 1920u);
  EXPECT_EQ(Bank(1, 0x7C048), 0u);
  EXPECT_EQ(Bank(1, 0x7C04C), 0xA3u);
  EXPECT_EQ(Bank(1, 0x7C128) & 1u, 1u);
  EXPECT_EQ(Bank(1, 0x7C3EC), (240u << 16) | 320u);
  EXPECT_EQ(Bank(1, 0x7C1C8), 0x123456u);
  EXPECT_EQ(Bank(1, 0x7C41C), 0x77u);
  EXPECT_EQ(Bank(1, 0x78000), 0u) << "pipe 0 is never programmed";
  // The second computer-vision pipe lies 0xC490 above the first.
  EXPECT_EQ(Bank(0, 0x38490), 5u << 4);
  EXPECT_EQ(Bank(0, 0x38494), (50u << 16) | 100u);
  EXPECT_EQ(Bank(0, 0x384EC), 1u) << "0x2C05C: the inverse of the record's bit";
  EXPECT_EQ(Bank(0, 0x2C004), 0u);
}

}  // namespace

namespace {

TEST_F(OfflineOperations, ClassicPacketsLandInTheBankOfTheirRun) {
  Run(Job::kClassicPackets);
  ExpectChecksPass();
  for (const unsigned bank : {0u, 1u}) {
    const uint32_t base = bank == 1 ? 0x100 : 0x200;
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Bank(bank, kClassicFirst + 4 * i), base + 1 + i);
    EXPECT_EQ(Bank(bank, kClassicSecond), base + 4) << bank;
    EXPECT_EQ(Bank(bank, kClassicFirst + 12), 0u) << "nothing between the packets";
  }
}

TEST_F(OfflineOperations, TheDebugUtilityLoadsSavesAndRefusesEmptyBuffers) {
  std::vector<std::byte> calibration(kHostFileBytes);
  for (uint32_t i = 0; i < kHostFileBytes; ++i) calibration[i] = static_cast<std::byte>(i);
  files()[kHostFile] = calibration;
  Run(Job::kDebugFiles);
  ExpectChecksPass();
  EXPECT_THAT(log(), HasSubstr("debug files done\n"));
  ASSERT_EQ(files().count("saved.bin"), 1u);
  EXPECT_EQ(files()["saved.bin"],
            std::vector<std::byte>(calibration.begin(), calibration.begin() + 8));
  ASSERT_EQ(files().count(std::string("ref/") + kHostFile), 1u);
  EXPECT_EQ(files()[std::string("ref/") + kHostFile].size(), 4u);
  EXPECT_EQ(files().count(std::string(127, 'n')), 1u) << "a formatted name is cut at 127";
  EXPECT_EQ(files().count("empty_1.bin"), 0u);
  EXPECT_THAT(log(), HasSubstr("FileWrite invalid file empty_%d.bin\n"));
  EXPECT_THAT(log(), HasSubstr("FileRead invalid file r.bin\n"));
  EXPECT_THAT(log(), HasSubstr("CRPCClient is not up yet\n"));
}

/// The replay's host files: a key-point record, seven descriptors and the three buffers. The
/// picture is flat at 1,000 with spikes of 9,000, whose responses 4 x 8,000 pass the thresholds
/// of 10,000 and those beside them (8,000) do not.
struct ReplayFiles {
  static constexpr uint32_t kSpikes[][2] = {
      {45, 33}, {130, 77}, {333, 222}, {201, 401}, {610, 450}};
  ReplayFiles() {
    Put<uint32_t>(operation, 4, 0);
    const size_t record = 16;
    Put<uint32_t>(operation, record + 0, 2);  // Key points.
    Put<uint32_t>(operation, record + 4, kInputWidth);
    Put<uint32_t>(operation, record + 8, kInputHeight);
    Put<uint32_t>(operation, record + 16, 1);
    Put<uint32_t>(operation, record + 60, 1u << 9);  // Detector on; the block image alone.
    Put<uint16_t>(operation, record + 68, 20);       // Tiles from (20, 20), 120 x 88.
    Put<uint16_t>(operation, record + 70, 20);
    Put<uint16_t>(operation, record + 72, 120);
    Put<uint16_t>(operation, record + 74, 88);
    for (uint32_t k = 0; k < 25; ++k) Put<uint16_t>(operation, record + 76 + 2 * k, 10'000);
    Put<uint16_t>(operation, record + 140, 20);  // Cells from (20, 20), 40 x 40, 15 x 11.
    Put<uint16_t>(operation, record + 142, 20);
    Put<uint16_t>(operation, record + 144, 40);
    Put<uint16_t>(operation, record + 146, 40);
    Put<uint16_t>(operation, record + 148, 15);
    Put<uint16_t>(operation, record + 150, 11);
    for (uint32_t i = 0; i < 65; ++i) Put<uint8_t>(operation, record + 152 + i, 0x40 + i);
    operation.resize(record + 256);
    Put<uint32_t>(action, 4, 0);
    for (unsigned d = 0; d < 7; ++d) Descriptor(d, 0xFFFF'FFFF, 0, 0, 0, 0, 0);
    Descriptor(0, 0, 0, kInputStride, kInputHeight, kInputWidth, 4);
    Descriptor(2, 1, 0, kWordBytes, 1, kWordBytes, 8);
    Descriptor(6, 2, 0, kResultBytes, 1, kResultBytes, 0);
    input.resize(size_t{kInputStride} * kInputHeight);
    for (uint32_t y = 0; y < kInputHeight; ++y) {
      for (uint32_t x = 0; x < kInputWidth; ++x)
        Put<uint16_t>(input, y * kInputStride + 2 * x, 1000);
    }
    for (const auto& spike : kSpikes)
      Put<uint16_t>(input, spike[1] * kInputStride + 2 * spike[0], 9000);
    output.resize(kWordBytes);
    result.resize(kResultBytes);
  }
  void Descriptor(unsigned d, uint32_t file, uint32_t offset, uint16_t stride, uint16_t height,
                  uint16_t width, uint16_t format) {
    const size_t at = 152 + 84 * d;
    Put(action, at, file);
    Put(action, at + 4, offset);
    Put(action, at + 8, stride);
    Put(action, at + 10, height);
    Put(action, at + 12, width);
    Put(action, at + 14, format);
    action.resize(std::max<size_t>(action.size(), 152 + 84 * 7));
  }
  void Offer(std::map<std::string, std::vector<std::byte>>& files) const {
    files["operationbuf.bin"] = operation;
    files["actionbuf.bin"] = action;
    files["iobuf0.bin"] = input;
    files["iobuf1.bin"] = output;
    files["iobuf2.bin"] = result;
  }
  std::vector<std::byte> operation, action, input, output, result;
};

TEST_F(OfflineOperations, TheReplayRunsTheCapturedPassAndSavesItsBuffers) {
  const ReplayFiles replay;
  replay.Offer(files());
  Run(Job::kReplay);
  ExpectChecksPass();
  // One run, whose block image alone reached its bank: the size, the detector's word (mode A
  // bit 9 in bit 14), the tile origin where the table would otherwise have gone.
  ASSERT_EQ(camera.offline_blocks().runs().size(), 1u);
  const unsigned bank = camera.offline_blocks().runs()[0].bank;
  EXPECT_EQ(Bank(bank, 0x80000), 0x01E00280u);
  EXPECT_EQ(Bank(bank, 0x80020), 1u << 14);
  EXPECT_EQ(Bank(bank, 0x80034), 20u << 16 | 20u);
  EXPECT_EQ(Bank(bank, 0x80124), 11u << 8 | 15u);
  EXPECT_EQ(files()["ref/operationbuf.bin"], replay.operation);
  EXPECT_EQ(files()["ref/actionbuf.bin"], replay.action);
  EXPECT_EQ(files()["ref/iobuf0.bin"], replay.input);
  // The spikes in the raster order of their 40 x 40 cells from (20, 20), as x | y << 11.
  const std::vector<std::byte>& words = files()["ref/iobuf1.bin"];
  ASSERT_EQ(words.size(), kWordBytes);
  for (size_t k = 0; k < std::size(ReplayFiles::kSpikes); ++k) {
    const auto& spike = ReplayFiles::kSpikes[k];
    EXPECT_EQ(Get<uint32_t>(words, 4 * k), spike[0] + 2048 * spike[1]) << k;
  }
  EXPECT_EQ(Get<uint32_t>(words, 20), 0u) << "five words";
  // The result record: the count, the responses' sum, then key points a tile, row by row of the
  // 5 x 5 tiles of 120 x 88: two in (0, 0), one each in (2, 2), (4, 1) and (4, 4).
  const std::vector<std::byte>& result = files()["ref/iobuf2.bin"];
  ASSERT_EQ(result.size(), kResultBytes);
  EXPECT_EQ(Get<uint32_t>(result, 0), 5u);
  EXPECT_EQ(Get<uint32_t>(result, 4), 5u * 32'000);
  for (uint32_t i = 0; i < 5; ++i) {
    for (uint32_t j = 0; j < 5; ++j) {
      const uint32_t expected = i == 0 && j == 0 ? 2
                                : (i == 2 && j == 2) || (i == 4 && j == 1) || (i == 4 && j == 4)
                                    ? 1
                                    : 0;
      EXPECT_EQ(Get<uint32_t>(result, 8 + 4 * (5 * i + j)), expected) << i << "," << j;
      EXPECT_EQ(Get<uint32_t>(result, 8 + 4 * (5 * i + j)), Bank(bank, 0x800A0 + 4 * (5 * j + i)));
    }
  }
  EXPECT_EQ(Get<uint32_t>(result, 0), Bank(bank, 0x80118));
  EXPECT_EQ(Get<uint32_t>(result, 4), Bank(bank, 0x80104));
}

/// Host files that name something outside themselves: the replay ends before the run.
struct BadReplay {
  const char* name;
  void (*spoil)(ReplayFiles&);
  const char* line;
};
const BadReplay kBadReplays[] = {
    {"OutputOneLineTooTall",
     [](ReplayFiles& f) { f.Descriptor(2, 1, 0, kWordBytes, 2, kWordBytes, 8); },
     "Insufficient buf. size: Action Buffer out of bound\n"},
    {"OffsetPastTheFile",
     [](ReplayFiles& f) { f.Descriptor(0, 0, 0xFFFF'FF00, kInputStride, 480, 640, 4); },
     "Insufficient buf. size: Action Buffer out of bound\n"},
    {"FourthIoFile", [](ReplayFiles& f) { f.Descriptor(1, 3, 0, 640, 1, 1, 4); },
     "descriptor 1 names I/O file 3\n"},
    {"RecordPastTheFile", [](ReplayFiles& f) { Put<uint32_t>(f.operation, 4, 0x100); },
     "the operation record at 272 is outside operationbuf.bin\n"},
    {"DescriptorsPastTheFile", [](ReplayFiles& f) { Put<uint32_t>(f.action, 4, 84); },
     "the descriptors at 236 are outside actionbuf.bin\n"},
    {"NoActionFile", [](ReplayFiles& f) { f.action.clear(); },
     "the replay needs operationbuf.bin and actionbuf.bin\n"},
};

class BadReplayFiles : public OfflineOperations, public testing::WithParamInterface<BadReplay> {};

TEST_P(BadReplayFiles, EndTheReplayWithAnErrorLineBeforeTheRun) {
  ReplayFiles replay;
  GetParam().spoil(replay);
  replay.Offer(files());
  if (replay.action.empty()) files().erase("actionbuf.bin");
  Run(Job::kReplay);
  EXPECT_THAT(log(), HasSubstr(GetParam().line));
  EXPECT_THAT(log(), HasSubstr("replay done\n"));
  EXPECT_TRUE(camera.offline_blocks().runs().empty()) << "nothing runs";
  for (const auto& [name, bytes] : files()) EXPECT_NE(name.rfind("ref/", 0), 0u) << name;
}

INSTANTIATE_TEST_SUITE_P(Replay, BadReplayFiles, testing::ValuesIn(kBadReplays),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OfflineOperations, TheFirstOutOfBoundBufferNamesItsFileAndSize) {
  ReplayFiles replay;
  replay.Descriptor(2, 1, 0, kWordBytes, 2, kWordBytes, 8);
  replay.Offer(files());
  Run(Job::kReplay);
  EXPECT_THAT(log(), HasSubstr("Buffer 3 sz 1024\n"));
}

TEST_F(OfflineOperations, TheUserAgentRecordsCommandsAndGivesTheirRecordsBack) {
  Run(Job::kAgentCommands);
  ExpectChecksPass();
  EXPECT_THAT(log(), HasSubstr("Tot request 0, duration 0.000 ms\n"));
  EXPECT_THAT(log(), HasSubstr("GPVis: dual bank On\n"));
  EXPECT_THAT(log(), HasSubstr("GPVis: dual bank Off\n"));
  EXPECT_THAT(log(), HasSubstr("agent commands done\n"));
}

TEST_F(OfflineOperations, TheUserAgentRoutesAVisionSetToItsChannelAlone) {
  Run(Job::kAgentRouting);
  ExpectChecksPass();
  EXPECT_THAT(log(), HasSubstr("agent routing done\n"));
}

}  // namespace

namespace {

TEST_F(OfflineOperations, RunsAreRefusedWithoutARequestOrWithABadBufferAndTimeOutsAreTold) {
  camera.offline_blocks().DelayNext(17, std::chrono::milliseconds(kLateDoneMs));
  camera.offline_blocks().DelayNext(14, std::chrono::milliseconds(kLateDoneMs));
  Run(Job::kRuns);
  ExpectChecksPass();
  EXPECT_THAT(log(), HasSubstr("OpQ8: no request shadow is free, runs are refused\n"));
  EXPECT_THAT(log(), HasSubstr("KeyOp: no request shadow, run refused\n"));
  EXPECT_THAT(log(), HasSubstr("KeyOp: slot 0 refused (format 0"));
  EXPECT_THAT(log(), HasSubstr("KeyOp: slot 7 is not a slot of the pass\n"));
  EXPECT_THAT(log(), HasSubstr("VisOp: bank 1 has no hardware shadow, run refused\n"));
  EXPECT_THAT(log(), HasSubstr("CvOp: bank 1 has no hardware shadow, run refused\n"));
  // Only the two pipes ran, each twice, the second run after the first's late done.
  const auto& runs = camera.offline_blocks().runs();
  ASSERT_EQ(runs.size(), 4u);
  for (unsigned pipe = 0; pipe < 2; ++pipe) {
    EXPECT_EQ(runs[2 * pipe].source, pipe == 0 ? 17u : 14u);
    EXPECT_EQ(runs[2 * pipe + 1].source, runs[2 * pipe].source);
    EXPECT_GE(runs[2 * pipe + 1].start, runs[2 * pipe].done);
  }
  EXPECT_THAT(log(), HasSubstr("CvPipe timeout after 100ms 5\n"));
  EXPECT_THAT(log(), HasSubstr("VisPipe timeout after 100ms 5\n"));
  EXPECT_THAT(log(), testing::ContainsRegex("VisPipe lastbank [01] bankCount \\((1 0|0 1)\\)\n"));
  EXPECT_THAT(log(), HasSubstr("VisPipe BusySrcFE "));
  EXPECT_THAT(log(), HasSubstr("VisPipe srcDoneBeIrq "));
  EXPECT_THAT(log(), HasSubstr("VisPipe pdp1(1) "));
  EXPECT_THAT(log(), HasSubstr("VisPipe ygoc1(1) "));
}

}  // namespace
