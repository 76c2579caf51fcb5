// The algorithm container over stand-ins for the detection and tracking handles and the real
// attribute node: its call sequences, saliency schedule, output tables and the tracker's state
// regions in the host debug block's section.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAlgorithmContainer.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/tests/ct_host_env.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/tests/ct_node_doubles.h"
#include "q6isp/wire/aicam_tracker_state.h"

namespace {

using ct_test::Doubles;
using q6isp::wire::sCIspDervoDebugTrkExtState;
using Calls = std::vector<std::string>;

// Each test drives a container and compares the status it returns, the calls it recorded and the
// text it logged with what is expected. Doubles() is state shared by the whole process: tests set
// a status per call name, parameters or regions in it beforehand, then read back the recorded
// calls and arguments. It must therefore be reset before a container is built. The derived fixture
// adds byte-filled memory as the tracker's regions and a section to copy them to and from, so that
// saves and restores can be checked byte by byte.
class Container : public ::testing::Test {
 protected:
  void SetUp() override {
    Doubles() = {};
    ct_test::ClearLog();
    container = std::make_unique<AcAlgorithmContainer>(false);
    // Construction already records its create calls, so they are dropped here and each test's
    // expected list starts with its own first call.
    Doubles().calls.clear();
  }
  /// The filter's release: the attribute handle goes with StopAttr, before the destructor.
  void TearDown() override { (void)container->StopAttr(); }
  bool Logged(const char* text) const { return ct_test::Log().find(text) != std::string::npos; }

