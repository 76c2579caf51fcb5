// One VIO frame: the output buffer's header and sections, the operation update, the actions one
// after another on the engine, and the hand-on of the output with the frame's metadata.
//
// Every address an action gives the engine is checked first: descriptor 0 of action 0 must lie in
// the selected input plane, every other descriptor in the output's blob; an output buffer smaller
// than the output size, an operation outside the tables or a plane index of 4 or more drops the
// frame (error logged, inputs released, nothing posted).
#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/Q8/CIspOperationResKeyQ8.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/filters/Vision/VIO/CVioProcQ8.h"
#include "q6isp/filters/Vision/VIO/vio_list.h"
#include "q6isp/wire/general_process.h"
#include "q6isp/wire/vio.h"
#include "q6isp/wire/vision_lists.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Vision/VIO/vio_frame";
namespace wire = q6isp::wire;
using Descriptor = wire::sCIspVisionBufferDescriptor;
using Action = wire::sCIspVisionRunEntry;
using BufferInfo = CIspOperationQ8::_sBufferInfo;

constexpr unsigned kPyramid = 0, kMetadata = 1;
constexpr unsigned kPlanes = 4;
/// A slot word whose low 31 bits are all ones names no buffer.
constexpr uint32_t kNoBuffer = 0x7FFF'FFFF;
constexpr unsigned kSideBlockDescriptor = 6;
/// The side block: the key-point result record's place, as the engine's buffer record.
constexpr uint32_t kSideWidth = 64, kSideFormat = 8;
constexpr uint32_t kEngineLevel = 0, kEngineLane = 1;

/// Bytes a line of `width` elements of `format` takes; 0 for a format whose size is unknown.
uint64_t LineBytes(uint32_t format, uint32_t width) {
  switch (format) {
    case 4:
      return 2ull * width;  // 16-bit elements.
    case 8:
      return width;  // Bytes.
    default:
      return 0;
  }
}

/// The bytes from a buffer's start that the engine touches for a descriptor's geometry, or
/// nothing for a format it cannot bound.
std::optional<uint64_t> Extent(const Descriptor& d) {
  if (d.height == 0 || d.width == 0) return 0;
  const uint64_t line = LineBytes(d.pixelFormat, d.width);
  if (line == 0) return std::nullopt;
  return uint64_t{d.stride} * (d.height - 1u) + line;
}

BufferInfo GeometryInfo(uint64_t address, const Descriptor& d) {
  BufferInfo info{};
  info.stride = d.stride;
  info.address = address;
  info.pixelFormat = d.pixelFormat;
  info.width = d.width;
  info.height = d.height;
  info.valid = 1;
  return info;
}

void ReleaseAll(std::span<CBuffer*> buffers) {
  for (CBuffer*& buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
    buffer = nullptr;
  }
}

}  // namespace

struct CVioProcQ8::Frame {
  unsigned long channel;
  uint32_t number;
  uint32_t plane;
  vrn::Plane input;                ///< The selected pyramid plane.
  std::span<std::byte> inputData;  ///< Its payload.
  CBuffer* output;
  std::span<std::byte> out;  ///< The output's plane 0.
  uint64_t outBus;           ///< Where the engine finds it.
  uint64_t outputBytes;      ///< Header, parameters and every section.
  vio::ListView actions;
};

void CVioProcQ8::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                 std::span<std::byte> extra) {
  // 1.
  const size_t channel = ChannelOfIndex(input);
  if (channel >= kMaxChannels || enable[channel] == 0) return ReleaseAll(buffers);
  if (buffers.size() <= kMetadata || buffers[kMetadata] == nullptr ||
      buffers[kPyramid] == nullptr) {
    return ReleaseAll(buffers);
  }
  // 2.
  KTraceMarker(KTRACE_EVENT_CVISOINBUFFERIN);
  // 3-4.
  if (!FrameReady(channel)) return ReleaseAll(buffers);
  CBufferPool* pool = BufferPoolGet(channel, 0, 0);
  output_ = pool != nullptr ? pool->Get(os::kNoWait) : nullptr;
  if (output_ == nullptr) {
    VRN_ERROR("Can't get VIO out buffer[%lu]", channel);
    return ReleaseAll(buffers);
  }
  Frame frame{.channel = channel, .output = output_};
  sInputArgument argument{};
  std::memcpy(&argument, extra.data(), std::min(extra.size(), sizeof argument));
  frame.number = argument.frameNumber;
  frame.plane = argument.plane;
  const List& actions = pActionListHdr[channel];
  frame.actions = vio::ListView(actions.header, actions.size);
  // 5-7.
  bool done = WriteOutputHeader(frame, buffers[kPyramid]) &&
              CheckAndUpdateAnGlobalOp(pOpListHdr[channel].header, channel);
  std::memset(localConfigured_, 0, sizeof localConfigured_);
  done = done && RunActions(frame);
  // 8.
  FrameDone(frame, buffers, done);
}

