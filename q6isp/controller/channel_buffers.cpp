// A channel's buffer pools: the raw input pools' geometry, the output pools' geometry from the
// host's output configuration, the host-configured pools, the output-buffer layout, the
// statistics-pixel output, the local streaming buffer count, and giving every buffer back.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/buffer_geometry.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/output_commands.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CBufferPoolDynamicManager.h"
#include "vrn/os/environment.h"

namespace {

using namespace q6isp::controller;
using q6isp::kPoolSlots;
constexpr const char* kLogSource = log_source::kBase;

// Indexes into a channel's pool table. The host uses the same numbers: BufferPoolConfig compares
// the slot in its command with kSensorRaw, so these values cannot be renumbered freely.
enum Slot : uint32_t {
  kSensorRaw = 3,
  kStatPixel = 4,
  kRawProc = 5,
  kCaptureOutput = 7,
  kRawProc2 = 18,
  kRenderedRaw = 20,
  kGenerationRaw = 22,
};
/// The output pools of outputs 0, 1 and 2; output 3 has none.
constexpr uint32_t kOutputSlots[] = {1, 9, kCaptureOutput};
// The output with its own range field, and the one whose size also shapes the rendered and
// generation raw pools.
constexpr uint32_t kCaptureOutputIndex = 2;
/// Waits for a pool's buffers to come back from the host: 6 times 3 ticks.
constexpr int kReturnWaits = 6;
constexpr int kReturnWaitTicks = 3;

// A channel need not own every pool, so a null one is skipped. An empty span is passed on as it
// is, which is how an oversized output clears its pool's geometry.
void Configure(CBufferPoolDynamic* pool, std::span<const vrn::PlaneFormat> planes) {
  if (pool != nullptr) pool->Configure(planes);
}

vrn::PlaneFormat Plane(uint64_t size, uint64_t alignment, uint32_t stride) {
  return {.size = static_cast<size_t>(size), .alignment = alignment, .stride = stride};
}

}  // namespace

// Sets the geometry of the sensor raw pool and of the two raw processing pools, which derive from
// it. Without a sensor raw pool all three are left alone.
void CDSControllerBase::BufferInputConfigure(sDSCChannelInfo* info) {
  auto& slots = info->pools.slot;
  if (slots[kSensorRaw] == nullptr) return;
  const auto geometry = slots[kSensorRaw]->GeometryGet();
  // The line the host gave the pool stays. Otherwise the pool takes the sensor's, RU64(2 x width),
  // of the configuration now selected: a line kept from a wider configuration would have the DMA
  // write each frame over twice the buffer that the host lends for this one's reported size.
  const uint32_t kept = info->pools.sensorRawStrideSet && !geometry.empty()
                            ? static_cast<uint32_t>(geometry[0].stride)
                            : 0;
  // Two bytes a pixel, rounded up to 64: a width of 2020 gives 4040 bytes and a stride of 4096.
  const uint32_t stride = kept != 0 ? kept : (2u * info->pools.sensorRawWidth + 63) & ~63u;
  // Held in 64 bits so that stride times rows is computed in 64 bits too.
  const uint64_t sensorRows = info->pools.sensorRawHeight;
  const uint64_t processingRows = info->pools.processingRawHeight;
  const vrn::PlaneFormat sensor[] = {Plane(stride * sensorRows, rawAlignment, stride)};
  Configure(slots[kSensorRaw], sensor);
  // On this chip both processing pools keep the sensor's stride: slot 5 takes the sensor's
  // geometry whole, and slot 18 differs only in its row count.
  if (ChipIDGet() == 5) {
    const vrn::PlaneFormat processed[] = {Plane(stride * processingRows, rawAlignment, stride)};
    Configure(slots[kRawProc], sensor);
    Configure(slots[kRawProc2], processed);
    return;
  }
  // Rounds up to 64 like the sensor's stride, but the mask keeps only bits 6 to 17. The largest
  // stride it can give is 262080, which limits the width to 131040 pixels.
  const uint32_t processedStride = (2u * info->pools.processingRawWidth + 63) & 0x3FFC0;
  // The size still counts rows at the sensor's stride while the plane reports its own, so the
  // buffer covers its rows as long as the processing stride is not the larger of the two.
  const vrn::PlaneFormat processed[] = {
      Plane(stride * processingRows, rawAlignment, processedStride)};
  Configure(slots[kRawProc], processed);
  Configure(slots[kRawProc2], processed);
}

