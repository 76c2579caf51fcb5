// CPDAF's frame intake: a channel's configuration, the buffers of its three input ports, the
// multi-camera behaviour that suspends and resumes it, and the objects that its ROI manager gets
// every frame from the ROI service.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFTiling.h"
#include "q6isp/filters/PDAF/engine/pdaf_focus_codes.h"
#include "q6isp/filters/PDAF/pdaf_filter_state.h"
#include "q6isp/filters/PDAF/pdaf_objects.h"
#include "q6isp/filters/PDAF/pdaf_services.h"
#include "q6isp/service/ROIService/CROIService.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"

namespace {

using PDAF::Rect;

// In milliseconds, while the saliency limit below is in microseconds; both come to half a second.
// TakeObjectNode accepts an age of exactly 500 ms, FreshSaliency wants less than its limit.
constexpr uint64_t kObjectAgeMs = 500;
constexpr uint64_t kSaliencyAgeUs = 500'000;
constexpr size_t kMaxRois = 10;
/// The result of a port-0 frame that could not be processed.
constexpr int kNotProcessed = 2;

/// Whether a slot of the message carries data.
bool Carries(std::span<CBuffer*> buffers, size_t slot) {
  // The bound is tested first because messages differ in length: a slot past the end counts as
  // empty, just like a null buffer or one without an address.
  return slot < buffers.size() && buffers[slot] != nullptr &&
         static_cast<bool>(buffers[slot]->AddressGet(0));
}

// The result points into the buffer's own data, so it is valid only as long as the caller holds
// the message. A plane smaller than the whole structure gives null, which callers treat as a frame
// without metadata.
const q6isp::sMetaData* MetadataIn(std::span<CBuffer*> buffers, size_t slot) {
  if (!Carries(buffers, slot)) return nullptr;
  const std::span<std::byte> data = buffers[slot]->DataGet(0);
  if (data.size() < sizeof(q6isp::sMetaData)) return nullptr;
  return reinterpret_cast<const q6isp::sMetaData*>(data.data());
}

// The wire's unsigned sizes become signed here, so that a size of zero or one too large for
// int32_t fails Valid().
Rect RectOf(const q6isp::wire::sBTRect& rect) {
  return {rect.x, rect.y, static_cast<int32_t>(rect.width.get()),
          static_cast<int32_t>(rect.height.get())};
}

bool Valid(const Rect& rect) { return rect.w >= 1 && rect.h >= 1; }

// An empty rectangle is not ignored but would pull the box towards its corner, so callers check
// both with Valid() first. {10, 10, 20, 20} and {40, 0, 10, 15} give {10, 0, 40, 30}: right edge
// 50 less 10, bottom edge 30 less 0.
Rect BoundingBox(const Rect& a, const Rect& b) {
  const int32_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  return {left, top, std::max(a.x + a.w, b.x + b.w) - left, std::max(a.y + a.h, b.y + b.h) - top};
}

// The metadata holds two opposite corners, which become an origin and a size: corners 16, 8, 1616,
// 1208 give {16, 8, 1600, 1200}.
PDAF::FrameInfo::ShiftMap ShiftMapOf(const q6isp::sMetaDataPDAFFrame& pd) {
  PDAF::FrameInfo::ShiftMap map{};
  map.stride = pd.shiftMapStride;
  const int32_t x0 = pd.shiftMapCorner[0], y0 = pd.shiftMapCorner[1];
  map.rect = {x0, y0, int32_t{pd.shiftMapCorner[2].get()} - x0,
              int32_t{pd.shiftMapCorner[3].get()} - y0};
  map.samplesX = pd.shiftMapWidth;
  map.samplesY = pd.shiftMapHeight;
  const uint32_t level = pd.shiftMapLevel;
  // One word packs both values, the signed zero level in the low half and the unsigned scale in
  // the high half: 0x04000040 gives zero level 64 and scale 1024.
  map.zeroLevel = static_cast<int16_t>(level & 0xFFFF);
  map.scale = static_cast<uint16_t>(level >> 16);
  return map;
}

/// Object kinds of the ROI node: 1 body, 2 and 4 pets, 6 saliency; others are not used.
uint8_t ObjectType(uint32_t kind) {
  switch (kind) {
    case 1:
      return PDAF::HUMAN;
    case 2:
    case 4:
      return PDAF::PET;
    case 6:
      return PDAF::SALIENCY;
    default:
      return PDAF::NOTSET;
  }
}

}  // namespace

