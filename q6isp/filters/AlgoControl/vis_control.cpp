// Stabilisation and distortion of a channel: one stabilisation driver per channel, reset at the
// channel's start, its enable (bit 0) and dump (bit 1) flags from property 2050, run from the
// frame's back-end set-up while either flag is set; and, when the depth front end is set up, the
// static correction tables of the dual-camera distortion driver and the channel's camera pair.
#include <cstdio>

#include "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/Distortion/CDistMultiDrv.h"
#include "q6isp/drivers/VIS/CVisCtrlDrv.h"
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"
#include "q6isp/filters/AlgoControl/algo_q8_channel.h"
#include "q6isp/filters/AlgoControl/algo_values.h"
#include "vrn/buffer/CBuffer.h"

namespace {
constexpr char kLogSource[] = "./q6isp/filters/AlgoControl/vis_control";

/// The lenses of a pair: 1 is asked first, then 0.
constexpr uint32_t kLensOrder[] = {1, 0};
}  // namespace

using algo_command::Code;

void CAlgoControlQ8::VisControlCreate(size_t channel) {
  char name[vrn::kNameSize];
  std::snprintf(name, sizeof(name), "VisCtrlDrv%zu", channel);
  Q8Of(channel).visCtrl = new CVisCtrlDrv(name, this, static_cast<uint32_t>(channel));
}

void CAlgoControlQ8::VisControlChannelStart(size_t channel) {
  ChannelQ8& q8 = Q8Of(channel);
  q8.visCtrl->ChannelStartReset();
  q8.visCtrl->PropertySet(q8.visProperty);
}

void CAlgoControlQ8::VisControlProperty(size_t channel, uint32_t value) {
  if (channel >= ChannelCountGet()) return;
  ChannelQ8& q8 = Q8Of(channel);
  q8.visProperty = value;
  q8.visCtrl->PropertySet(value);
}

/// The frame's geometry: the raw input, the back-end scaler's output 0 as output and destination.
void CAlgoControlQ8::VisControlProcess(size_t channel, std::span<CBuffer*> buffers,
                                       const q6isp::sMetaData& metaData) {
  ChannelQ8& q8 = Q8Of(channel);
  const auto output = StoredOr(Code::kOutputSizeSet, channel, 0, algo_value::Size{});
  CVisCtrlDrv::_sVisProcessFrameInfo frame{
      .inputWidth = static_cast<uint16_t>(metaData.head.width.get()),
      .inputHeight = static_cast<uint16_t>(metaData.head.height.get()),
      .outputWidth = output.width,
      .outputHeight = output.height,
      .destinationWidth = output.width,
      .destinationHeight = output.height,
  };
  CBuffer* host =
      buffers.size() > frame_slot::kHostMetaData ? buffers[frame_slot::kHostMetaData] : nullptr;
  const std::span<std::byte> hostMetaData =
      host != nullptr ? host->DataGet(0) : std::span<std::byte>{};
  uint32_t status = 0;
  q8.visCtrl->Process(hostMetaData, &metaData, q8.drivers.backEnd, &frame, nullptr, 0, &status,
                      nullptr, nullptr, nullptr);
}

/// The distortion driver's static tables for both lenses, and the pair that holds the channel's
/// camera with its static distortion.
void CAlgoControlQ8::DepthDistortionTables(size_t channel) {
  if (CDistDrv* driver = distortionDriver_) {
    int16_t table[kGDCTableEntries];
    int32_t cornerRadius = 0;
    for (const uint32_t lens : kLensOrder) {
      if (!driver->NewStaticGDCTable(lens)) continue;
      static_cast<void>(driver->GetStaticGDCMemTable(table, lens, &cornerRadius));
      driver->StaticGDCTableDone(lens);
      static_cast<void>(driver->GetGDCMemTable(table, lens, 0, &cornerRadius, false));
    }
  }
  CDistMultiDrv* multi = CDistMultiDrv::ms_distMultiDrv;
  if (multi == nullptr) return;
  const uint32_t camera = CDistMultiDrv::ChannelToDistCamIdx(channel);
  for (const uint32_t lens : kLensOrder) {
    const uint32_t pair = multi->GetFirstPairByCamLensType(camera, lens, true);
    if (pair == CDistMultiDrv::kNone || multi->Pair(pair) == nullptr) continue;
    sDistStatic distortion{};
    static_cast<void>(multi->Pair(pair)->GetDistortionStatic(lens, &distortion));
    return;
  }
  VRN_ERROR("%s: %s: No pair with source or destination vc %zu", NameGet(), __func__, channel);
}
