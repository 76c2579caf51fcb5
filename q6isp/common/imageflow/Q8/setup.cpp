// What the graph shares between channels, made by Setup after the back end and undone by
// TearDown: the motion-capture link's pools and pipes, the graph-wide pools (some over host-shared
// memory reserved here), and each channel's statistics filter with, where the sensor has
// phase-detection pixels, its AFE processing filter.
#include <cstdio>

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/imageflow/Q8/CAFEProcQ8.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/filters/FESTAT/Q8/CFEStatQ8.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "q6isp/filters/LensController/CMotionCaptureBase.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CSharedMemory.h"
#include "vrn/os/environment.h"

namespace {
// Setup builds the objects that live as long as the graph, and TearDown removes them in an order
// that keeps users ahead of what they use. The table kGraphPools drives pool creation: each row
// says where the memory comes from, and shared blocks are recorded in descrCommon because the
// pools laid over them do not free them. Setup therefore creates descrCommon first, and TearDown
// deletes it last. Filters go before pools, and pools before shared memory. The motion-capture
// part is built and undone only if hMotionCapture is set, so that pointer must not change between
// the two calls.
constexpr char kLogSource[] = "CImageFlowQ8";

// The motion-capture link: 4 records of 168 bytes each way, pipes of depth 3.
constexpr size_t kMotionBuffers = 4, kMotionRecordBytes = 168, kMotionAlignment = 8;
constexpr int kMotionPipeDepth = 3;

// Subtracted from the graph's own priority to get that of the statistics and AFE processing
// filters.
constexpr int kStatisticsBelow = 15;
constexpr size_t kStatisticsQueue = 96;

// Packs four characters with the first in the highest byte, so "VKEY" becomes 0x564B4559. The
// array length of 5 counts the terminating zero, which makes the compiler refuse text of another
// length.
constexpr uint32_t Tag(const char (&text)[5]) {
  return static_cast<uint32_t>(text[0]) << 24 | static_cast<uint32_t>(text[1]) << 16 |
         static_cast<uint32_t>(text[2]) << 8 | static_cast<uint32_t>(text[3]);
}
// The two-character form fills only the low 16 bits: "IR" becomes 0x4952.
constexpr uint32_t Tag(const char (&text)[3]) {
  return static_cast<uint32_t>(text[0]) << 8 | static_cast<uint32_t>(text[1]);
}

/// Where a graph-wide pool's memory comes from.
enum class Memory : uint8_t {
  kOwn,         ///< The pool's own block.
  kShared,      ///< Host-shared, reserved here, recorded in `descrCommon`.
  kGivenLater,  ///< A static pool without memory until the buffer planning gives it.
  kDiscrete,    ///< Entries whose buffers the buffer planning adds.
};

/// One graph-wide pool. Bytes 0 with `meshBytes` set stand for the mesh size.
struct GraphPool {
  // Index into buffPools, which is how the rest of the graph finds the pool.
  eImageFlowBufferPool id;
  const char* name;
  const char* assertion;
  Memory memory;
  // Read for discrete pools only; the other kinds are built from a single plane format.
  uint8_t planes;
  uint16_t count;
  // Size of one buffer, not of the whole pool. It is 0 where the size is known only later, as for
  // the thumbnail and hue map pools that AllocateBufForSifr lays out.
  uint32_t bytes;
  uint16_t alignment;
  uint32_t stride;
  // The tag and the cache mode are read for shared memory only, so the other rows can leave them
  // out.
  uint32_t tag;
  eCacheMode cacheMode;
  hal::Address sImageFlowDescrCommon::* buffer;  ///< Where shared memory is recorded.
  const char* bufferAssertion;
  bool meshBytes;
  // When set, the row is skipped on boards that HasIRPDEPool does not name, and the slot in
  // buffPools stays null there.
  bool irBoardsOnly;
};

// Fields left out at the end of a row are zero, false or null. Where a row has a stride, its bytes
// are a whole multiple of it: 115'200 is 200 lines of 576. A new shared row also needs its
// descrCommon member in the list of FreeCommonBuffers, or its block is not freed at teardown.
constexpr GraphPool kGraphPools[] = {
    {BUFFPOOL_THUMBNAIL, "FEPThumb", "buffPools[BUFFPOOL_THUMBNAIL]", Memory::kOwn, 1, 48, 0, 64},
    {BUFFPOOL_ZR_META, "ZRMeta", "buffPools[BUFFPOOL_ZR_META]", Memory::kOwn, 1, 12, 10'752, 8},
    {BUFFPOOL_HUEMAP, "HueMap", "buffPools[BUFFPOOL_HUEMAP]", Memory::kOwn, 1, 48, 0, 64},
    {BUFFPOOL_DPC_STAT, "VFlowDPCStat", "buffPools[BUFFPOOL_DPC_STAT]", Memory::kOwn, 1, 16, 16'444,
     64},
    {BUFFPOOL_RGBHIST, "rgbHist2Tone", "buffPools[BUFFPOOL_RGBHIST]", Memory::kOwn, 1, 6, 4'096, 8},
    {BUFFPOOL_STATIC_DPC, "staticDPC", "buffPools[BUFFPOOL_STATIC_DPC]", Memory::kOwn, 1, 16, 2'400,
     64},
    {Q8BUFFPOOL_VISSDET_KEY, "VFlowVisSDetKey", "buffPools[Q8BUFFPOOL_VISSDET_KEY]",
     Memory::kShared, 1, 12, 16'580, 64, 0, Tag("VKEY"), eCacheMode::kLegacy,
     &sImageFlowDescrCommon::visSDetKeyBuffer, "descrCommon->visSDetKeyBuffer"},
    {Q8BUFFPOOL_PDE, "VFlowPDE", "buffPools[Q8BUFFPOOL_PDE]", Memory::kGivenLater, 1, 16, 0, 64},
    {Q8BUFFPOOL_AF_DX, "PCEAFDX", "buffPools[Q8BUFFPOOL_AF_DX]", Memory::kShared, 1, 1, 115'200, 64,
     576, Tag("PAFD"), eCacheMode::kLegacy, &sImageFlowDescrCommon::pdeDxAfBuffer,
     "descrCommon->pdeDxAfBuffer"},
    {Q8BUFFPOOL_AF_SCORE, "PCEAFSCORE", "buffPools[Q8BUFFPOOL_AF_SCORE]", Memory::kShared, 1, 1,
     64'000, 64, 320, Tag("PAFS"), eCacheMode::kLegacy, &sImageFlowDescrCommon::pdeScoreAfBuffer,
     "descrCommon->pdeScoreAfBuffer"},
    {Q8BUFFPOOL_PDE_ALGO, "PCEALGOB", "buffPools[Q8BUFFPOOL_PDE_ALGO]", Memory::kShared, 1, 1,
     13'160, 64, 13'160, Tag("GMSL"), eCacheMode::kLegacy,
     &sImageFlowDescrCommon::pdeGmsLoopInBuffer, "descrCommon->pdeGmsLoopInBuffer"},
    {Q8BUFFPOOL_PDE_INTERNAL, "PCEGMS", "buffPools[Q8BUFFPOOL_PDE_INTERNAL]", Memory::kShared, 1, 2,
     64'064, 64, 64'064, Tag("GMSB"), eCacheMode::kLegacy,
     &sImageFlowDescrCommon::pdeGmsInternalBuffer, "descrCommon->pdeGmsInternalBuffer"},
    {Q8BUFFPOOL_DOWNSCALE_RAW, "DownScaleRaw", "buffPools[Q8BUFFPOOL_DOWNSCALE_RAW]",
     Memory::kShared, 1, 12, 114'688, 64, 448, Tag("VRAW"), eCacheMode::kPacked,
     &sImageFlowDescrCommon::downScaleRawBuffer, "descrCommon->downScaleRawBuffer"},
    {Q8BUFFPOOL_IR_PDE, "IRPDE", "buffPools[Q8BUFFPOOL_IR_PDE]", Memory::kShared, 1, 3, 2'945'600,
     64, 2'240, Tag("IR"), eCacheMode::kLegacy, &sImageFlowDescrCommon::irBuffer,
     "descrCommon->irBuffer", false, true},
    {Q8BUFFPOOL_HPP, "HPPGainGrid", "buffPools[Q8BUFFPOOL_HPP]", Memory::kOwn, 1, 10, 18'816, 64,
     3'136},
    {Q8BUFFPOOL_MESH, "MeshGrid", "buffPools[Q8BUFFPOOL_MESH]", Memory::kOwn, 1, 10, 0, 64, 0, 0,
     eCacheMode::kLegacy, nullptr, nullptr, true},
    {Q8BUFFPOOL_ALGO_BUF, "algoBuf", "buffPools[Q8BUFFPOOL_ALGO_BUF]", Memory::kOwn, 1, 12, 120,
     64},
    {Q8BUFFPOOL_SBS_LOW, "SBSLow", "buffPools[Q8BUFFPOOL_SBS_LOW]", Memory::kDiscrete, 2, 4},
    {Q8BUFFPOOL_SBS_HIGH, "SBSHigh", "buffPools[Q8BUFFPOOL_SBS_HIGH]", Memory::kDiscrete, 4, 4},
    {Q8BUFFPOOL_AUXSCL_PYR_Y, "AuxsclPyrY", "buffPools[Q8BUFFPOOL_AUXSCL_PYR_Y]", Memory::kDiscrete,
     4, 5},
    {Q8BUFFPOOL_AUXSCL_PYR_UV, "AuxsclPyrUV", "buffPools[Q8BUFFPOOL_AUXSCL_PYR_UV]",
     Memory::kDiscrete, 4, 5},
    {Q8BUFFPOOL_CLRBE_TILE, "ClrBeTile", "buffPools[Q8BUFFPOOL_CLRBE_TILE]", Memory::kDiscrete, 2,
     2},
    {Q8BUFFPOOL_AUXSCL_PYR_SCALE0, "AuxsclPyrScale0", "buffPools[Q8BUFFPOOL_AUXSCL_PYR_SCALE0]",
     Memory::kDiscrete, 1, 4},
};

/// The boards whose graph has the infrared depth pool.
bool HasIRPDEPool() {
  // Without an environment the board number is 0, which matches none of the three below, so the
  // infrared pool is not created.
  const uint32_t board =
      CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
  return board == 172 || board == 173 || board == 175;
}

/// (8 × ⌈W / 32⌉ + 16) × (⌈H / 32⌉ + 2) bytes, W and H the largest input.
uint32_t MeshGridBytes() {
  CSystemConfigurator* const configurator = CSystemConfigurator::instance;
  const uint32_t width = configurator != nullptr ? configurator->MaxInputWidthGet() : 0;
  const uint32_t lines = configurator != nullptr ? configurator->MaxInputLinesGet() : 0;
  // The divisions round up, so a partly covered cell counts as a whole one. An input of 4000 by
  // 3000 gives (8 × 125 + 16) × (94 + 2) = 1016 × 96 = 97536 bytes. Without a configurator both
  // sizes are 0 and 16 × 2 = 32 bytes remain.
  return (8 * ((width + 31) / 32) + 16) * ((lines + 31) / 32 + 2);
}
}  // namespace

int CImageFlowQ8::Setup() {
  KTraceMarker(KTRACE_EVENT_IMAGEFLOW_SETUPSTART);
  // The empty braces matter: they start the plain pointers at null, and both the creation steps
  // below and TearDown work through this object.
  descrCommon = new sImageFlowDescrCommon{};
  VRN_ASSERT_TEXT(descrCommon != nullptr, "descrCommon != 0");
  if (hMotionCapture != nullptr) CreateMotionCaptureLinks();
  CreateGraphPools();
  KTraceMarker(KTRACE_EVENT_COMMON_BUF_POOL_CREATED);
  CreateStatisticsFilters();
  KTraceMarker(KTRACE_EVENT_FESTAT_CREATED);
  return 0;
}

void CImageFlowQ8::CreateMotionCaptureLinks() {
  descrCommon->motionCapturePool = new CBufferPool*[1]{};
  VRN_ASSERT_TEXT(descrCommon->motionCapturePool != nullptr, "descrCommon->motionCapturePool != 0");
  // A reference to the array slot, so the assignment below also records the pool where
  // DeleteMotionCaptureLinks looks for it.
  CBufferPool*& out = descrCommon->motionCapturePool[CMOTIONCAPTURE_POOL_FRAME];
  out = NewStaticPool(NameAppend(0, "MotionOut"), kMotionBuffers, kMotionRecordBytes,
                      kMotionAlignment);
  VRN_ASSERT_TEXT(out != nullptr, "descrCommon->motionCapturePool[CMOTIONCAPTURE_POOL_FRAME] != 0");
  descrCommon->motionCaptureInPool = NewStaticPool(NameAppend(0, "MotionIn"), kMotionBuffers,
                                                   kMotionRecordBytes, kMotionAlignment);
  VRN_ASSERT_TEXT(descrCommon->motionCaptureInPool != nullptr,
                  "descrCommon->motionCaptureInPool != 0");
  descrCommon->motionCaptureInPipe = new CPipe(NameAppend("MotionIn"), this, kMotionPipeDepth);
  VRN_ASSERT_TEXT(descrCommon->motionCaptureInPipe != nullptr,
                  "descrCommon->motionCaptureInPipe != 0");
  hMotionCapture->BindInput(0, descrCommon->motionCaptureInPipe);
  hMotionCapture->BindBufferPool(0, out);

  descrCommon->motionCaptureOutuPipe = new CPipe* [motionOutputCount] {};
  VRN_ASSERT_TEXT(descrCommon->motionCaptureOutuPipe != nullptr,
                  "descrCommon->motionCaptureOutuPipe != 0");
  // The first channelCount outputs are named after channels and the rest after the lens
  // controller. With 3 channels and 6 outputs, pin 2 is "MotionOut2" and pin 3 is
  // "Motion2LensController0". Only the motion-capture end of each pipe is attached here.
  for (size_t pin = 0; pin < motionOutputCount; ++pin) {
    char suffix[vrn::kNameSize];
    if (pin < channelCount) {
      std::snprintf(suffix, sizeof suffix, "MotionOut%zu", pin);
    } else {
      std::snprintf(suffix, sizeof suffix, "Motion2LensController%zu", pin - channelCount);
    }
    CPipe*& pipe = descrCommon->motionCaptureOutuPipe[pin];
    pipe = new CPipe(NameAppend(suffix), this, kMotionPipeDepth);
    VRN_ASSERT_TEXT(pipe != nullptr, "descrCommon->motionCaptureOutuPipe[pin] != 0");
    hMotionCapture->BindOutput(pin, pipe);
  }
}

void CImageFlowQ8::CreateGraphPools() {
  const bool irBoard = HasIRPDEPool();
  for (const GraphPool& row : kGraphPools) {
    CBufferPool*& pool = buffPools[row.id];
    // A pool that already exists is kept, and no shared memory is reserved for it a second time.
    if (pool != nullptr) continue;
    if (row.irBoardsOnly && !irBoard) continue;
    const vrn::Name name = NameAppend(row.name);
    const uint32_t bytes = row.meshBytes ? MeshGridBytes() : row.bytes;
    const vrn::PlaneFormat plane{.size = bytes, .alignment = row.alignment, .stride = row.stride};
    switch (row.memory) {
      case Memory::kOwn:
        pool = NewStaticPool(name, row.count, bytes, row.alignment, row.stride);
        break;
      case Memory::kShared: {
        // The size covers all buffers of the row, and the same plane format goes to the pool's
        // constructor, so block and layout agree.
        const size_t size = CBufferPoolStatic::PoolSizeGet(row.count, std::span(&plane, 1));
        // The row's member pointer selects the field of descrCommon to fill, so every shared row
        // must name one. Writing through the reference records the block for FreeCommonBuffers.
        hal::Address& memory = descrCommon->*row.buffer;
        memory = CSharedMemory::instance != nullptr
                     ? CSharedMemory::instance->Malloc(size, row.tag, nullptr, row.cacheMode)
                     : hal::Address{};
        VRN_ASSERT_TEXT(static_cast<bool>(memory), row.bufferAssertion);
        pool = new CBufferPoolStatic(name, this, memory, size, row.count, std::span(&plane, 1));
        break;
      }
      // The pool gets its buffer count and alignment now but a null address and size 0, so it has
      // nothing to hand out until it is configured with memory.
      case Memory::kGivenLater:
        pool =
            new CBufferPoolStatic(name, this, hal::Address{}, 0, row.count, std::span(&plane, 1));
        break;
      case Memory::kDiscrete:
        pool = NewDiscretePool(name, row.count, row.planes, 0);
        break;
    }
    VRN_ASSERT_TEXT(pool != nullptr, row.assertion);
  }
}

void CImageFlowQ8::CreateStatisticsFilters() {
  const int statisticsPriority = priority - kStatisticsBelow;
  for (size_t ch = 0; ch < channelCount; ++ch) {
    sImageFlowChDescrQ8& q8 = chDescrQ8[ch];
    const int number = static_cast<int>(ch);
    q8.hFEStat = Make(creators.feStat, NameAppend("FEStat", number), this, statisticsPriority,
                      kStatisticsQueue, ch);
    VRN_ASSERT_TEXT(q8.hFEStat != nullptr, "chDescrQ8[ch].hFEStat != 0");
    // Both values must be nonzero for the channel to get an AFE processing filter; users of
    // hAFEProc have to allow for null.
    if (chDescr[ch].focusCapable != 0 && chDescr[ch].sensorFlagB != 0) {
      q8.hAFEProc =
          Make(creators.afeProc, NameAppend("AFEProc", number), this, statisticsPriority, ch);
      VRN_ASSERT_TEXT(q8.hAFEProc != nullptr, "chDescrQ8[ch].hAFEProc != 0");
    } else {
      q8.hAFEProc = nullptr;
    }
  }
}

// A second call, or one without Setup, returns 0 at once because descrCommon is null. The filters
// are deleted first, since they may still hold buffers of the pools that follow.
int CImageFlowQ8::TearDown() {
  if (descrCommon == nullptr) return 0;
  int result = 0;
  for (size_t ch = 0; ch < channelCount; ++ch) {
    delete chDescrQ8[ch].hFEStat;
    chDescrQ8[ch].hFEStat = nullptr;
    delete chDescrQ8[ch].hAFEProc;
    chDescrQ8[ch].hAFEProc = nullptr;
  }
  // Walks the whole array and not just the table, so pools put there by other code are deleted
  // too. Slots that were not filled are null, which delete accepts.
  for (CBufferPool*& pool : buffPools) {
    delete pool;
    pool = nullptr;
  }
  // Has to follow the deletion of the pools, which are laid over these blocks, and precede that of
  // descrCommon, which holds the addresses.
  FreeCommonBuffers();
  if (hMotionCapture != nullptr) result = DeleteMotionCaptureLinks();
  if (hLensController != nullptr) hLensController->TearDown();
  delete descrCommon;
  descrCommon = nullptr;
  return result;
}

void CImageFlowQ8::FreeCommonBuffers() {
  CSharedMemory* const shared = CSharedMemory::instance;
  // Skips null blocks, such as the infrared one on boards without that pool. It is also handed to
  // ReleaseAll, so the buffer planning's blocks are given back in the same way.
  const auto free = [shared](hal::Address block) {
    if (shared != nullptr && block) shared->Free(block);
  };
  for (hal::Address* block :
       {&descrCommon->visSDetKeyBuffer, &descrCommon->pdeDxAfBuffer, &descrCommon->pdeScoreAfBuffer,
        &descrCommon->pdeGmsLoopInBuffer, &descrCommon->pdeGmsInternalBuffer,
        &descrCommon->downScaleRawBuffer, &descrCommon->irBuffer}) {
    free(*block);
    *block = hal::Address{};
  }
  descrCommon->buffers.ReleaseAll(free);
}

int CImageFlowQ8::DeleteMotionCaptureLinks() {
  // The motion-capture filter is detached from the pool before the pool is deleted, so that it
  // does not keep a dangling pointer.
  int result = hMotionCapture->BindBufferPool(0, nullptr);
  delete descrCommon->motionCapturePool[CMOTIONCAPTURE_POOL_FRAME];
  for (size_t ch = 0; ch < channelCount; ++ch) {
    // The capture filters drop input 7 before any of the pipes below are deleted.
    if (chDescr[ch].hIC != nullptr) result = chDescr[ch].hIC->BindInput(ch, 0, 7, nullptr);
  }
  // Each output is unbound before its pipe goes. The loop must run to the same motionOutputCount
  // that sized the array at creation.
  for (size_t pin = 0; pin < motionOutputCount; ++pin) {
    result = hMotionCapture->BindOutput(pin, nullptr);
    delete descrCommon->motionCaptureOutuPipe[pin];
  }
  delete[] descrCommon->motionCaptureOutuPipe;
  descrCommon->motionCaptureOutuPipe = nullptr;
  delete[] descrCommon->motionCapturePool;
  descrCommon->motionCapturePool = nullptr;
  delete descrCommon->motionCaptureInPool;
  descrCommon->motionCaptureInPool = nullptr;
  if (descrCommon->motionCaptureInPipe != nullptr) {
    result = hMotionCapture->BindInput(0, nullptr);
    delete descrCommon->motionCaptureInPipe;
    descrCommon->motionCaptureInPipe = nullptr;
  }
  return result;
}