  std::unique_ptr<AcAlgorithmContainer> container;
};

TEST_F(Container, CreatesTheThreeNodes) {
  // Only the second container's calls may be in the list. The attribute node's creation does not
  // show up there because that node is real and records nothing.
  Doubles() = {};
  AcAlgorithmContainer created(true);
  EXPECT_EQ(Doubles().calls, (Calls{"AcDetCreate", "AcTrkCreate"}));
  // The real attribute node: its parameters reach the buffer pointers at start.
  EXPECT_EQ(created.StartAttr(), kAcSuccess);
  EXPECT_EQ(uint32_t{created.AttrBufferPointers().input.size}, 655360u);
  EXPECT_EQ(uint32_t{created.AttrBufferPointers().output.size}, 23040u);
  EXPECT_EQ(created.StopAttr(), kAcSuccess);
}

TEST_F(Container, StartsDetectionInOrderAndStopsAtTheFirstFailure) {
  EXPECT_EQ(container->StartDet(), kAcSuccess);
  EXPECT_EQ(Doubles().calls, (Calls{"AcDetGetParams", "AcDetStart", "AcDetUseLowThresholds"}));
  EXPECT_TRUE(Doubles().lowThresholds);

  Doubles().calls.clear();
  // The status set under a call's name is what that call returns. With the start refused, the
  // low-threshold call must be missing from the list, since StartDet returns at the first failure.
  Doubles().status["AcDetStart"] = kAcInvalidArgument;
  EXPECT_EQ(container->StartDet(), kAcInvalidArgument);
  EXPECT_EQ(Doubles().calls, (Calls{"AcDetGetParams", "AcDetStart"}));
  EXPECT_TRUE(Logged("AcDetStart failed (-4)!"));
}

TEST_F(Container, StartsTrackingWithTheParametersBufferSizes) {
  Doubles().trkParams.searchInputSize = 655360;
  Doubles().trkParams.exemplarInputSize = 163840;
  Doubles().trkParams.kernelSize = 163840;
  Doubles().trkParams.scoreMapSize = 10880;
  EXPECT_EQ(container->StartTrk(), kAcSuccess);
  // After fetching the parameters, StartTrk makes the same three calls as RestartTrk, so a stop
  // comes before even the first start.
  EXPECT_EQ(Doubles().calls,
            (Calls{"AcTrkGetParams", "AcTrkStop", "AcTrkStart", "AcTrkDetUseLowThresholds"}));
  const AcTrkNetBufferPointers& pointers = container->TrkBufferPointers();
  EXPECT_EQ(uint32_t{pointers.searchCrops.size}, 655360u);
  EXPECT_EQ(uint32_t{pointers.exemplarCrops.size}, 163840u);
  EXPECT_EQ(uint32_t{pointers.kernels.size}, 163840u);
  EXPECT_EQ(uint32_t{pointers.scoreMaps.size}, 10880u);
  EXPECT_EQ(container->TrkParams().scoreMapSize, 10880u);
}

TEST_F(Container, RestartRunsEveryStepAndLogsOnlyTheLastFailure) {
  // Two steps fail here and neither ends the sequence, unlike in StartDet. The status returned is
  // that of the start (-7), which replaces the stop's and is kept through the threshold call after
  // it.
  Doubles().status["AcTrkStop"] = kAcInvalidArgument;
  Doubles().status["AcTrkStart"] = kAcStateVersionMismatch;
  EXPECT_EQ(container->RestartTrk(), kAcStateVersionMismatch);
  EXPECT_EQ(Doubles().calls, (Calls{"AcTrkStop", "AcTrkStart", "AcTrkDetUseLowThresholds"}));
  EXPECT_TRUE(Logged("AcTrkStart failed (-7)!"));
  EXPECT_FALSE(Logged("AcTrkStop failed"));
}

TEST_F(Container, SaliencyRunsOnEveryOtherCallFromAStartOrStop) {
  // Each query advances the container's count, so a second use of this lambda continues where the
  // previous one ended unless a start or stop came between.
  const auto schedule = [&](int calls) {
    std::vector<int> runs;
    for (int i = 0; i < calls; ++i) {
      AcSalScheduleInfo info{};
      EXPECT_EQ(container->GetSalScheduleInfo(&info), kAcSuccess);
      runs.push_back(info.runSaliency);
    }
    return runs;
  };
  ASSERT_EQ(container->StartDet(), kAcSuccess);
  // Five queries end on a run, so the next one would be a skip. The 1 that opens the following
  // list therefore shows that StopDet reset the count.
  EXPECT_EQ(schedule(5), (std::vector<int>{1, 0, 1, 0, 1}));
  ASSERT_EQ(container->StopDet(), kAcSuccess);
  EXPECT_EQ(schedule(2), (std::vector<int>{1, 0}));
  Doubles().status["AcDetStop"] = kAcInvalidArgument;  // A failed stop keeps the count.
  ASSERT_EQ(container->StopDet(), kAcInvalidArgument);
  EXPECT_EQ(schedule(1), (std::vector<int>{1}));
}

TEST_F(Container, HandsTheDetectorTheTablesOfTheNetworksThatRan) {
  sCIspSymbolBuffer detection{}, saliency{};
  // The address is made up and is only compared, never read through, by this test.
  detection.base = 0x10000;
  detection.totalSize = 2150784;
  detection.count = 42;
  // A different offset for each entry shows that the order survives: entry 41 must arrive as 41 x
  // 1000 = 41000.
  for (uint32_t i = 0; i < 42; ++i) detection.entries[i].offset = 1000 * i;
  saliency.base = 0;  // Saliency did not run.
  saliency.totalSize = 7168;
  saliency.count = 1;
  saliency.entries[0].offset = 64;
  // The offset tables are handed over here, ahead of the frame, while base, length and count are
  // checked after DetPostProcess.
  container->DetSetOffset(detection, saliency);

  AcResult result{};
  EXPECT_EQ(container->DetPostProcess({608, 380, 0}, &result, detection, saliency, true),
            kAcSuccess);
  // Slot 0 carries detection, slot 1 stays empty and slot 2 carries saliency. A network whose
  // buffer base is 0 gets a null base and zero length and count, even though its table here gives
  // 7168 bytes and one entry. Its offsets pointer is still set, so a non-null offsets pointer does
  // not mean that the network ran.
  const AcDetNetOutputs& outputs = Doubles().lastOutputs;
  // The record is packed: its pointers are read into aligned copies.
  const uint32_t* const offsets[] = {outputs.offsets[0], outputs.offsets[1], outputs.offsets[2]};
  EXPECT_EQ(outputs.base[0], reinterpret_cast<uint8_t*>(uintptr_t{0x10000}));
  EXPECT_EQ(outputs.length[0], 2150784u);
  EXPECT_EQ(outputs.count[0], 42u);
  EXPECT_EQ(offsets[0][41], 41000u);
  EXPECT_EQ(outputs.base[1], nullptr);
  EXPECT_EQ(offsets[1], nullptr);
  EXPECT_EQ(outputs.length[1] + outputs.count[1], 0u);
  EXPECT_EQ(outputs.base[2], nullptr);
  EXPECT_EQ(outputs.length[2] + outputs.count[2], 0u);
  EXPECT_EQ(offsets[2][0], 64u);
  // The flag follows the caller's last argument, not the buffer: it is true here although the
  // saliency base is 0.
  EXPECT_TRUE(Doubles().runSaliency);

  Doubles().status["AcDetPostProcess"] = kAcInvalidArgument;
  EXPECT_EQ(container->DetPostProcess({608, 380, 0}, &result, detection, saliency, false),
            kAcInvalidArgument);
  EXPECT_TRUE(Logged("AcDetPostProcess failed (-4)!"));
}

// The attribute calls go to the real node.
TEST_F(Container, AttributesTakeTheFaceCountAsLayoutAndNeverFailTheFrame) {
  ASSERT_EQ(container->StartAttr(), kAcSuccess);
  std::vector<uint8_t> input(655360), output(104704);
  AcAttrNetBufferPointers& pointers = container->AttrBufferPointers();
  pointers.input.address = reinterpret_cast<uintptr_t>(input.data());
  // This replaces the 23040 bytes that the start put in the output size. The vectors must outlive
  // the processing calls, as the pointers hold only their addresses.
  pointers.output = {reinterpret_cast<uintptr_t>(output.data()), 104704};
  sCIspSymbolBuffer table{};
  // The offsets are out of ascending order on purpose, so a table that was sorted or shifted would
  // not give 98304 at index 4.
  const uint32_t offsets[] = {81920, 16384, 49152, 32768, 98304, 65536, 0};
  for (uint32_t k = 0; k < 7; ++k) table.entries[k].offset = offsets[k];
  container->AttrSetOffset(table);
  EXPECT_EQ(pointers.outputOffsets[4], 98304u);

  AcResult result{};
  result.numFaces = 2;
  AcAttrControl control{608, 380, {0, 3, {1280, 640, 320}, {800, 400, 200}, {}}, 0};
  AcAttrNetInputCropControls crops{};
  EXPECT_EQ(container->AttrPreProcess(control, &result, &crops), kAcSuccess);
  EXPECT_EQ(pointers.layout, 2u);
  EXPECT_EQ(crops.numCrops, 2u);

  result.modelInfo.numModels = 4;  // The node refuses a full model list.
  pointers.layout = 5;
  // The node's refusal is only logged and the container still reports success, so a failed
  // attribute step does not cost the caller the frame's other results.
  EXPECT_EQ(container->AttrPostProcess(control, &result), kAcSuccess);
  EXPECT_TRUE(Logged("AcAttrPostProcess failed (-4)!"));
  EXPECT_EQ(container->StopAttr(), kAcSuccess);
  // A second stop is refused, which is why TearDown ignores the status: it stops this container
  // once more.
  EXPECT_EQ(container->StopAttr(), kAcInvalidArgument);
  EXPECT_TRUE(Logged("AcStopAttr failed (-4)!"));
}

TEST_F(Container, OtherChannelsTakeTheFirstChannelsAttributeAndCropBuffers) {
  AcAlgorithmContainer& first = *container;
  first.AttrBufferPointers().input = {0x1000, 655360};
  first.AttrBufferPointers().output = {0x200000, 104704};  // The network's own output size.
  first.TrkBufferPointers().searchCrops = {0x300000, 655360};
  first.TrkBufferPointers().exemplarCrops = {0x400000, 163840};
  AcAlgorithmContainer other(false);
  // The start writes the node's own sizes into the pointers, so it has to come before the buffers
  // are taken over; afterwards it would put 23040 back over 104704.
  ASSERT_EQ(other.StartAttr(), kAcSuccess);
  other.TakeAttrBuffers(first);
  other.TakeTrkCropBuffers(first);
  EXPECT_EQ(uint64_t{other.AttrBufferPointers().output.address}, 0x200000u);
  EXPECT_EQ(uint32_t{other.AttrBufferPointers().output.size}, 104704u);
  EXPECT_EQ(uint32_t{other.AttrBufferPointers().input.size}, 655360u);
  EXPECT_EQ(uint64_t{other.TrkBufferPointers().exemplarCrops.address}, 0x400000u);
  // Only the two crop buffers are shared. Kernels stay with each channel, so this address is still
  // 0.
  EXPECT_EQ(uint64_t{other.TrkBufferPointers().kernels.address}, 0u);
  EXPECT_EQ(other.StopAttr(), kAcSuccess);
}

/// The tracker's regions over memory of the test, and a debug block section.
class TrackerState : public Container {
 protected:
  void SetUp() override {
    Container::SetUp();
    // Value-initialising zeroes the whole section, which later checks on unlisted regions and
    // unwritten bytes rely on. It lives on the heap because its data room alone takes 368640
    // bytes.
    section.reset(new sCIspDervoDebugTrkExtState{});
  }
  /// Lists regions of these sizes, each filled with its own byte.
  void Regions(std::initializer_list<uint32_t> sizes) {
    memory.clear();
    AcTrkExtStateRegions& regions = Doubles().regions;
    regions = {};
    for (uint32_t size : sizes) {
      // The size is read before the new element is added, so the first region is filled with 0xA0
      // and the second with 0xA1.
      memory.emplace_back(size, static_cast<uint8_t>(0xA0 + memory.size()));
      // The stored address stays valid when the outer vector grows, because moving an inner vector
      // keeps its heap block.
      regions.regions[regions.count++] = {reinterpret_cast<uintptr_t>(memory.back().data()), size};
    }
  }
  std::unique_ptr<sCIspDervoDebugTrkExtState> section;
  std::vector<std::vector<uint8_t>> memory;
};

TEST_F(TrackerState, SavesRegionsOneAfterAnother) {
  Regions({26800, 4000});
  std::memset(section->data, 0x55, sizeof section->data);
  EXPECT_EQ(container->TrkSaveExtState(section.get()), kAcSuccess);
  EXPECT_EQ(section->count, 2u);
  EXPECT_EQ(section->regions[0].offset, 0u);
  EXPECT_EQ(section->regions[0].size, 26800u);
  EXPECT_EQ(section->regions[1].offset, 26800u);
  EXPECT_EQ(section->regions[1].size, 4000u);
  EXPECT_EQ(section->regions[2].size, 0u);
  // The data room begins at byte 68 of the section. Region 0 fills bytes 68 to 26867, region 1
  // starts at 68 + 26800 = 26868, and the byte after its 4000 must keep the 0x55 filled in above.
  const auto* block = reinterpret_cast<const uint8_t*>(section.get());
  EXPECT_EQ(block[68], 0xA0);
  EXPECT_EQ(block[68 + 26799], 0xA0);
  EXPECT_EQ(block[26868], 0xA1);
  EXPECT_EQ(block[26868 + 3999], 0xA1);
  EXPECT_EQ(block[26868 + 4000], 0x55);
}

TEST_F(TrackerState, RestoresFromTheSectionsOffsetsWithTheTrackersSizes) {
  Regions({100, 50});
  section->count = 2;
  // The offsets are neither ascending nor adjacent, so the restore has to follow them instead of
  // adding up sizes.
  section->regions[0] = {1000, 999};  // The section's own sizes are not used.
  section->regions[1] = {20, 1};
  std::memset(section->data + 1000, 0x11, 100);
  std::memset(section->data + 20, 0x22, 50);
  EXPECT_EQ(container->TrkRestoreExtState(section.get()), kAcSuccess);
  EXPECT_EQ(memory[0], std::vector<uint8_t>(100, 0x11));
  EXPECT_EQ(memory[1], std::vector<uint8_t>(50, 0x22));
}

// A host file's section: nine regions, or a region past the data room, or fewer regions than
// the tracker has.
TEST_F(TrackerState, RestoresOnlyRegionsThatTheSectionListsInsideItsRoom) {
  struct Case {
    uint32_t count;
    uint32_t offset0, offset1;
    bool restored0, restored1;
  };
  const Case cases[] = {
      {9, 0, 100, false, false},         // More regions than the section holds.
      {2, 368640 - 99, 0, false, true},  // Region 0 would end one byte past the room.
      {2, 368640 - 100, 0, true, true},  // Ending exactly at the room's end.
      {2, 0xFFFFFFF0u, 0, false, true},  // An offset that wraps 32 bits.
      {1, 0, 100, true, false},          // Region 1 is not listed.
  };
  for (const Case& c : cases) {
    // Rebuilding the regions for each case refills them with 0xA0 and 0xA1, so a region that was
    // skipped cannot match the 0x33 or 0x44 pattern.
    Regions({100, 50});
    section->count = c.count;
    section->regions[0] = {c.offset0, 100};
    section->regions[1] = {c.offset1, 50};
    // The pattern is written only where it fits; for the two offsets past this limit the test
    // itself would write outside the data room.
    if (c.offset0 <= 368640 - 100) std::memset(section->data + c.offset0, 0x33, 100);
    std::memset(section->data + c.offset1, 0x44, 50);
    // Skipping a region is not an error: the status is success even when nothing was restored.
    EXPECT_EQ(container->TrkRestoreExtState(section.get()), kAcSuccess);
    EXPECT_EQ(memory[0] == std::vector<uint8_t>(100, 0x33), c.restored0) << c.count << c.offset0;
    EXPECT_EQ(memory[1] == std::vector<uint8_t>(50, 0x44), c.restored1) << c.count << c.offset0;
  }
}

TEST_F(TrackerState, SavesNoRegionPastTheRoom) {
  Regions({368000, 1000});  // The second would end at 369,000.
  EXPECT_EQ(container->TrkSaveExtState(section.get()), kAcSuccess);
  // The region that does not fit is still counted and listed with its offset, and only its bytes
  // are left out.
  EXPECT_EQ(section->count, 2u);
  EXPECT_EQ(section->regions[1].offset, 368000u);
  EXPECT_EQ(section->data[367999], std::byte{0xA0});
  EXPECT_EQ(section->data[368000], std::byte{0});
}

TEST_F(TrackerState, NeedsASectionAndTheTrackersRegions) {
  EXPECT_EQ(container->TrkSaveExtState(nullptr), kAcInvalidArgument);
  EXPECT_EQ(container->TrkRestoreExtState(nullptr), kAcInvalidArgument);
  Doubles().status["AcTrkGetExtState"] = kAcInvalidArgument;
  // An arbitrary count that a save would overwrite, so finding it unchanged shows that the failure
  // came before the first write.
  section->count = 7;
  EXPECT_EQ(container->TrkSaveExtState(section.get()), kAcInvalidArgument);
  EXPECT_EQ(section->count, 7u);  // Nothing written.
  EXPECT_TRUE(Logged("AcTrkGetExtState failed (-4)!"));
}

}  // namespace