// Stores the host's settings for one output, then derives the geometry of the pools that depend on
// them. The settings are kept even when no pool can be configured from them.
void CDSControllerBase::BufferOutputConfigure(sDSCChannelInfo* info,
                                              const q6isp::wire::sCIspCmdChOutputConfigSet* command,
                                              eBackEndOutput output) {
  // The output number indexes the table below, so one outside it is dropped before anything is
  // written.
  if (output >= q6isp::kOutputCount) return;
  q6isp::sDSCOutput& entry = info->pools.outputs[output];
  entry.leading[0] = entry.leading[1] = 0;
  entry.window.width = command->width.get();
  entry.window.height = command->height.get();
  // Output 1 has no padding rows, whatever the host sent.
  entry.paddingRows = output == 1 ? 0 : command->paddingRows.get();
  entry.bufferWidth = command->bufferWidth;
  entry.bufferHeight = command->bufferHeight;
  entry.compression = command->compressionEnable != 0;
  entry.format = command->format;
  // Outputs 0 and 1 share one range, so a command for either changes both; the capture output's
  // range stands apart.
  if (output == kCaptureOutputIndex) {
    entry.range = command->range;
  } else {
    info->pools.outputs[0].range = info->pools.outputs[1].range = command->range;
  }
  // All three strides are kept whatever the format; OutputPlanes decides how many planes the
  // format has.
  for (size_t n = 0; n < 3; ++n) entry.stride[n] = command->strides[n];

  // With a height of 1080, a buffer height of 1100 and 8 padding rows, pad is (1100 - 1080) / 2 =
  // 10 and each full-height plane has 10 + 1080 + 8 = 1098 rows.
  const PlaneSet set =
      OutputPlanes({.format = entry.format,
                    .height = entry.window.height,
                    .bufferHeight = entry.bufferHeight,
                    .paddingRows = entry.paddingRows,
                    .stride = {entry.stride[0], entry.stride[1], entry.stride[2]}});
  // Reported but not fatal: the set then has no planes, so the call below configures the pool with
  // an empty span instead of a truncated size.
  if (set.oversize) {
    VRN_ERROR("[%s] CH = %zu output %u: a plane of %u x %u rows exceeds 4 GiB", NameGet(),
              static_cast<size_t>(info->channel), output, entry.stride[0], entry.bufferHeight);
  }
  // Output 3 keeps its settings but has no entry in kOutputSlots, so the bound also stops a read
  // past that table.
  if (output < std::size(kOutputSlots)) {
    vrn::PlaneFormat planes[3];
    for (uint32_t n = 0; n < set.count; ++n) {
      // Each plane has its own alignment, chosen by its position and not by the host.
      planes[n] = Plane(set.planes[n].size, outputAlignment[n], set.planes[n].stride);
    }
    Configure(info->pools.slot[kOutputSlots[output]], std::span(planes, set.count));
  }
  // Both raw pools follow the capture window alone, without padding rows or the host's strides. A
  // window 1000 pixels wide needs 2000 bytes a line, rounded up to 2048.
  if (output == kCaptureOutputIndex) {
    const uint32_t stride = static_cast<uint32_t>(RoundUp64(2 * uint64_t{entry.window.width}));
    const vrn::PlaneFormat raw[] = {
        Plane(uint64_t{stride} * entry.window.height, rawAlignment, stride)};
    Configure(info->pools.slot[kRenderedRaw], raw);
    Configure(info->pools.slot[kGenerationRaw], raw);
  }
}

