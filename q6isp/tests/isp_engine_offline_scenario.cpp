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

/// The replay's host files: the operation record, seven descriptors and the three buffers.
struct ReplayFiles {
  ReplayFiles() {
    Put<uint32_t>(operation, 4, 0);
    const size_t record = 16;
    Put<uint32_t>(operation, record + 4, kInputWidth);
    Put<uint32_t>(operation, record + 8, kInputHeight);
    Put<uint32_t>(operation, record + 16, 1);
    Put<uint32_t>(operation, record + 60, 1);       // Mode A bit 9 clear.
    Put<uint16_t>(operation, record + 140, 0x200);  // Steps of 2.0 to 320 x 240.
    Put<uint16_t>(operation, record + 142, 0x200);
    Put<uint16_t>(operation, record + 144, 320);
    Put<uint16_t>(operation, record + 146, 240);
    for (uint32_t i = 0; i < 65; ++i) Put<uint8_t>(operation, record + 152 + i, 0x40 + i);
    operation.resize(record + 256);
    Put<uint32_t>(action, 4, 0);
    for (unsigned d = 0; d < 7; ++d) Descriptor(d, 0xFFFF'FFFF, 0, 0, 0, 0, 0);
    Descriptor(0, 0, 0, kInputStride, kInputHeight, kInputWidth, 4);
    Descriptor(1, 1, 0, kOutputStride, kInputHeight / 2, kInputWidth / 2, 4);
    Descriptor(6, 2, 0, kResultBytes, 1, kResultBytes, 0);
    input.resize(size_t{kInputStride} * kInputHeight);
    for (uint32_t y = 0; y < kInputHeight; ++y) {
      for (uint32_t x = 0; x < kInputWidth; ++x)
        Put<uint16_t>(input, y * kInputStride + 2 * x, static_cast<uint16_t>(x + y));
    }
    output.resize(size_t{kOutputStride} * kInputHeight / 2);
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
  // One run, whose three packets reached its bank: the image, the control word and the table
  // over the image's words from 0x80030.
  ASSERT_EQ(camera.offline_blocks().runs().size(), 1u);
  const unsigned bank = camera.offline_blocks().runs()[0].bank;
  EXPECT_EQ(Bank(bank, 0x80000), 0x01E00280u);
  EXPECT_EQ(Bank(bank, 0x8002C), 0u);
  EXPECT_EQ(Bank(bank, 0x80030), 0x40u);
  EXPECT_EQ(Bank(bank, 0x80034), 0x41u);
  EXPECT_EQ(files()["ref/operationbuf.bin"], replay.operation);
  EXPECT_EQ(files()["ref/actionbuf.bin"], replay.action);
  EXPECT_EQ(files()["ref/iobuf0.bin"], replay.input);
  const std::vector<std::byte>& out = files()["ref/iobuf1.bin"];
  ASSERT_EQ(out.size(), 153'600u);
  for (uint32_t y = 0; y < kInputHeight / 2; ++y) {
    for (uint32_t x = 0; x < kInputWidth / 2; ++x)
      ASSERT_EQ(Get<uint16_t>(out, y * kOutputStride + 2 * x), 2 * x + 2 * y + 1) << x << "," << y;
  }
  // The key points of samples x + y, from their closed forms: above 512, their sum, and the sums
  // of the 5 x 5 grid of 128 x 96 cells, row by row.
  const std::vector<std::byte>& result = files()["ref/iobuf2.bin"];
  ASSERT_EQ(result.size(), kResultBytes);
  uint32_t above = 0;
  for (uint32_t y = 0; y < kInputHeight; ++y) above += kInputWidth - (513 - y);  // x > 512 - y.
  EXPECT_EQ(Get<uint32_t>(result, 0), above);
  EXPECT_EQ(Get<uint32_t>(result, 4), 171'724'800u);
  for (uint32_t i = 0; i < 5; ++i) {
    for (uint32_t j = 0; j < 5; ++j) {
      const uint64_t xs = 128 * (128 * j) + 128 * 127 / 2, ys = 96 * (96 * i) + 96 * 95 / 2;
      EXPECT_EQ(Get<uint32_t>(result, 8 + 4 * (5 * i + j)), 96 * xs + 128 * ys) << i << "," << j;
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
     [](ReplayFiles& f) { f.Descriptor(1, 1, 0, kOutputStride, 241, kInputWidth / 2, 4); },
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
  replay.Descriptor(1, 1, 0, kOutputStride, 241, kInputWidth / 2, 4);
  replay.Offer(files());
  Run(Job::kReplay);
  EXPECT_THAT(log(), HasSubstr("Buffer 3 sz 153600\n"));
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