// A channel is created at its first configuration and reused afterwards. A result is posted in
// every case, even when the engine is not supported or configure() fails. A focus command goes to
// the channel only if configure() succeeded and asked for one.
void CPDAF::ConfigureChannel(size_t index, const PDAF::Sensor& sensor) {
  State& s = *state_;
  PDAF::Channel*& channel = s.channels[index];
  if (channel == nullptr) {
    channel = new PDAF::Channel(index, s.roiManagers[index]);
    // Logging and debug settings may have been stored in the state before the channel existed, so
    // a new channel takes them over here.
    channel->loggingSet(s.logging);
    channel->debugMaskSet(s.debugMask[index]);
  }
  PDAF::PDAFCommand command{};
  bool configured = false;
  if (s.engineSupported) configured = channel->configure(sensor, &command);
  // The output is copied before the forced flag is cleared, the same order as in PostResult.
  const PDAF::Output output = channel->getOutput();
  channel->forcedSet(false);
  postOutputToCAF(index, false, output, channel->focusNowGet());
  if (s.recordedROIs != 0) PostRecordedROIs(index, output);
  if (!configured || command.kind != PDAF::PDAFCommand::kFocusNow) return;

  const PDAF::PDAFCommandFocusNow& now = command.focusNow;
  const bool lock = now.focusingMode == PDAF::PDAFCommandFocusNow::LOCK_WHEN_DONE;
  q6isp::wire::sCIspCmdVelmoChAFFocusNow record{};
  record.usePDAF = channel->isEnabled() ? 1 : 0;
  record.lockWhenDone = lock ? 1 : 0;
  // A time limit is passed on only together with the lock; without it the record carries 0.
  record.timeLimit = lock ? now.lockWhenDoneMode.timeLimit : 0;
  record.objectMode = 2;
  record.focusMethod =
      now.focusMethods[1] == static_cast<int32_t>(PDAF::FocusMethod::CBAF_PEAKTRACKING) ? 2 : 1;
  record.reserved28 = 0;
  record.intentSelect = sensor.isPhoto == 1 ? 0 : 1;
  record.lensMotionSpeedHint = now.lensMotionSpeedHint;
  record.commandTag = 0xDEADBEEF;
  channel->focusNow(record);
}