// Gives a pool the geometry that the host sends directly. A slot without a pool still returns 0;
// only a slot outside the table or too many planes is refused.
int CDSControllerBase::BufferPoolConfig(sDSCChannelInfo* info,
                                        q6isp::wire::sCIspCmdChBufferPoolInfoSet* command) {
  using Record = q6isp::wire::sCIspCmdChBufferPoolInfoSet;
  const uint32_t slot = command->slot;
  // A slot outside the table names no pool.
  if (slot >= kPoolSlots) return -1;
  CBufferPoolDynamic* pool = info->pools.slot[slot];
  // These slots hold a single plane at the controller's raw alignment. The command's plane count,
  // alignment and compression type are not looked at for them.
  if (slot == 0 || slot == kSensorRaw || slot == 8 || slot == 26) {
    const auto& first = command->planes[0];
    const vrn::PlaneFormat plane[] = {Plane(first.size.get(), rawAlignment, first.stride.get())};
    Configure(pool, plane);
    // Tells BufferInputConfigure to keep this stride when the configuration changes. It is set
    // only if the pool exists, since the stride is held in the pool's own geometry.
    if (slot == kSensorRaw) info->pools.sensorRawStrideSet = pool != nullptr;
    return 0;
  }
  uint32_t type = command->compressionType;
  if (type > 1) {
    VRN_ERROR(
        "Driver didn't initialize info->compressionType when non-compressed buffer pool, "
        "Forcing info->compressionType = CISP_COMPRESS_TYPE_NONCOMP");
    // The command itself is corrected as well as the local copy, so later readers of the record
    // see the same type.
    command->compressionType = 0;
    type = 0;
  }
  const uint32_t count = command->planeCount;
  // The record holds four plane entries.
  if (count > Record::kMaxPlanes) return -1;
  vrn::PlaneFormat planes[Record::kMaxPlanes];
  // Here the host's alignment is used for every plane, unlike the raw slots above.
  const uint32_t alignment = command->alignment;
  if (type == 0) {
    for (uint32_t n = 0; n < count; ++n) {
      planes[n] = Plane(command->planes[n].size.get(), alignment, command->planes[n].stride.get());
    }
    Configure(pool, std::span(planes, count));
    return 0;
  }
  // Cleared as a whole, so descriptors past the host's plane count stay zero and are not marked
  // valid.
  CBufferPool::Compression compression{};
  for (uint32_t n = 0; n < count; ++n) {
    // For a compressed pool the same bytes of the plane entry have another layout, so they are
    // read again as a CompressedPlane.
    const auto entry = *base::Load<Record::CompressedPlane>(base::BytesOf(command->planes[n]));
    // The plane must hold the sum of three sizes, added in 64 bits so that it cannot wrap. Words
    // of 0, 4096 and 1044480 give 1048576 bytes. The payload offset, word 3, is not part of the
    // sum.
    const uint64_t size =
        uint64_t{entry.words[0].get()} + entry.words[2].get() + entry.words[4].get();
    // Word 1 serves twice: as the plane's stride here and as the header stride below.
    planes[n] = Plane(size, alignment, entry.words[1].get());
    // The entry's eight values, widened, in the descriptor's order; then its compressed flag.
    auto& descriptor = compression[n];
    descriptor.compressed = entry.head[0].get();
    descriptor.reserved[0] = entry.head[1].get();
    descriptor.reserved[1] = entry.words[0].get();
    descriptor.header_stride = entry.words[1].get();
    descriptor.header_size = entry.words[2].get();
    descriptor.payload_offset = entry.words[3].get();
    descriptor.payload_size = entry.words[4].get();
    descriptor.layout_flag = entry.words[5].get();
    // Bit 0 is forced on whatever the host sent, because this path is taken only for compressed
    // pools; the host's other bits are kept.
    descriptor.compressed |= 1;
    descriptor.valid = 1;
  }
  if (pool != nullptr) pool->Configure(std::span(planes, count), compression);
  return 0;
}

// Tells the host how to size a buffer for a format. Listed formats overwrite the divisors and
// group in the command; for others the command's own divisors are the input.
int CDSControllerBase::OutputBufferInfoGet(sDSCChannelInfo* info,
                                           q6isp::wire::sCIspCmdOutputBufferInfoGet* command) {
  // One divisor serves both directions. When sized is false the divisors and group are still
  // reported, but width and height are given as 0.
  struct Layout {
    uint16_t divisor;
    uint16_t group;
    bool sized;
  };
  command->alignment = 64;
  const uint32_t width = info->pools.rawWidth;
  const uint32_t height = info->pools.rawHeight;
  Layout layout{};
  // For a raw size of 4032 x 3024, format 4 reports 1008 x 756 with group 4, format 9 reports 2016
  // x 1512 with group 1, and format 17 reports 0 x 0 with group 8.
  switch (command->format.get()) {
    case 0:
    case 1:
    case 25:
      layout = {1, 2, false};
      break;
    case 3:
    case 13:
    case 18:
    case 20:
    case 21:
    case 23:
    case 24:
      layout = {1, 2, true};
      break;
    case 2:
    case 22:
      layout = {1, 8, true};
      break;
    case 17:
      layout = {1, 8, false};
      break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
      layout = {4, 4, true};
      break;
    case 9:
    case 10:
      layout = {2, 1, true};
      break;
    case 11:
    case 12:
      layout = {4, 1, true};
      break;
    case 14:
    case 15:
      layout = {2, 2, true};
      break;
    case 28:
      layout = {1, 1, true};
      break;
    default: {
      // Any other format keeps the host's divisors and group.
      const uint32_t h = command->divisorH;
      // These come from the host and may be 0; the division then yields 0 instead of trapping.
      const uint32_t v = command->divisorV;
      command->width = static_cast<uint16_t>(base::DivideOrZero(width, h));
      command->height = static_cast<uint16_t>(base::DivideOrZero(height, v));
      return 0;
    }
  }
  command->divisorH = layout.divisor;
  command->divisorV = layout.divisor;
  command->pixelGroup = layout.group;
  // The division rounds down, so a width of 4030 with divisor 4 gives 1007.
  command->width = static_cast<uint16_t>(layout.sized ? width / layout.divisor : 0);
  command->height = static_cast<uint16_t>(layout.sized ? height / layout.divisor : 0);
  return 0;
}

