// Algorithm control of this generation: its life, the references the graph hands over, the block
// drivers of each channel, and the requests that act beyond storing a value.
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"

#include <cstring>

#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/IspEngine/driver/CISPKELMINDrv.h"
#include "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPCLRProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPFEStatsDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPFuseProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPRawProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPVisionStatsDrvQ8.h"
#include "q6isp/drivers/VIS/CVisCtrlDrv.h"
#include "q6isp/filters/AlgoControl/algo_q8_channel.h"
#include "q6isp/filters/AlgoControl/algo_values.h"
#include "vrn/buffer/CBuffer.h"

namespace {
constexpr char kLogSource[] = "./q6isp/filters/AlgoControl/CAlgoControlQ8";

/// The two statistics pipes' blocks.
constexpr uint32_t kStatsPipeBase[] = {0x2'0000, 0x3'0000};
}  // namespace

using algo_command::Code;

CAlgoControlQ8::CAlgoControlQ8(const char* name, CObject* parent, int priority,
                               unsigned int queueDepth, unsigned long channelCount)
    : CAlgoControl(name, parent, priority, queueDepth, channelCount),
      q8_(new ChannelQ8[channelCount]) {
  for (size_t channel = 0; channel < channelCount; ++channel) VisControlCreate(channel);
  Spawn(kStackSize);
}

CAlgoControlQ8::~CAlgoControlQ8() {
  EndTask();
  for (size_t channel = 0; channel < ChannelCountGet(); ++channel) {
    ChannelQ8& q8 = q8_[channel];
    if (q8.lensShadingRecord != nullptr) q8.lensShadingRecord->Release();
    // A channel that general processing still held when the graph went down was never stopped
    // here: its flows go with the graph, its request index back to the engine. The index goes
    // back without the channel's engine client's lock: the client may be deleted with its
    // channel already, and the task that set the flows up has ended above, so nothing else
    // reaches the cell; the flows that used the index were deleted before this filter.
    ReturnRequestIndex(q8);
    HwDriversDelete(channel);
    delete q8.visCtrl;
  }
  delete[] q8_;
}

void CAlgoControlQ8::SetSWideDistCalFromSensor(CImageSensor* sensor) {
  static_cast<void>(Set(Code::kSetSWideDistCalFromSensor, 0, algo_value::Address{sensor}));
}

void CAlgoControlQ8::DistortionDriverSet(CDistDrv* driver) {
  static_cast<void>(Set(Code::kDistortionDriverSet, 0, algo_value::Address{driver}));
}

int CAlgoControlQ8::ActionProcess(Code code, sAlgoRequest& request) {
  algo_value::Address address{};
  std::memcpy(&address, request.value, sizeof(address));
  switch (code) {
    case Code::kDistortionDriverSet:
      distortionDriver_ = static_cast<CDistDrv*>(const_cast<void*>(address.address));
      return 0;
    case Code::kSetSWideDistCalFromSensor:
      swideSensor_ = static_cast<CImageSensor*>(const_cast<void*>(address.address));
      return 0;
    case Code::kDownstreamInit:
      CreateHWDriver(request.channel);
      return 0;
    case Code::kPropertyWrite: {
      algo_value::Words2 property;
      std::memcpy(&property, request.value, sizeof(property));
      if (property.a == kVisControlProperty) VisControlProperty(request.channel, property.b);
      return 0;
    }
    default:
      return CAlgoControl::ActionProcess(code, request);
  }
}