// Each path hands the message to the base class exactly once, including the early returns, so
// buffers keep flowing downstream when this channel does nothing with them. A new early return
// must do the same.
void CPDAF::BufferProcessor(size_t input, std::span<CBuffer*> buffers, std::span<std::byte> extra) {
  const size_t index = ChannelOfIndex(input);
  size_t port = 0;
  // The input number is matched against the pipe index of each port of the channel; the port stays
  // 0 if none matches.
  for (size_t p = 0; p < kInputPorts; ++p) {
    if (PipeIndexGet(index, 0, p) == input) port = p;
  }
  State& s = *state_;
  // ChannelValid comes first, since the index is then used to subscript the channel array.
  PDAF::Channel* channel = ChannelValid(index) ? s.channels[index] : nullptr;
  if (channel == nullptr || !channel->isEnabled()) {
    CMultiFilter::BufferProcessor(input, buffers, extra);
    return;
  }
  PDAF::FrameInfo& frame = s.frame;
  const q6isp::sMetaData* metadata = nullptr;
  // Two separate facts: `processed` says that the metadata and buffers sufficed to build a frame
  // and post a result, `result` what the channel made of it. A frame can be posted and still be
  // kNotProcessed.
  int result = kNotProcessed;
  bool processed = false;
  if (port == 2) {
    // On this port the map lies in slot 0 and the metadata in slot 2; on the other two ports the
    // metadata is in slot 0.
    metadata = Carries(buffers, 0) ? MetadataIn(buffers, 2) : nullptr;
    if (metadata != nullptr) {
      // Must come before the frame is processed: it suspends or resumes the channel and renews the
      // visible area and the objects in its ROI manager.
      PrepareChannel(index, *metadata);
      const PDAF::FrameInfo::ShiftMap map = ShiftMapOf(metadata->pdafFrame);
      channel->makeFrameInfo(*metadata, nullptr, nullptr, &map, frame);
      result = channel->process(frame, PDAF::kModeShiftMap, buffers.data(), s.pool);
      processed = true;
    }
  } else {
    metadata = MetadataIn(buffers, 0);
    const bool firstPair = Carries(buffers, 1) && Carries(buffers, 2);
    const bool secondPair = Carries(buffers, 3) && Carries(buffers, 4);
    // Port 1 needs only slot 1. Port 0 needs at least one complete pair, slots 1 and 2 or slots 3
    // and 4.
    const bool carries = port == 1 ? Carries(buffers, 1) : firstPair || secondPair;
    if (metadata != nullptr && carries) {
      const q6isp::sMetaDataPDAFFrame& pd = metadata->pdafFrame;
      // When the metadata announces a shift map and the channel uses it, these buffers are only
      // passed on. Nothing is posted for them here, so the frame does not yield two results.
      if (pd.shiftMapFlag != 0 && channel->useShiftMap()) {
        CMultiFilter::BufferProcessor(input, buffers, extra);
        return;
      }
      PrepareChannel(index, *metadata);
      PDAF::FrameInfo::AFE afe{};
      afe.windows[0] = RectOf(pd.afeWindow[0]);
      afe.windows[1] = RectOf(pd.afeWindow[1]);
      afe.verticalMode = pd.afeVerticalMode;
      PDAF::FrameInfo::FPC fpc{};
      // Stays -1 when the valid windows and the buffers present do not fit together; `run` below
      // depends on that.
      int mode = -1;
      CBuffer** slots = nullptr;
      if (port == 1) {
        afe.processingWindow = afe.windows[0];
        afe.regionWindow = RectOf(pd.regionWindow[0]);
        mode = PDAF::kModeAFE;
        slots = buffers.data() + 1;
      } else {
        const Rect region0 = RectOf(pd.regionWindow[0]), region1 = RectOf(pd.regionWindow[1]);
        // Only valid regions enter the box, as an empty one would stretch it to its own corner.
        // With neither valid the region is empty.
        afe.regionWindow = Valid(region0) && Valid(region1) ? BoundingBox(region0, region1)
                           : Valid(region0)                 ? region0
                           : Valid(region1)                 ? region1
                                                            : Rect{};
        fpc.windows[0] = RectOf(pd.fpcWindow[0]);
        fpc.windows[1] = RectOf(pd.fpcWindow[1]);
        // The valid windows select the mode, and the buffers must then match: two valid windows
        // need both pairs, a single one needs just its own pair.
        const bool first = Valid(afe.windows[0]), second = Valid(afe.windows[1]);
        if (first && second) {
          afe.processingWindow = BoundingBox(afe.windows[0], afe.windows[1]);
          if (firstPair && secondPair) mode = PDAF::kModeFPCAFEDual;
        } else if (first) {
          afe.processingWindow = afe.windows[0];
          if (firstPair) mode = PDAF::kModeFPCAFE;
        } else if (second) {
          // With only the second window valid it moves to position 0, for AFE and FPC alike, so
          // that single-window processing finds its data there. The buffers must follow, which is
          // why `slots` then starts at slot 3.
          std::swap(afe.windows[0], afe.windows[1]);
          std::swap(fpc.windows[0], fpc.windows[1]);
          afe.processingWindow = afe.windows[0];
          if (secondPair) mode = PDAF::kModeFPCAFE;
        }
        // `first` still describes the windows before the swap. If only the second window is valid
        // and its pair is present, the slots start at 3; in all other cases with a valid window
        // they start at 1.
        slots = mode == PDAF::kModeFPCAFE && !first ? buffers.data() + 3 : buffers.data() + 1;
        if (!first && !second) slots = nullptr;
      }
      channel->makeFrameInfo(*metadata, &afe, &fpc, nullptr, frame);
      // Port 0 is skipped when a window is valid but its buffers are missing, for example two
      // valid windows with only the first pair. With no valid window at all, process() still runs,
      // with mode -1 and null slots. Testing the windows after the swap is fine, as it only
      // exchanges them.
      const bool run = port == 1 || mode >= 0 || (!Valid(afe.windows[0]) && !Valid(afe.windows[1]));
      if (run) {
        result = channel->process(frame, mode, slots, s.pool);
        channel->processFocusMap(frame, mode, slots, s.pool);
      }
      processed = true;
    }
  }
  // The result is posted even if the frame was queued or skipped; the channel's output then goes
  // out as it stands.
  if (processed) {
    PostFocusRect(index);
    PostResult(index);
    const bool outLine = (s.logging & PDAF::logging::kOut) != 0;
    if (result == PDAF::kProcessed) {
      if (outLine) PrintResult(index, "OUT", channel->getOutput(), nullptr);
      // A queued frame gets neither a line nor traces here: SignalProcessor prints them once the
      // channel reports it done.
      PrintTraces(index, s.traceMask[index]);
    } else if (result != PDAF::kQueued && outLine) {
      // Passing the metadata makes PrintResult write DROPPED with the frame number, lens position
      // and time of this frame instead of those in the output.
      PrintResult(index, "OUT", channel->getOutput(), metadata);
    }
  } else if ((s.logging & PDAF::logging::kOut) != 0) {
    PrintResult(index, "OUT", channel->getOutput(), nullptr);
  }
  CMultiFilter::BufferProcessor(input, buffers, extra);
}