// Turns the host's source numbers, 1 to 9, into 0 to 8. Source 0 and anything above 9 give
// 0xFFFFFFFF. The accepted range matches that of StatPixelRatios and must change with it.
uint32_t CDSControllerBase::StatPixelOutputSrcConvert(uint32_t source) {
  return source >= 1 && source <= 9 ? source - 1 : 0xFFFFFFFF;
}

namespace {

/// Ratios and bytes a pixel of a statistics-pixel source; false for a source outside 1-9.
bool StatPixelRatios(uint32_t source, uint16_t* h, uint16_t* v, uint16_t* bytes) {
  if (source >= 1 && source <= 5) {
    *h = *v = 4;
    *bytes = 4;
  } else if (source == 6 || source == 7) {
    *h = *v = 2;
    *bytes = 1;
  } else if (source == 8 || source == 9) {
    *h = *v = 4;
    *bytes = 1;
  } else {
    // The outputs are left untouched here. Both callers ignore the result, so what they put in the
    // variables beforehand decides the outcome.
    return false;
  }
  return true;
}

}  // namespace

// For an unknown source the ratios already in *out are used, so the caller should initialise it; a
// ratio of 0 gives a size of 0.
void CDSControllerBase::StatPixelOutputWidthRatioGet(const sDSCChannelInfo* info, uint32_t source,
                                                     sStatPixelOutputInfo* out) const {
  (void)StatPixelRatios(source, &out->ratioH, &out->ratioV, &out->bytesPerPixel);
  out->width =
      static_cast<uint16_t>(base::DivideOrZero(info->pools.rawWidth, uint32_t{out->ratioH}));
  out->height =
      static_cast<uint16_t>(base::DivideOrZero(info->pools.rawHeight, uint32_t{out->ratioV}));
}

// The raw size comes from one channel and the pool from another, which may be the same. For source
// 6 and a raw size of 4032 x 3024, the output is 2016 x 1512 at one byte, the stride is 2048 and
// the plane 3096576 bytes.
int CDSControllerBase::StatPixelOutputBufferConfigure(const sDSCChannelInfo* sizes,
                                                      sDSCChannelInfo* pools, uint32_t source) {
  // Starting from 0 makes an unknown source yield a plane of size 0 rather than one of
  // indeterminate size.
  uint16_t h = 0;
  uint16_t v = 0;
  uint16_t bytes = 0;
  (void)StatPixelRatios(source, &h, &v, &bytes);
  const uint32_t width = base::DivideOrZero(sizes->pools.rawWidth, uint32_t{h});
  const uint32_t height = base::DivideOrZero(sizes->pools.rawHeight, uint32_t{v});
  const uint32_t stride = static_cast<uint32_t>(RoundUp64(uint64_t{bytes} * width));
  const vrn::PlaneFormat plane[] = {Plane(uint64_t{stride} * height, rawAlignment, stride)};
  // The only failure: the target channel has no statistics-pixel pool.
  if (pools->pools.slot[kStatPixel] == nullptr) return -1;
  pools->pools.slot[kStatPixel]->Configure(plane);
  return 0;
}

