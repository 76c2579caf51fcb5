// The lens controller's input ports: frames (port 0: the frame record, the host metadata, a second
// host record and the AF driver's two inputs), motion samples (port 1), nothing (port 2) and AF
// control (port 3); and the stabiliser's mode-switch messages on port 0. Every buffer handed in
// is released before the processor returns.
#include <cstring>

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlAfDrv.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/filters/LensController/CLensControllerQ6.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "filters/LensController/CLensControllerQ6";

// `kPortUnused` has no case in `BufferProcessor`: it falls to the default there like an unknown
// port, so its buffers are only released.
enum Port : size_t { kPortFrame = 0, kPortMotion = 1, kPortUnused = 2, kPortAfControl = 3 };
// Buffers of a frame.
enum FrameBuffer : size_t {
  // Indices into the buffers of one port 0 input. Index 0 has no name because `FramePort` does not
  // read it.
  kFrameMeta = 1,
  kFrameHost = 2,
  kFrameAfInput = 3,
  kFrameAfMeta = 4,
  kFrameHostSecond = 5,
};

// A frame may come with fewer buffers than the indices above allow for. A short span then gives
// null just as an empty slot does, so users have one condition to test.
CBuffer* At(std::span<CBuffer*> buffers, size_t index) {
  return index < buffers.size() ? buffers[index] : nullptr;
}

/// The record in a buffer's first plane, null when the buffer or its plane is too small.
template <typename Record>
Record* RecordIn(CBuffer* buffer) {
  if (buffer == nullptr) return nullptr;
  const std::span<std::byte> data = buffer->DataGet(0);
  if (data.size() < sizeof(Record)) return nullptr;
  // The record is the buffer's own memory, not a copy: writes through it land in the buffer, and
  // the pointer must not be kept past the release in `BufferProcessor`.
  return reinterpret_cast<Record*>(data.data());
}

// Asks only for a non-empty first plane, not for room for a given record; where the size matters,
// use `RecordIn`.
bool HasData(CBuffer* buffer) { return buffer != nullptr && !buffer->DataGet(0).empty(); }

/// The stabiliser mode-switch message.
struct ModeSwitchMessage {
  uint32_t mode;
  // Non-zero enters `mode`; zero leaves the current one, and `mode` is then not looked at.
  uint8_t enter;
};
}  // namespace

// Splits the flat input index into a channel and a port and runs the port's handler to its end
// before releasing anything, so handlers may work directly in buffer memory.
void CLensControllerQ6::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                        std::span<std::byte> /*extra*/) {
  const size_t channel = ChannelOfIndex(input);
  KTraceMarker(KTRACE_EVENT_CBESBUFFERIN);
  if (channel < kChannels) {
    switch (PortOfIndex(input)) {
      case kPortFrame:
        FramePort(channel, buffers);
        break;
      case kPortMotion:
        MotionPort(channel, buffers);
        break;
      case kPortAfControl:
        AfControlPort(channel, buffers);
        break;
      default:
        break;
    }
  }
  // The handlers return early in several places and release nothing themselves, so this is the one
  // release of each buffer, also for an unhandled port or a channel out of range. A release added
  // to a handler would be a second one.
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
}

// Runs a frame in a fixed order: focus start, the lens control driver's steps, the AF driver's
// metadata, the done signal, then the logical positions. Any buffer may be absent; each step tests
// for what it needs.
void CLensControllerQ6::FramePort(size_t channel, std::span<CBuffer*> buffers) {
  ChannelState& s = ch[channel];
  CBuffer* metaBuffer = At(buffers, kFrameMeta);
  auto* meta = RecordIn<q6isp::sMetaData>(metaBuffer);
  CBuffer* hostBuffer = At(buffers, kFrameHost);
  CBuffer* secondBuffer = At(buffers, kFrameHostSecond);
  auto* host = RecordIn<q6isp::wire::sCIspMetaDataShared>(hostBuffer);
  auto* second = RecordIn<q6isp::wire::sCIspMetaDataShared>(secondBuffer);
  // The size is that of the whole plane, which can exceed the record; it is 0 exactly when the
  // pointer is null.
  const size_t hostBytes = host != nullptr ? hostBuffer->DataGet(0).size() : 0;
  const size_t secondBytes = second != nullptr ? secondBuffer->DataGet(0).size() : 0;
  // Focus starts only when none is running. `IsFocusing` is asked again further down, so a start
  // made here can already let this same frame through to the AF metadata steps. A failed start is
  // logged and the frame goes on.
  if (s.afDrv != nullptr && meta != nullptr && !s.afDrv->IsFocusing() &&
      s.afDrv->FocusStart(metaBuffer) != 0) {
    VRN_ERROR("%s: %s: focus start failed", NameGet(), "BufferProcessor");
  }
  if (CLensCtrlDrv* driver = s.lensCtrlDrv) {
    driver->ProcessFVSync();
    if (meta != nullptr) driver->UpdateInternalMetaData(meta);
    if (host != nullptr) (void)driver->UpdateHostMetaData(host, s.vblankStartTime, hostBytes);
    // Comes after `UpdateHostMetaData` because it is handed the same host record; the other way
    // round it would be given one not yet updated. The host may be null here, with size 0.
    if (second != nullptr) (void)driver->CopyHostMetaData(second, secondBytes, host, hostBytes);
    // Last, once the metadata steps are through. It is called without a metadata record too, so
    // the driver has to accept null.
    driver->NewFrame(meta);
  } else {
    VRN_WARNING("LensC (ch %zu): previous frame not done yet, input dropped", channel);
  }
  CBuffer* afInput = At(buffers, kFrameAfInput);
  CBuffer* afMeta = At(buffers, kFrameAfMeta);
  // The internal update gates the two host steps: unless it returns 0, neither runs for this
  // frame.
  if (s.afDrv != nullptr && HasData(afInput) && HasData(afMeta) && s.afDrv->IsFocusing() &&
      s.afDrv->UpdateInternalMetaData(afInput, afMeta) == 0) {
    (void)s.afDrv->UpdateHostMetaData(host, hostBytes);
    (void)s.afDrv->CopyHostMetaData(second, secondBytes, host, hostBytes);
  }
  // Signalled after the AF steps, and also when they were skipped or failed, so that a waiter is
  // not left blocked on a frame without focus work. A zero handle means nobody waits.
  if (meta != nullptr && meta->lens.afDoneSemaphore != 0) {
    os::Signal(static_cast<os::Semaphore>(meta->lens.afDoneSemaphore.get()));
  }
  if (HasData(afMeta)) WriteLogicalFocusPositions(channel, afMeta);
}

