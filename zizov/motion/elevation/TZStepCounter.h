// The pedometer: turns the classifier's step summaries into the step-count records that the
// motion service reports. While the host sleeps an unchanged record is only kept, unless step
// extras arrived since; a record kept unpublished goes out before the next one.
#pragma once

#include <array>

#include "zizov/motion/classifier/TZClassifierRecords.h"
#include "zizov/motion/events/TZEvent.h"
#include "zizov/motion/service/TZMotionModule.h"
#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

class TZStepCounter final : public TZMotionModule {
 public:
  void start(RunLoop& loop, TZSPUService& service) override;

 private:
  void OnSummary();
  void OnExtras();
  static StepCountRecord RecordOf(const TZStepSummary& summary);
  static bool Same(const StepCountRecord& a, const StepCountRecord& b);

  TZSPUService* service_ = nullptr;
  TZEventValue<TZStepSummary> summary_{EventId::kStepSummary};
  TZEventValue<StepExtras> extras_{EventId::kStepExtras};
  uint32_t extra_publications_ = 0;
  StepCountRecord stored_{};
  bool stored_published_ = true;
  bool any_ = false;
};

}  // namespace tz