// Needs an existing channel, which BufferProcessor has checked. The objects are fetched before the
// size constraint is applied, so that the constraint sees those of the current frame.
bool CPDAF::PrepareChannel(size_t index, const q6isp::sMetaData& metadata) {
  State& s = *state_;
  PDAF::Channel& channel = *s.channels[index];
  applyMultiCamBehavior(index, metadata);
  const State::VisibleRect& visible = s.visibleRects[index];
  const Rect normalised{static_cast<int32_t>(visible.x), static_cast<int32_t>(visible.y),
                        static_cast<int32_t>(visible.width), static_cast<int32_t>(visible.height)};
  s.roiManagers[index].visibleRect =
      channel.sensorGet().normalizedConfigToAbsoluteSensor(normalised, 1000);

  // Cameras whose objects the channel may use, in order of preference, each with its scale towards
  // this channel. The channel itself comes first with scale 1.
  size_t cameras[3] = {index, 0, 0};
  float scales[3] = {1.0f, 0, 0};
  size_t count = 1;
  const float* ratio = nullptr;
  float ratios[4] = {};
  for (int k = 0; k < 4; ++k) ratios[k] = metadata.pdafFrame.fovRatio[k];
  ratio = ratios;  // 0 to 1, 1 to 0, 4 to 0, 0 to 4
  // Other cameras are added only if the channel's bit is set in the multi-camera mask; the shift
  // binds tighter than the `&`.
  if ((PDAF::services::MultiCamChannelMask() >> index & 1) != 0) {
    if (index == 4) {
      cameras[1] = 0, scales[1] = ratio[2];
      // There is no direct ratio between 4 and 1, so the two steps through camera 0 are
      // multiplied: 4 to 0 at 0.5 and 0 to 1 at 3 give 1.5.
      cameras[2] = 1, scales[2] = ratio[2] * ratio[0];
      count = 3;
    } else if (index == 1) {
      cameras[1] = 0, scales[1] = ratio[1];
      cameras[2] = 4, scales[2] = ratio[1] * ratio[3];
      count = 3;
    } else if (index == 0) {
      cameras[1] = 4, scales[1] = ratio[3];
      cameras[2] = 1, scales[2] = ratio[0];
      count = 3;
    }
  }
  fetchObjects(index, metadata, cameras, scales, count);
  // Without a sensor description there is no tuning to take the limits from, and the objects keep
  // their sizes.
  if (channel.sensorGet().descr != nullptr) {
    s.roiManagers[index].applyObjectSizeConstraint(channel.sensorGet().descr->tuning);
  }
  channel.histoIIROverrideSet(s.histoIIRoverride);
  return true;
}