// Only gathers the channel's settings; the count itself is computed by the free function.
// ImageCaptureInit passes true for a channel that captures in step with others.
uint32_t CDSControllerBase::LocalStreamingBufferCountGet(const sDSCChannelInfo* info,
                                                         bool doubled) {
  return LocalStreamingBufferCount({.sifrEnable = info->config.sifrEnable,
                                    .sifrMode = info->config.sifrMode,
                                    .frameHistoryDepth = info->config.localBufferDepth,
                                    .frameRate = info->config.frameRate,
                                    .minFrameSkippingRatio = info->minFrameSkippingRatio},
                                   doubled);
}

// Makes the channel's pools recycle their own buffers. Mode 0 also detaches the sink, while mode 1
// leaves it bound and recycles only unwritten buffers.
void CDSControllerBase::BufferRecycleStart(sDSCChannelInfo* info) {
  using Mode = CBufferPoolDynamicManager::eRecycleMode;
  const size_t channel = static_cast<size_t>(info->channel);
  // The sink is detached before any pool starts to recycle. The flag records that this call did
  // so, because the host may change the mode before BufferRecycleStop runs.
  if (info->pools.recycleMode == 0 && imageFlow_ != nullptr) {
    (void)imageFlow_->UnbindSink(channel);
    info->pools.sinkUnbound = true;
  }
  const Mode mode = info->pools.recycleMode == 1 ? Mode::kIfUnwritten : Mode::kAlways;
  for (size_t slot = 0; slot < kPoolSlots; ++slot) {
    // The manager numbers pools across all channels: each channel's range starts at
    // kPoolsPerChannel times its number, and the slot is the offset within it.
    poolManager_->Recycle(q6isp::kPoolsPerChannel * channel + slot, mode);
  }
  info->pools.recyclingActive = true;
}

// Undoes the start in reverse order: the pools stop recycling first, then the sink is bound again.
void CDSControllerBase::BufferRecycleStop(sDSCChannelInfo* info) {
  using Mode = CBufferPoolDynamicManager::eRecycleMode;
  const size_t channel = static_cast<size_t>(info->channel);
  for (size_t slot = 0; slot < kPoolSlots; ++slot) {
    poolManager_->Recycle(q6isp::kPoolsPerChannel * channel + slot, Mode::kNever);
  }
  // The sink that the start took comes back even when the host set the mode to "EMPTY ONLY"
  // since: bound by the mode alone, the channel would send no frame again.
  if ((info->pools.recycleMode == 0 || info->pools.sinkUnbound) && imageFlow_ != nullptr) {
    (void)imageFlow_->BindSink(channel);
  }
  // Cleared so that a later stop in another mode does not bind a sink that was not detached in
  // between.
  info->pools.sinkUnbound = false;
  info->pools.recyclingActive = false;
}

// Drains each pool of the channel, then gives the buffers still out a limited time to come back.
// Recycling is suspended meanwhile and started again at the end if it was active.
void CDSControllerBase::BufferReturn(sDSCChannelInfo* info) {
  // Read before the stop, which clears the flag; otherwise the last line could not tell that
  // recycling has to resume.
  const bool recycling = info->pools.recyclingActive;
  if (recycling) BufferRecycleStop(info);
  const size_t channel = static_cast<size_t>(info->channel);
  for (size_t slot = 0; slot < kPoolSlots; ++slot) {
    CBufferPoolDynamic* pool = info->pools.slot[slot];
    if (pool == nullptr) continue;
    while (CBuffer* buffer = pool->Get(os::kNoWait)) buffer->Release();
    const size_t index = q6isp::kPoolsPerChannel * channel + slot;
    // Draining reaches only the buffers waiting in the pool; those still held elsewhere are
    // counted by the manager.
    size_t inFlight = poolManager_->InFlight(index);
    // The wait is bounded at 6 x 3 = 18 ticks a pool, so a buffer that never returns cannot stall
    // the channel. The count is read again after each delay, and the wait ends as soon as it
    // reaches 0.
    for (int wait = 0; inFlight != 0 && wait < kReturnWaits; ++wait) {
      KS_delay(SELFTASK, kReturnWaitTicks);
      inFlight = poolManager_->InFlight(index);
    }
    if (inFlight == 0) continue;
    // Buffers still out are logged, not reclaimed, and the loop goes on to the next slot.
    VRN_ERROR("ch=%ld, %s Buffer pool %zu not empty (%zu,%ld)\n", static_cast<long>(channel),
              NameGet(), slot, pool->BufferInPoolGet(), static_cast<long>(inFlight));
    (void)pool->Info();
  }
  if (recycling) BufferRecycleStart(info);
}

