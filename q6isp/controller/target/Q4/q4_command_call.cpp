#include "q6isp/controller/target/Q4/q4_command_call.h"

#include <cstdarg>

#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/log_sources.h"
#include "vrn/core/CLogger.h"

namespace q6isp::controller::q4 {
namespace {

constexpr uint32_t kNoConfigurationWide = 0xFFFFFFFF;

}  // namespace

bool Q4Call::LinksPresent(const CDSControllerQ4& controller, const sDSCChannelInfo& info,
                          const sDSCChannelInfoQ4& q4, uint8_t needs) {
  if ((needs & kNeedsCapture) != 0 && info.captureFilter == nullptr) return false;
  if ((needs & kNeedsStatistics) != 0 && q4.statStage == nullptr) return false;
  if ((needs & kNeedsAlgoControl) != 0) {
    if (controller.algoControl_ == nullptr || controller.bayerProc_ == nullptr ||
        controller.noiClrProc_ == nullptr || controller.besProc_ == nullptr) {
      return false;
    }
  }
  return controller.imageFlow_ != nullptr;
}

bool Q4Call::HasConfiguration(const sDSCChannelInfo& record) {
  const uint32_t configuration = record.config.sensorConfig;
  return configuration != CDSControllerBase::kNoConfiguration &&
         configuration != kNoConfigurationWide;
}

CICBase& Q4Call::Capture() const { return *info.captureFilter; }

CObject* Q4Call::CaptureObject() const { return info.captureFilter->FilterObjectGet(); }

CAEVelmo* Q4Call::AE() const { return controller.imageFlow_->AEGet(channel); }

CLSC* Q4Call::LensShading() const { return controller.imageFlow_->LSCGet(channel); }

CFEStat& Q4Call::Stat() const { return *q4.statStage; }

CFEStat* Q4Call::PartnerStat() const {
  sDSCChannelInfoQ4* partner = controller.ChannelInfoQ4Get(PartnerOf(channel));
  return partner != nullptr ? partner->statStage : nullptr;
}

CAlgoControl& Q4Call::Algo() const { return *controller.algoControl_; }
CAlgoControlBayerProc& Q4Call::Bayer() const { return *controller.bayerProc_; }
CAlgoControlNoiClrProc& Q4Call::NoiClr() const { return *controller.noiClrProc_; }
CAlgoControlBESProc& Q4Call::BES() const { return *controller.besProc_; }
CChronel* Q4Call::Chronel() const { return controller.chronel_; }
FOD* Q4Call::Fod() const { return controller.fod_; }
CPDAF* Q4Call::Pdaf() const { return controller.pdaf_; }
double Q4Call::SecondsNow() const {
  return static_cast<double>(IspTimeCodeGet()) / IspTimestampFrequency();
}

CAFVelmo* Q4Call::FocusOf(unsigned long other) const {
  return other < controller.ChannelCountGet() ? controller.imageFlow_->AFGet(other) : nullptr;
}

CICBase* Q4Call::CaptureOf(unsigned long other) const {
  const sDSCChannelInfo* record = controller.ChannelInfoGet(other);
  return record != nullptr ? record->captureFilter : nullptr;
}

CAWBVelmo* Q4Call::WhiteBalanceOf(unsigned long other) const {
  return other < controller.ChannelCountGet() ? controller.imageFlow_->AWBGet(other) : nullptr;
}

unsigned long Q4Call::MasterChannelOf(unsigned long other) const {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  return configurator != nullptr ? configurator->MasterChannelGet(static_cast<uint32_t>(other))
                                 : other;
}

unsigned long Q4Call::StatsMasterOf(unsigned long other) const {
  const CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (configurator == nullptr || configurator->StatsMasterModeGet() == 0) return other;
  return configurator->StatsMasterGet();
}

uint32_t Q4Call::GroupMaskOf(unsigned long other) const {
  return controller.GroupMask(static_cast<uint32_t>(other));
}

int Q4Call::BaseLayer() {
  return controller.CDSControllerBase::ChannelCommand(&Command(), length, raw.replyLength, detail,
                                                      false);
}

}  // namespace q6isp::controller::q4