// Decides for each frame whether its channel runs. A flash of the master overrides the behaviour
// and suspends all channels; afterwards each one is resumed only by a frame of its own, if the
// behaviour lets it run.
void CPDAF::applyMultiCamBehavior(size_t index, const q6isp::sMetaData& metadata) {
  State& s = *state_;
  const q6isp::sMetaDataPDAFFrame& pd = metadata.pdafFrame;
  // Only frames of the master update the state. It is kept between frames, so frames of the other
  // channels act on the master's last flash state.
  if (pd.master != 0) s.masterFlashState = PDAF::Channel::flashStateOf(pd.flashSequence);
  if (s.masterFlashState == PDAF::kFlashPreflash || s.masterFlashState == PDAF::kFlashStrobe) {
    for (PDAF::Channel* channel : s.channels) {
      if (channel != nullptr) channel->suspend(false);
    }
    return;
  }
  PDAF::Channel& channel = *s.channels[index];
  bool run = false;
  switch (s.behavior()) {
    case UNSET:
      // Leaves the channel as it is, neither resumed nor suspended.
      return;
    case MASTER_ONLY:
      run = pd.master != 0;
      break;
    case WIDE_ONLY:
      run = index == 0;
      break;
    case TELE_ONLY:
      run = index == 1;
      break;
    case NONE:
      run = false;
      break;
    case ANY:
    case ALL:
    // These three let each channel run and differ only in posting: for ALL and WIDE_MASTER,
    // PostResult sends the outputs of all enabled channels together.
    case WIDE_MASTER:
      run = true;
      break;
  }
  if (run) {
    channel.resume();
  } else {
    channel.suspend(true);
  }
}

// Replaces the objects and the mini map of the channel's ROI manager. Both are set or cleared on
// each path, so nothing from an earlier frame survives.
void CPDAF::fetchObjects(size_t index, const q6isp::sMetaData& /*metadata*/, const size_t* cameras,
                         const float* scales, size_t count) {
  State& s = *state_;
  PDAF::ROIManager& rois = s.roiManagers[index];
  uint64_t nodeIndex = 0;
  const size_t taken = TakeObjectNode(cameras, count, nodeIndex);
  // No camera had a recent node. Saliency is not looked up on its own in this case.
  if (taken == count) {
    rois.setObjects(0, nullptr);
    rois.miniMap.clear(false);
    return;
  }
  // Saliency is taken from the camera that supplied the objects, since both are placed with the
  // same mapping below.
  const bool salient = FreshSaliency(cameras[taken]);
  const PDAF::Sensor& sensor = s.channels[index]->sensorGet();
  const PDAF::objects::Mapping objects{index, &sensor, cameras[taken], scales[taken],
                                       PDAF::objects::kDetectionDomain};
  const Rect sensorRect{sensor.x, sensor.y, sensor.width, sensor.height};
  PDAF::ROIManager::Roi entries[kMaxRois]{};
  size_t n = 0;
  // Does not check for a full array; the three loops below keep `n` under kMaxRois. Sources
  // therefore rank faces, objects, saliency: with 8 faces and 5 usable objects, two objects fit
  // and no saliency rectangle does.
  auto add = [&](uint8_t type, const _sWindowtem& source, int32_t id, uint8_t valid) {
    PDAF::ROIManager::Roi& entry = entries[n++];
    entry.type = type;
    // Stores the low 24 bits of the index, lowest byte first: 0x01020304 becomes 04, 03, 02.
    for (size_t b = 0; b < 3; ++b) entry.nodeIndex[b] = static_cast<uint8_t>(nodeIndex >> 8 * b);
    // Mapping does not clip, and an object seen by another camera can reach beyond this sensor,
    // hence the intersection.
    entry.rect = PDAF::Intersect(
        PDAF::objects::MapObjectRect(objects, source.x, source.y, source.width, source.height),
        sensorRect);
    entry.id = id;
    entry.valid = valid;
  };
  const _sROIInfoNode& node = s.roiNode;
  for (uint32_t f = 0; f < std::min<uint32_t>(node.faceCount, kMaxRois); ++f) {
    const _sROIItem& face = node.faces[f];
    add(PDAF::HUMAN_FACE, face.face, static_cast<int32_t>(face.identifier), face.engaged);
  }
  for (uint32_t o = 0;
       o < std::min<uint32_t>(node.objectCount, _sROIInfoNode::kObjects) && n < kMaxRois; ++o) {
    const _sROIItemObject& object = node.objects[o];
    const uint8_t type = ObjectType(object.category);
    // Kinds without a counterpart are dropped before they take up an entry.
    if (type != PDAF::NOTSET) add(type, object.rect, static_cast<int32_t>(object.identifier), 1);
  }
  const sROISaliencyNode& saliency = s.saliencyNode;
  const uint32_t rectangles =
      salient ? std::min<uint32_t>(saliency.rectangleCount, sROISaliencyNode::kMaxRectangles) : 0;
  for (uint32_t r = 0; r < rectangles && n < kMaxRois; ++r) {
    const float* words = saliency.Rectangle(r);
    add(PDAF::SALIENCY, {words[0], words[1], words[2], words[3]}, 0, 1);
  }
  if (salient && saliency.mapValid != 0) {
    // The whole map, placed as an object. The saliency node carries no frame number of its own.
    rois.miniMap.set(cameras[taken], 0, {saliency.mapWidth, saliency.mapHeight}, saliency.mapStride,
                     PDAF::objects::MapObjectRect(objects, 0, 0, 1.0f, 1.0f), 0, 255, saliency.map);
  } else {
    rois.miniMap.clear(false);
  }
  rois.setObjects(static_cast<int>(n), entries);
}