// Lists the pools that the host should provide, one entry for each reported slot, and returns the
// number of entries written.
int CDSControllerBase::BufferPoolInfoGet(sDSCChannelInfo* info,
                                         q6isp::wire::sCIspCmdChBufferPoolInfoGet* command,
                                         uint32_t length) {
  using Record = q6isp::wire::sCIspCmdChBufferPoolInfoGet;
  const size_t c = static_cast<size_t>(info->channel);
  CICBase* capture = info->captureFilter;
  q6isp::sCICHwInfo hw{};
  sCICConfigurationGet config{};
  if (capture != nullptr) {
    (void)capture->HwInfoGet(c, &hw, false);
    (void)capture->ConfigurationGet(c, 0, &config, static_cast<eContextSwitchConfiguration>(-1));
  }
  // A missing capture filter or graph contributes zeros, so PoolReportFor works on a complete set
  // of sizes.
  const PoolReportSizes sizes{
      .metaDataSize = capture != nullptr ? capture->MetaDataSizeGet(c) : 0,
      .fdOutputSize = imageFlow_ != nullptr ? imageFlow_->FDBufferOutputSize() : 0,
      .depthMetaDataSize = imageFlow_ != nullptr ? imageFlow_->GetDepthMetaDataBufferSize(c) : 0,
      .sensorRawWidth = info->pools.sensorRawWidth,
      .sensorRawHeight = info->pools.sensorRawHeight,
      .secondWidth = config.width,
      .secondHeight = config.height,
      .configurationSize = static_cast<uint32_t>(config.afeBufferSize),
      .splitPDSize = info->pools.splitPDSize,
      .splitPDAlignment = info->pools.splitPDAlignment,
  };
  // The field is both input and output: it is read here as the number of entries the host accepts
  // and overwritten at the end with the number written.
  const uint32_t accepted = command->count;
  // The report never runs past the record the host gave.
  const size_t room = length > offsetof(Record, entries)
                          ? (length - offsetof(Record, entries)) / sizeof(Record::Entry)
                          : 0;
  // Only whole entries count: space for two and a half allows two. The record's own array size is
  // the second bound.
  const size_t limit = std::min(room, Record::kMaxEntries);
  uint32_t written = 0;
  for (uint32_t slot = 0; slot < kPoolSlots && written < limit; ++slot) {
    const PoolReportEntry entry = PoolReportFor(slot, sizes);
    if (!entry.reported) continue;
    // Entries are packed: a slot that is not reported leaves no gap, so the slot must be recovered
    // from index and not from the entry's position.
    Record::Entry& out = command->entries[written++];
    out.kind = entry.kind;
    // The same numbering across channels that Recycle and InFlight use.
    out.index = static_cast<uint16_t>(q6isp::kPoolsPerChannel * c + slot);
    out.descriptors = 64;
    out.alignment = entry.alignment;
    out.size = entry.size;
    out.limit = 0x100000;
    // Checked after the entry is stored: with 3 accepted, a fourth entry is written and counted
    // before the loop ends, still within limit.
    if (written > accepted) {
      VRN_ERROR("Not all the supported pools are reported!\n");
      break;
    }
  }
  command->count = written;
  return static_cast<int>(written);
}