/// The channel's drivers on its engine client's register shadow, made when the graph hands the
/// client over and kept until it hands one over again; this generation gives them no per-frame
/// values. A channel set up anew comes with a new client, the old one and its shadow being gone
/// with the old set-up, so the drivers of the old one go first.
void CAlgoControlQ8::CreateHWDriver(unsigned long channel) {
  if (channel >= ChannelCountGet()) return;
  HwDrivers& drivers = Q8Of(channel).drivers;
  HwDriversDelete(channel);
  auto* client = static_cast<CIspEngineClientQ8*>(LinksGet(channel).engineClient);
  if (client == nullptr) return;
  auto* shadow = static_cast<CIspHWRegConfigQ8*>(client->ClientRegConfigGet());
  if (shadow == nullptr) {
    VRN_ERROR("%s [ch %lu]: the engine client has no register shadow\n", NameGet(), channel);
    return;
  }
  const int number = static_cast<int>(channel);
  drivers.colour = new CISPCLRProcDrvQ8(NameAppend("ClrProcDrv", number), this, shadow);
  for (unsigned pipe = 0; pipe < HwDrivers::kStatsPipes; ++pipe) {
    drivers.statistics[pipe] = new CISPFEStatsDrvQ8(NameAppend("FEStatsProcDrv", number), this,
                                                    shadow, kStatsPipeBase[pipe]);
  }
  drivers.faceDetection = new CISPKELMIN1p4Drv(NameAppend("FDDrv", number), this, nullptr);
  drivers.backEnd =
      new CISPBESProcDrvQ8(NameAppend("BESProcDrv", number), this, shadow, client->ManagerGet(0));
  drivers.raw = new CISPRawProcDrvQ8(NameAppend("RawProcDrv", number), this, shadow);
  drivers.fusion = new CISPFuseProcDrvQ8(NameAppend("FuseProcDrv", number), this, shadow);
  drivers.visionStats = new CISPVisionStatsDrvQ8(NameAppend("VisStatsDrv", number), this, shadow);
  drivers.raw->HRBlockInit();
  drivers.client = client;
}

void CAlgoControlQ8::HwDriversDelete(size_t channel) {
  HwDrivers& drivers = Q8Of(channel).drivers;
  delete drivers.visionStats;
  delete drivers.fusion;
  delete drivers.raw;
  delete drivers.backEnd;
  delete drivers.faceDetection;
  for (CISPFEStatsDrvQ8*& pipe : drivers.statistics) delete pipe;
  delete drivers.colour;
  drivers = HwDrivers{};
}

CAlgoControlQ8::ChannelQ8& CAlgoControlQ8::Q8Of(size_t channel) const {
  VRN_ASSERT(channel < ChannelCountGet());
  return q8_[channel];
}

CVisCtrlDrv* CAlgoControlQ8::VisCtrlDrvGet(unsigned long channel) const {
  return channel < ChannelCountGet() ? q8_[channel].visCtrl : nullptr;
}

const sRawProcDPCQ4Settings* CAlgoControlQ8::PDCSettingsGet(unsigned long channel) const {
  if (channel >= ChannelCountGet() || !q8_[channel].pdcSettingsValid) return nullptr;
  return &q8_[channel].pdcSettings;
}

CISPRawProcDrvQ8* CAlgoControlQ8::RawProcDrvGet(unsigned long channel) const {
  return channel < ChannelCountGet() ? q8_[channel].drivers.raw : nullptr;
}

const CIspEngineClient* CAlgoControlQ8::HwDriversClientGet(unsigned long channel) const {
  return channel < ChannelCountGet() ? q8_[channel].drivers.client : nullptr;
}

bool CAlgoControlQ8::FlowsStartedGet(unsigned long channel) const {
  return channel < ChannelCountGet() && q8_[channel].flowsStarted;
}

int CAlgoControlQ8::Info() const {
  int length = CAlgoControl::Info();
  length += InfoPrint("  distortion driver %p, super-wide sensor %p\n",
                      static_cast<void*>(distortionDriver_), static_cast<void*>(swideSensor_));
  for (size_t channel = 0; channel < ChannelCountGet(); ++channel) {
    const ChannelQ8& q8 = q8_[channel];
    length += InfoPrint("  ch %zu: flows %d, request index %u, block drivers %d\n", channel,
                        q8.flowsStarted ? 1 : 0, q8.requestIndex, q8.drivers.raw != nullptr);
  }
  return length;
}