// Returns the position of the first camera in the list with a recent node, or `count` if there is
// none. Each lookup uses the shared roiNode, so it belongs to the returned camera on success and
// must not be used when `count` is returned.
size_t CPDAF::TakeObjectNode(const size_t* cameras, size_t count, uint64_t& nodeIndex) {
  State& s = *state_;
  const uint64_t now = PDAF::services::NowMs();
  for (size_t k = 0; k < count; ++k) {
    if (!PDAF::services::LatestObjects(cameras[k], s.roiNode, nodeIndex)) continue;
    const uint64_t stampMs = PDAF::services::TimeCodeToMs(s.roiNode.timestamp);
    // A stamp ahead of the clock counts as recent. Testing it first also keeps the unsigned
    // subtraction from wrapping to a huge age.
    if (stampMs > now || now - stampMs <= kObjectAgeMs) return k;
  }
  return count;
}

bool CPDAF::FreshSaliency(size_t camera) {
  sROISaliencyNode& node = state_->saliencyNode;
  if (!PDAF::services::Saliency(camera, node)) return false;
  const uint64_t now = IspTimeCodeGet();
  // Unlike object nodes, a saliency node stamped in the future is refused, as is one without a
  // stamp. The subtraction below therefore cannot wrap.
  if (node.timestamp == 0 || node.timestamp > now) return false;
  return PDAF::services::TimeCodeToUs(now - node.timestamp) < kSaliencyAgeUs;
}

void CPDAF::PostFocusRect(size_t index) {
  CPipe* pipe = OutputGet(index, 0, 1);
  const PDAF::Channel* channel = state_->channels[index];
  if (pipe == nullptr || channel == nullptr) return;
  struct [[gnu::packed]] FocusRectMessage {
    uint32_t x, y, width, height;
    uint16_t verticalMode;
  };
  static_assert(sizeof(FocusRectMessage) == 0x12);
  const Rect& rect = channel->focusRectGet();
  const int32_t setting = channel->afeVerticalModeGet();
  const PDAF::SensorDescr* descr = channel->sensorGet().descr;
  // A setting of 0 or more wins. A negative one means automatic: the sensor's focus-map mode while
  // the focus map is on, otherwise 0.
  const uint16_t mode = static_cast<uint16_t>(
      setting >= 0 ? setting
                   : (channel->focusMapOn() && descr != nullptr ? descr->focusMapVerticalMode : 0));
  const FocusRectMessage message{static_cast<uint32_t>(rect.x), static_cast<uint32_t>(rect.y),
                                 static_cast<uint32_t>(rect.w), static_cast<uint32_t>(rect.h),
                                 mode};
  // The data message's length byte is 0x14: the rectangle, the mode and two bytes of padding.
  std::byte payload[0x14]{};
  // The message has 18 bytes and the payload 20; the last two stay zero from the initialisation.
  std::memcpy(payload, &message, sizeof(message));
  (void)pipe->Post(vrnMsg::Data(NextMessageSequence(), payload), os::kNoWait);
}
