// The on-body module: registers its extractor with the classifier, takes the host's parameters
// from the on-body-parameters event and, at every classifier window (the on-body-model event),
// publishes the decision on the on-body-state event.
#pragma once

#include "zizov/motion/classifier/features/TZOnBodyExtractor.h"
#include "zizov/motion/classifier/features/TZOnBodyModel.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/service/TZMotionModule.h"

namespace tz {

class TZOnBodyModule final : public TZMotionModule {
 public:
  void start(RunLoop& loop, TZSPUService& service) override;

 private:
  void OnParameters();
  void OnWindow();

  TZOnBodyExtractor extractor_;
  TZOnBodyModel model_;
  TZEventValue<TZOnBodyParameters> parameters_{EventId::kOnBodyParameters};
  TZEventSignal window_{EventId::kOnBodyModel};
};

}  // namespace tz