// Takes the object distance from this channel's driver, then has each channel's driver turn that
// one distance into a position in the mode that driver is in.
void CLensControllerQ6::WriteLogicalFocusPositions(size_t channel, CBuffer* buffer) {
  auto* record = RecordIn<q6isp::sMetaData>(buffer);
  CLensCtrlDrv* driver = ch[channel].lensCtrlDrv;
  if (record == nullptr || driver == nullptr) return;
  sLCCmdApsDistanceGet distance{.head = {.channel = channel}};
  driver->ApsDistanceGet(&distance);
  for (size_t c = 0; c < kChannels; ++c) {
    // A channel without a driver gets 0 written, so no stale value stays in the record.
    int position = 0;
    if (CLensCtrlDrv* other = ch[c].lensCtrlDrv) {
      other->APSGetZLogicalFocusPosFromObjectDist(
          static_cast<int>(distance.objectDistance),
          static_cast<eLCAbsolutePositionSystemMode>(other->ApsModeGet()), &position);
    }
    record->lens.logicalFocusPosition[c] = position;
  }
}

void CLensControllerQ6::MotionPort(size_t channel, std::span<CBuffer*> buffers) {
  CBuffer* buffer = At(buffers, 0);
  if (buffer == nullptr || buffer->DataGet(0).empty()) return;
  const auto* motion = reinterpret_cast<const sMotionDataMeta*>(buffer->DataGet(0).data());
  ChannelState& s = ch[channel];
  if (s.afDrv != nullptr) (void)s.afDrv->MotionDataProcess(motion);
  if (s.lensCtrlDrv != nullptr) {
    // The sample goes to the driver even with both flags off; the flags travel with it and the
    // driver decides.
    s.lensCtrlDrv->MotionDataProcess(motion, s.apsMotionEnabled != 0, s.oisMotionEnabled != 0);
  }
}

void CLensControllerQ6::AfControlPort(size_t channel, std::span<CBuffer*> buffers) {
  CBuffer* buffer = At(buffers, 0);
  CLensCtrlAfDrv* afDrv = ch[channel].afDrv;
  if (afDrv == nullptr || buffer == nullptr) return;
  const vrn::Plane plane = buffer->PlaneGet(0);
  (void)afDrv->AfControl(plane.payload,
                         reinterpret_cast<const q6isp::sAFMetaData*>(buffer->DataGet(0).data()));
}

void CLensControllerQ6::DataProcessor(size_t input, std::span<std::byte> payload) {
  // The size asked for is 8, not 5: three padding bytes follow `enter`, so a payload holding just
  // the two fields is ignored.
  if (PortOfIndex(input) != kPortFrame || payload.size() < sizeof(ModeSwitchMessage)) return;
  const size_t channel = ChannelOfIndex(input);
  if (channel >= kChannels || ch[channel].lensCtrlDrv == nullptr) return;
  ModeSwitchMessage message{};
  // Copied out because a byte payload promises no alignment for the 32-bit mode.
  std::memcpy(&message, payload.data(), sizeof(message));
  if (message.enter != 0) {
    ch[channel].lensCtrlDrv->OisModeSwitchEnter(message.mode);
  } else {
    ch[channel].lensCtrlDrv->OisModeSwitchExit();
  }
}