// Sizes and requests the local raw buffers of a channel, then those for split PD and sifr. The raw
// size is found first, then the buffer counts, the line length and the rows.
int CDSControllerBase::ImageCaptureInit(unsigned long channel, int) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr || imageFlow_ == nullptr) return -1;
  const q6isp::sDSCChannelPools& pools = info->pools;
  uint64_t width = 0;
  uint64_t height = 0;
  // Without context switching the size starts at 0, and stays 0 unless the sensor raw case below
  // applies.
  if (info->switches.contextSwitch != 0) {
    width = info->switches.contextSwitchCaptureSize[0];
    height = info->switches.contextSwitchCaptureSize[1];
  }
  const uint32_t kind = pools.rawSourceKind;
  if (pools.sensorRawEnable && (info->multiCamEnable || kind == 1 || kind == 3)) {
    // Chooses between the configured raw size and the sensor's. The configured one needs kind 1 on
    // a single camera, or any kind but 3 with several cameras, and is never used while sifr is
    // enabled.
    const bool configured =
        ((!info->multiCamEnable && kind == 1) || (info->multiCamEnable && kind != 3)) &&
        !info->config.sifrEnable;
    // Width and height are raised separately, so one buffer fits both uses: a context-switch width
    // of 4032 against a raw width of 2016 keeps 4032.
    width = std::max<uint64_t>(width, configured ? pools.rawWidth : pools.sensorRawWidth);
    height = std::max<uint64_t>(height, configured ? pools.rawHeight : pools.sensorRawHeight);
  }
  const CSystemConfigurator* configurator = CSystemConfigurator::instance;
  const uint32_t synchronisedMask =
      configurator != nullptr ? configurator->MultiCamChannelMaskGet() : 0;
  // Only channels 0, 1 and 4 can be synchronised. With a mask of 0x14, channel 4 is, while channel
  // 2 is not although its bit is set.
  const bool synchronised =
      (synchronisedMask >> channel & 1) != 0 && (channel == 0 || channel == 1 || channel == 4);
  const uint32_t n = LocalStreamingBufferCountGet(info, synchronised);
  // Synchronised channels share the pool, so the capture count is multiplied by their number: 2
  // buffers for 3 channels make 6.
  const uint32_t k = synchronised ? pools.localCaptureCount * GetNumberOfChannelsInSync(channel)
                                  : pools.localCaptureCount;
  imageFlow_->EnableCommonHRBuffer(channel, synchronised);
  imageFlow_->ThumbnailBufCountSet(channel, n);
  int result = 0;
  // A zero dimension means that no local raw buffers are needed; the split PD and sifr steps below
  // still run.
  if (width != 0 && height != 0) {
    imageFlow_->LocalRawPoolSelect(channel, synchronised ? eLocalRawPool{0} : eLocalRawPool{-1});
    // One byte a pixel for format 0, otherwise two, before the packed cases below replace it.
    uint64_t line = pools.rawFormat == 0 ? width : 2 * width;
    // Here 16 pixels take 20 bytes, with a partial group counted as whole: 4032 pixels make 252
    // groups and 5040 bytes, which the rounding to 64 below turns into 5056.
    if (pools.rawFormat == 1 && pools.rawPackType == 0) line = (width + 15) / 16 * 20;
    if (pools.packedRaw) {
      const uint64_t bits = RawPixelCountGet(static_cast<eFEPixelFormat>(pools.rawFormat));
      // Packed lines are counted in bits, rounded up to bytes and then to 128. At 10 bits, 4032
      // pixels take 5040 bytes and the line becomes 5120.
      line = ((7 + width * bits) / 8 + 127) & ~uint64_t{127};
    } else {
      line = RoundUp64(line);
    }
    uint64_t rows = height;
    // In this sifr mode a streaming buffer holds half of the rows; height keeps the full count for
    // the capture buffers below.
    if (info->config.sifrEnable && info->config.sifrMode == 1) rows /= 2;
    uint32_t argument = 0;
    if (info->config.inputMode == 2 && CEnvironment::instance != nullptr &&
        CEnvironment::instance->BootArg(16, &argument) == 0 && (argument & 4) != 0) {
      // Bit 2 of the boot argument restores full-height streaming buffers in input mode 2, which
      // also makes the second request below unnecessary.
      rows = height;
    }
    result = imageFlow_->ImageCaptureLocalRawOutEnable(
        channel, static_cast<uint32_t>(line), static_cast<uint32_t>(width),
        static_cast<uint32_t>(rows), n, pools.packedRaw, false);
    // Runs only when the streaming buffers were halved: k full-height buffers are then requested
    // separately for capture.
    if (rows != height && pools.localCaptureCount != 0) {
      result = imageFlow_->ImageCaptureLocalRawOutEnable(
          channel, static_cast<uint32_t>(line), static_cast<uint32_t>(width),
          static_cast<uint32_t>(height), k, pools.packedRaw, true);
    }
  }
  if (pools.splitPDEnable) {
    (void)imageFlow_->AllocateBufForSplitPD(channel, pools.splitPDSize,
                                            info->config.cachedConfig.word80, 3);
  }
  if (info->config.sifrEnable) {
    (void)imageFlow_->AllocateBufForSifr(channel, info->config.cachedConfig.word84,
                                         info->config.cachedConfig.word112);
    // Comes after the sifr allocation above, so the buffers have been requested before the capture
    // filter sets up their configuration.
    if (info->captureFilter != nullptr) result = info->captureFilter->InitSifrBufferConfig(channel);
  }
  return result;
}