bool CVioProcQ8::FrameReady(unsigned long channel) {
  if (pOpListHdr[channel].header == nullptr || pActionListHdr[channel].header == nullptr) {
    VRN_LOG_AT(1, 0, vrn::prefix::kError,
               "pOpListHdr[%lu]: %llx, pActionListHdr[%lu]: %llx, not set up yet!!!", channel,
               static_cast<unsigned long long>(pOpListHdr[channel].address.value()), channel,
               static_cast<unsigned long long>(pActionListHdr[channel].address.value()));
    return false;
  }
  if (blobSize[channel] == 0) {
    VRN_LOG_AT(1, 0, vrn::prefix::kError, "blobSize[%lu]: %d, not set up yet!!!", channel, 0);
    return false;
  }
  if (pioArea_ == nullptr) {
    VRN_ERROR("Vio: channel %lu has no PIO area\n", channel);
    return false;
  }
  return true;
}

// Step 5: header, parameters and the dump; the output must hold every section.
bool CVioProcQ8::WriteOutputHeader(Frame& frame, CBuffer* pyramid) {
  const unsigned long ch = frame.channel;
  const vrn::Plane plane0 = frame.output->PlaneGet(0);
  frame.out = frame.output->DataGet(0);
  const auto bus = hal::Translate(plane0.address);
  const uint64_t needed =
      uint64_t{wire::kCIspVioBlobOffset} + blobSize[ch] + reserveSize[ch] + dumpSize[ch];
  if (!bus || frame.out.size() < std::max<uint64_t>(needed, outputSize[ch])) {
    VRN_ERROR("Vio: output buffer of %zu bytes for channel %lu holds no output of %llu\n",
              frame.out.size(), ch,
              static_cast<unsigned long long>(std::max<uint64_t>(needed, outputSize[ch])));
    return false;
  }
  frame.outBus = bus->value();
  frame.outputBytes = needed;
  if (frame.plane >= kPlanes) {
    VRN_ERROR("Vio: frame %u selects pyramid plane %u\n", frame.number, frame.plane);
    return false;
  }
  frame.input = pyramid->PlaneGet(frame.plane);
  const std::span<std::byte> data = pyramid->DataGet(frame.plane);
  frame.inputData = data.first(std::min<size_t>(data.size(), frame.input.payload));

  wire::sCIspVioOutputHeader header{};
  header.version = wire::sCIspVioOutputHeader::kVersion;
  header.frameNumber = frame.number;
  header.sectionCount = wire::kCIspVioSectionCount;
  header.totalSize = outputSize[ch];
  uint32_t end = wire::kCIspVioBlobOffset;
  header.sections[wire::kCIspVioSectionParameters] = {wire::sCIspVioParameters::kOffset,
                                                      wire::sCIspVioParameters::kSectionSize};
  header.sections[wire::kCIspVioSectionBlob] = {end, blobSize[ch]};
  end += blobSize[ch];
  if (reserveSize[ch] != 0) {
    header.sections[wire::kCIspVioSectionReserve] = {end, reserveSize[ch]};
    end += reserveSize[ch];
  }
  if (dumpSize[ch] != 0) {
    const uint32_t copied =
        static_cast<uint32_t>(std::min<size_t>(frame.inputData.size(), dumpSize[ch]));
    header.sections[wire::kCIspVioSectionDump] = {end, copied};
    pyramid->Invalidate();
    std::memcpy(frame.out.data() + end, frame.inputData.data(), copied);
  }
  const wire::sCIspVioParameters parameters{.frameRate = frameRate[ch], .thresh = thresh[ch]};
  std::memcpy(frame.out.data(), &header, sizeof header);
  std::memcpy(frame.out.data() + wire::sCIspVioParameters::kOffset, &parameters, sizeof parameters);
  // Out of the cache before the engine writes the blob behind it.
  frame.output->WriteBackPendingSet();
  frame.output->WriteBack();
  return true;
}

// Step 7.
bool CVioProcQ8::RunActions(const Frame& frame) {
  for (uint32_t i = 0; i < frame.actions.Count(); ++i) {
    Action action;
    if (!frame.actions.Entry(i, action, std::min(sizeof action, frame.actions.Room(i)))) {
      VRN_ERROR("Vio: action %u lies outside the list\n", i);
      return false;
    }
    if (!RunAction(frame, action, i)) return false;
  }
  return true;
}

