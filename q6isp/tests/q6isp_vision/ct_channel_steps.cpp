// One channel's algorithm container in the image over the real detection, tracking and attribute
// nodes, driven as the AI-camera filter drives it, until the filter does: buffers from one heap
// block carved as the shared block is; a frame of the saliency network's salient block (no
// detection), a tracked frame without objects, and one face's attributes.
//   ctchan    sets the channel up once (container, starts, offsets, buffers); status
//   ctframe   one frame: saliency, tracking, attributes of the face, the tracker's regions saved
//             into a debug block section and restored; status of the first failing call
//   ctfrmget  field a of the last frame: 0-3 the salient box (truncated), 4 its confidence,
//             5 smile, 6 left blink, 7 right blink (signed), 8 model count, 9 saved regions,
//             10 the bytes saved, 11 the exemplar region restored whole (1)
#include <array>
#include <cstring>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcAlgorithmContainer.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/wire/aicam_tracker_state.h"
#include "vrn/os/heap.h"

namespace {

using q6isp::wire::sCIspDervoDebugTrkExtState;

constexpr uint32_t kSaliencyBytes = 7168;  // 56 rows of 128.
constexpr uint32_t kAttrInputBytes = 655360;
constexpr uint32_t kAttrOutputBytes = 104704;
constexpr uint32_t kAttrOffsets[kAcAttrOutputs] = {81920, 16384, 49152, 32768, 98304, 65536, 0};
constexpr uint8_t kExemplarFill = 0x5A;

struct Channel {
  AcAlgorithmContainer* container = nullptr;
  uint8_t* block = nullptr;
  uint8_t* saliencyOutput = nullptr;
  uint8_t* attrOutput = nullptr;
  uint8_t* exemplar = nullptr;
  uint32_t exemplarBytes = 0;
  sCIspDervoDebugTrkExtState* section = nullptr;
  sCIspSymbolBuffer detection{}, saliency{}, attributes{};
  AcResult result{};
  AcTrkNetInputCropControls trkCrops{};
  AcAttrNetInputCropControls attrCrops{};
  uint64_t restored = 0;
};

Channel channel;

uint64_t Signed(int64_t value) { return static_cast<uint64_t>(value); }

/// Carves `bytes` from the block, 64-aligned, as the linear allocator does.
uint8_t* Carve(uint8_t*& next, uint64_t bytes) {
  uint8_t* start = next;
  next += (bytes + 63) & ~uint64_t{63};
  return start;
}

void WriteOutputs() {
  std::memset(channel.saliencyOutput, 0x80, kSaliencyBytes);
  for (uint32_t row = 10; row <= 18; ++row) {
    std::memset(channel.saliencyOutput + row * 128 + 30, 127, 12);
  }
  const auto put = [](uint32_t output, std::initializer_list<int> values) {
    uint32_t row = 0;
    for (int value : values) {
      channel.attrOutput[kAttrOffsets[output] + 64 * row++] = static_cast<uint8_t>(value);
    }
  };
  put(0, {-20, 20});
  put(1, {0, 30, -40});
  put(2, {10, -10, -60});
  put(4, {0, 0, 0, 0, 30});
  put(6, {89, 119, 205, 125});
}

uint64_t SetUpChannel(uint64_t, uint64_t, uint64_t) {
  if (channel.container != nullptr) return 0;
  auto* container = new AcAlgorithmContainer(false);
  AcStatus status = container->StartDet();
  if (status == kAcSuccess) status = container->StartTrk();
  if (status == kAcSuccess) status = container->StartAttr();
  if (status != kAcSuccess) return Signed(status);

  AcTrkNetBufferPointers& trk = container->TrkBufferPointers();
  AcAttrNetBufferPointers& attr = container->AttrBufferPointers();
  attr.output.size = kAttrOutputBytes;  // The network's own output size.
  const uint64_t total = uint64_t{trk.searchCrops.size} + trk.exemplarCrops.size +
                         trk.kernels.size + trk.scoreMaps.size + kAttrInputBytes +
                         kAttrOutputBytes + kSaliencyBytes + 6 * 64;
  channel.block = static_cast<uint8_t*>(_vrnMalloc(total));
  channel.section =
      static_cast<sCIspDervoDebugTrkExtState*>(_vrnMalloc(sizeof(sCIspDervoDebugTrkExtState)));
  if (channel.block == nullptr || channel.section == nullptr) return Signed(kAcInvalidArgument);
  uint8_t* next = channel.block;
  const auto give = [&](AcBufferRegion& region) {
    region.address = reinterpret_cast<uintptr_t>(Carve(next, region.size));
  };
  give(trk.searchCrops);
  give(trk.exemplarCrops);
  give(trk.kernels);
  give(trk.scoreMaps);
  give(attr.input);
  give(attr.output);
  channel.exemplar = AcPointerOf(trk.exemplarCrops.address);
  channel.exemplarBytes = trk.exemplarCrops.size;
  channel.attrOutput = AcPointerOf(attr.output.address);
  channel.saliencyOutput = Carve(next, kSaliencyBytes);
  WriteOutputs();

  channel.detection.count = kAcDetNumOutputs;  // Detection does not run: its base stays 0.
  channel.saliency = {reinterpret_cast<uintptr_t>(channel.saliencyOutput), kSaliencyBytes, 1, {}};
  channel.saliency.entries[0] = {{}, kSaliencyBytes, 0};
  channel.attributes.count = kAcAttrOutputs;
  for (uint32_t k = 0; k < kAcAttrOutputs; ++k)
    channel.attributes.entries[k].offset = kAttrOffsets[k];
  container->DetSetOffset(channel.detection, channel.saliency);
  channel.container = container;
  return 0;
}

/// The frame's calls, in the filter's order; kept apart for the budget program to count.
[[gnu::noinline]] AcStatus RunChannelFrame() {
  AcAlgorithmContainer& container = *channel.container;
  AcResult& result = channel.result;
  const AcInputPyramidInfo pyramid{
      0, 3, {1280, 640, 320}, {800, 400, 200}, {{1280, 1280}, {640, 640}, {320, 320}}};
  result = {};
  AcSalScheduleInfo saliency{};
  AcTrkDetScheduleInfo detect{};
  (void)container.TrkGetDetScheduleInfo(&detect);
  (void)container.GetSalScheduleInfo(&saliency);
  AcStatus status =
      container.DetPostProcess({608, 380, 0}, &result, channel.detection, channel.saliency, true);
  if (status != kAcSuccess) return status;

  const AcTrkControl trk{608, 380, pyramid, 0, 0, 0, 0};
  status = container.TrkPreProcess(trk, &result, &channel.trkCrops);
  if (status == kAcSuccess) status = container.TrkPostProcess(trk, &result);
  if (status != kAcSuccess) return status;

  result.numFaces = 1;  // The tracked face of the scenario.
  result.faces[0] = {.id = 1,
                     .x = 308.672f,
                     .y = 166.282f,
                     .width = 70.102f,
                     .height = 70.102f,
                     .valid = 1,
                     .square = 1};
  const AcAttrControl attr{608, 380, pyramid, 0};
  container.AttrSetOffset(channel.attributes);
  status = container.AttrPreProcess(attr, &result, &channel.attrCrops);
  if (status != kAcSuccess) return status;
  container.AttrBufferPointers().layout = 5;  // Output-major, as the filter sets it.
  return container.AttrPostProcess(attr, &result);
}

uint64_t RunFrame(uint64_t, uint64_t, uint64_t) {
  if (channel.container == nullptr) return Signed(kAcInvalidArgument);
  AcStatus status = RunChannelFrame();
  if (status != kAcSuccess) return Signed(status);

  std::memset(channel.exemplar, kExemplarFill, channel.exemplarBytes);
  status = channel.container->TrkSaveExtState(channel.section);
  if (status != kAcSuccess) return Signed(status);
  std::memset(channel.exemplar, 0, channel.exemplarBytes);
  status = channel.container->TrkRestoreExtState(channel.section);
  uint32_t whole = 0;
  while (whole < channel.exemplarBytes && channel.exemplar[whole] == kExemplarFill) ++whole;
  channel.restored = whole == channel.exemplarBytes ? 1 : 0;
  return Signed(status);
}

uint64_t FrameField(uint64_t field, uint64_t, uint64_t) {
  const AcResult& result = channel.result;
  const AcObject& object = result.saliencyObject;
  const AcFaceAttributes& attributes = result.faces[0].attributes;
  uint64_t saved = 0;
  const uint32_t count = channel.section != nullptr ? uint32_t{channel.section->count} : 0;
  for (uint32_t k = 0; k < count && k < sCIspDervoDebugTrkExtState::kMaxRegions; ++k) {
    saved += channel.section->regions[k].size;
  }
  const uint64_t fields[] = {Signed(static_cast<int64_t>(object.x)),
                             Signed(static_cast<int64_t>(object.y)),
                             Signed(static_cast<int64_t>(object.width)),
                             Signed(static_cast<int64_t>(object.height)),
                             Signed(object.confidence),
                             Signed(attributes.smile),
                             Signed(attributes.leftBlink),
                             Signed(attributes.rightBlink),
                             result.modelInfo.numModels,
                             count,
                             saved,
                             channel.restored};
  return field < std::size(fields) ? fields[field] : ~0ull;
}

constexpr std::array<DrvStep, 3> kRows{{
    {"ctchan", SetUpChannel},
    {"ctframe", RunFrame},
    {"ctfrmget", FrameField},
}};

}  // namespace

DRV_STEPS(ct_channel, kRows);
