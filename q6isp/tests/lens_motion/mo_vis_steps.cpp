// The video-stabilisation driver's steps: algorithm control's property 2050 and channel start,
// and one back-end set-up of a 1280 × 720 frame at 30 fps cropped to 1152 × 648, with a host
// metadata buffer that holds the stabilisation's two sections.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/VIS/CVisCtrlDrv.h"
#include "q6isp/filters/IC/frame_record.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/warp_recorder.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_vis.h"

namespace {

namespace wire = q6isp::wire;

constexpr uint32_t kDebugAt = 0x200;
constexpr uint32_t kWarpAt = kDebugAt + sizeof(wire::sCIspMetaDataSharedVisDebug);
constexpr size_t kHostSize = kWarpAt + sizeof(wire::sCIspMetaDataSharedVisWarp);

alignas(64) constinit std::array<std::byte, kHostSize> host{};
constinit q6isp::sMetaData frame{};

CVisCtrlDrv& Driver() { return *static_cast<CVisCtrlDrv*>(CObject::GetByName("VisCtrlDrv0")); }

/// a: the value of property 2050.
uint64_t VisPropertyStep(uint64_t value, uint64_t, uint64_t) {
  Driver().PropertySet(static_cast<uint32_t>(value));
  return 0;
}

uint64_t VisStartStep(uint64_t, uint64_t, uint64_t) {
  Driver().ChannelStartReset();
  return 0;
}

/// The motion service's newest record's time code, or now without one.
uint64_t NewestMotionTime() {
  uint64_t index = 0;
  CMotionService* service = CMotionService::instance;
  const sMotionDataMeta* newest = service != nullptr && service->GetLatestIndex(index)
                                      ? service->GetRawMotionDataByIndex(index)
                                      : nullptr;
  return newest != nullptr ? newest->ispTimeCode : IspTimeCodeGet();
}

/// One frame; the status word. a: the frame rate in 8.8 (0: 30 fps); b: 0 starts the frame now,
/// else b − 2^31 µs after the newest motion record.
uint64_t VisFrameStep(uint64_t rate, uint64_t start, uint64_t) {
  host.fill(std::byte{0});
  const uint32_t debugAt = kDebugAt, warpAt = kWarpAt;
  std::memcpy(host.data() + wire::SectionOffsetWord(wire::kSectionStabiliserDebug), &debugAt, 4);
  std::memcpy(host.data() + wire::SectionOffsetWord(wire::kSectionStabiliserWarp), &warpAt, 4);
  // Cleared in place: a temporary of the record would not fit the debug agent's stack.
  std::memset(static_cast<void*>(&frame), 0, sizeof frame);
  frame.head.timestamp = IspTimeCodeGet();
  if (start != 0) {
    const int64_t micros = static_cast<int64_t>(start) - (int64_t{1} << 31);
    frame.head.timestamp = NewestMotionTime() + micros * (IspTimestampFrequency() / 1000000);
  }
  frame.head.readoutTime = 20000;
  frame.head.frameRate = rate != 0 ? static_cast<uint32_t>(rate) : 30u << 8;
  // The capture line's fields that the stabiliser reads: a 720-row readout, no crop, 10 ms.
  frame.sensor.outputHeight = 720;
  frame.windows.fullInput = {0, 0, 1280, 720};
  q6isp::capture::sAECaptureBlock exposure{};
  exposure.exposureUs = 10000;
  q6isp::capture::CaptureExposureSet(frame, exposure);
  CVisCtrlDrv::_sVisProcessFrameInfo geometry{1280, 720, 1152, 648, 1152, 648};
  uint32_t status = 0;
  int dma[4] = {};
  auto* backEnd =
      static_cast<CISPBESProcDrvRecorder*>(CObject::GetByName(CISPBESProcDrvRecorder::kName));
  Driver().Process(host, &frame, backEnd, &geometry, dma, 4, &status, nullptr, nullptr, nullptr);
  return status;
}

/// a: the warp section's 32-bit word a (0 the version, 1 the count, then the warps' floats).
uint64_t VisWarpWordStep(uint64_t word, uint64_t, uint64_t) {
  uint32_t value = 0;
  if (kWarpAt + 4 * (word + 1) <= kHostSize)
    std::memcpy(&value, host.data() + kWarpAt + 4 * word, 4);
  return value;
}

/// a: the debug section's 32-bit word a from its start.
uint64_t VisDebugWordStep(uint64_t word, uint64_t, uint64_t) {
  uint32_t value = 0;
  if (kDebugAt + 4 * (word + 1) <= kWarpAt)
    std::memcpy(&value, host.data() + kDebugAt + 4 * word, 4);
  return value;
}

/// The longest wait for motion so far, ms (f32 bits).
uint64_t VisWaitStep(uint64_t, uint64_t, uint64_t) {
  return std::bit_cast<uint32_t>(Driver().longestMotionWaitMs());
}

constexpr DrvStep kRows[] = {
    {"movisset", &VisPropertyStep}, {"movisrst", &VisStartStep},     {"movis", &VisFrameStep},
    {"moviswrd", &VisWarpWordStep}, {"movisdbg", &VisDebugWordStep}, {"moviswt", &VisWaitStep},
};

}  // namespace

DRV_STEPS(mo_vis, kRows);