bool CVioProcQ8::RunAction(const Frame& frame, const Action& action, uint32_t i) {
  // 7.1: the operation.
  const uint32_t reference = action.operation & ~Action::kLocal;
  CIspOperationResKeyQ8* operation = nullptr;
  if (reference < kOperations) {
    operation = (action.operation & Action::kLocal) != 0
                    ? UpdateAnLocalOp(pOpListHdr[frame.channel].header, reference, frame.channel)
                    : globalOps_[reference];
  }
  if (operation == nullptr || action.descriptorCount > Action::kMaxDescriptors) {
    VRN_ERROR(
        "Vio: action %u of channel %lu names operation 0x%x with %u buffers: frame %u "
        "dropped\n",
        i, frame.channel, action.operation, action.descriptorCount, frame.number);
    return false;
  }
  // 7.2: the buffers.
  BufferInfo infos[Action::kMaxDescriptors] = {};
  BufferInfo* slots[Action::kMaxDescriptors] = {};
  if (!BufferInfos(frame, action, i, infos)) return false;
  for (uint32_t j = 0; j < action.descriptorCount; ++j)
    slots[j] = infos[j].valid != 0 ? &infos[j] : nullptr;
  // 7.3: the side block of a key-point run of seven buffers.
  wire::sCIspBuffer side{};
  const bool withSide = operation->OperationTypeGet() == CIspOperationQ8::kResKey &&
                        action.descriptorCount == Action::kMaxDescriptors &&
                        slots[kSideBlockDescriptor] != nullptr;
  if (withSide) {
    side = {.address = infos[kSideBlockDescriptor].address,
            .reserved = 1,
            .width = kSideWidth,
            .height = 1,
            .stride = kSideWidth,
            .pixelFormat = kSideFormat,
            .slotIndex = static_cast<uint16_t>(action.descriptors[kSideBlockDescriptor].buffer),
            .tail = 0};
  }
  // 7.4-7.5: run it and wait for its done.
  const unsigned s = i % 2;
  operation->PrepareDMANew(slots_[s].manager, slots, action.descriptorCount, true);
  if (client_->StartAnOperatoin(operation, slots_[s].index, static_cast<uint32_t>(completion_[s]),
                                withSide ? &side : nullptr, kEngineLevel, kEngineLane,
                                false) != 0) {
    VRN_ERROR("Vio: the engine refused action %u of frame %u\n", i, frame.number);
    return false;
  }
  (void)KS_wait(completion_[s]);
  return true;
}

// 7.2: descriptor 0 of action 0 in the input plane, every other one in the blob.
bool CVioProcQ8::BufferInfos(const Frame& frame, const Action& action, uint32_t i,
                             BufferInfo* infos) {
  const uint32_t blob = blobSize[frame.channel];
  for (uint32_t j = 0; j < action.descriptorCount; ++j) {
    const Descriptor& d = action.descriptors[j];
    if ((d.buffer & kNoBuffer) == kNoBuffer) continue;
    const std::optional<uint64_t> extent = Extent(d);
    if (i == 0 && j == 0) {
      const auto bus = hal::Translate(frame.input.address);
      if (!bus || !extent || *extent > frame.inputData.size()) {
        VRN_ERROR("Vio: frame %u: input %u x %u of stride %u leaves plane %u of %zu bytes\n",
                  frame.number, d.width, d.height, d.stride, frame.plane, frame.inputData.size());
        return false;
      }
      infos[j] = GeometryInfo(bus->value(), d);
    } else if ((d.buffer & Descriptor::kOwnGeometry) != 0) {
      infos[j] = BufferInfo{.address = frame.outBus + wire::kCIspVioBlobOffset, .valid = 1};
    } else {
      if (!extent || uint64_t{d.offset} + *extent > blob) {
        VRN_ERROR("Vio: frame %u: buffer %u of action %u at blob + %u leaves the blob of %u\n",
                  frame.number, j, i, d.offset, blob);
        return false;
      }
      infos[j] = GeometryInfo(frame.outBus + wire::kCIspVioBlobOffset + d.offset, d);
    }
  }
  return true;
}

// Step 8.
void CVioProcQ8::FrameDone(const Frame& frame, std::span<CBuffer*> buffers, bool post) {
  CPipe* pipe = OutputGet(frame.channel, 0, 0);
  if (post && pipe != nullptr) {
    frame.output->PayloadSet(0, frame.outputBytes);
    CBuffer* const message[] = {frame.output, buffers[kMetadata]};
    if (pipe->Post(vrnMsg::Buffers(NextMessageSequence(), message), os::kNoWait) != 0) {
      VRN_ERROR("Vio: output of frame %u lost\n", frame.number);
    }
  }
  frame.output->Release();
  output_ = nullptr;
  ReleaseAll(buffers);
}
