/*
 * Works through callbacks on the run loop: parameters pass through the model into the extractor,
 * and a window signal makes the model read whatever the extractor measured last.
 */
#include "zizov/motion/classifier/features/TZOnBodyModule.h"

#include "zizov/motion/classifier/features/TZSpectralExtractor.h"

namespace tz {

void TZOnBodyModule::start(RunLoop& loop, TZSPUService&) {
  ClassifierExtractors().add(extractor_);
  parameters_.subscribeOn<&TZOnBodyModule::OnParameters>(loop, this);
  parameters_.listen();
  window_.subscribeOn<&TZOnBodyModule::OnWindow>(loop, this);
  window_.listen();
}

void TZOnBodyModule::OnParameters() { model_.setParameters(parameters_.latest(), extractor_); }

void TZOnBodyModule::OnWindow() { Publish(EventId::kOnBodyState, model_.step(extractor_)); }

}  // namespace tz
