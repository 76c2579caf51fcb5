/*
 * Applies the host's temperature models of the gyro bias to the estimator, and reports the
 * resulting bias back to the host. A model module takes its own command code and passes other
 * codes to the estimator. A new model shifts the estimate by the difference between the new and
 * old predictions, replaces the old model and is evaluated at once. The report module follows the
 * bias event and thins it out.
 */
#include "zizov/motion/modules/TZBiasModules.h"

#include <array>
#include <cstring>

#include "zizov/motion/events/TZLog.h"
#include "zizov/motion/service/TZSPUService.h"

namespace tz {

// The linear model.

void TZLinearBiasModule::command(spu::Bytes command) {
  if (static_cast<uint8_t>(command[0]) == kFitCommand) {
    TakeFit(*base::Load<LinearBiasCommand>(command));
  } else {
    estimatorCommand(command);
  }
}

void TZLinearBiasModule::TakeFit(const LinearBiasCommand& command) {
  const LinearBiasFit fit = LinearBiasFit::From(command);
  TZ_LOG(1, "GyroBiasFit [%f %f %f] + [%f %f %f]", fit.slope[0], fit.slope[1], fit.slope[2],
         fit.intercept[0], fit.intercept[1], fit.intercept[2]);
  TZ_LOG(2, "SENSOR,GyroBiasEstimator,slope.x,%f,.y,%f,.z,%f,intercept.x,%f,.y,%f,.z,%f,hours,%u",
         fit.slope[0], fit.slope[1], fit.slope[2], fit.intercept[0], fit.intercept[1],
         fit.intercept[2], unsigned{fit.age_hours});
  // The shift needs both predictions, so it comes before fit_ is overwritten: 0.01 from the old
  // fit and 0.03 from the new one at this temperature give 0.02. A first fit has no predecessor to
  // differ from.
  if (has_fit_ && hasTemperature()) {
    shiftBias(fit.predict(temperature()) - fit_.predict(temperature()));
  }
  fit_ = fit;
  has_fit_ = true;
  evaluateModel();
}

// The fit and the first temperature may arrive in either order; whichever comes second gets past
// this check.
void TZLinearBiasModule::evaluateModel() {
  if (!has_fit_ || !hasTemperature()) return;
  const float t = temperature();
  const Vector3 tbias = fit_.predict(t);
  TZ_LOG(2, "SENSOR,GyroBiasEstimator,temperature,%f,bias.x,%f,.y,%f,.z,%f", t, tbias[0], tbias[1],
         tbias[2]);
  setModelBias(tbias, fit_.unreliable(t), LinearBiasFit::kError);
}

// The table model.

void TZTableBiasModule::command(spu::Bytes command) {
  if (static_cast<uint8_t>(command[0]) == kTableCommand) {
    TakeTable(*base::Load<BiasTableCommand>(command));
  } else {
    estimatorCommand(command);
  }
}

void TZTableBiasModule::TakeTable(const BiasTableCommand& command) {
  // A first table resets the filter's fit instead of shifting it. A repeat of the same model
  // causes no shift, but is still stored and evaluated.
  if (!has_table_) {
    resetFit();
  } else if (hasTemperature() && !table_.sameModel(command)) {
    const BiasTable next{command};
    shiftBias(next.predict(temperature()) - table_.predict(temperature()));
  }
  table_.command = command;
  has_table_ = true;
  evaluateModel();
}

void TZTableBiasModule::evaluateModel() {
  if (!has_table_ || !hasTemperature()) return;
  const float t = temperature();
  const Vector3 tbias = table_.predict(t);
  const float error = table_.error(t);
  TZ_LOG(2, "SENSOR,GyroBiasEstimator,temperature,%f,bias.x,%f,.y,%f,.z,%f,error,%f", t, tbias[0],
         tbias[1], tbias[2], error);
  setModelBias(tbias, table_.unreliable(t), error);
}

// Report 29.

void TZGyroBiasReport::start(RunLoop& loop, TZSPUService& service) {
  service_ = &service;
  bias_.subscribeOn<&TZGyroBiasReport::OnBias>(loop, this);
  bias_.listen();
}

void TZGyroBiasReport::command(spu::Bytes command) {
  if (static_cast<uint8_t>(command[0]) != kCommand) return;
  if (command[1] != std::byte{0}) {
    bias_.arm();
  } else {
    bias_.listen();
  }
}

void TZGyroBiasReport::OnBias() {
  const uint64_t now = SPU_get_current_timestamp().count();
  // Records inside the spacing are dropped, not queued: after a report at 5,000,000 µs, one at
  // 5,400,000 is passed over. reported_ lets the first through whatever the clock says.
  if (reported_ && now - last_report_ < kSpacing) return;
  const GyroBiasRecord record = bias_.latest();
  const spu::Bytes bytes = base::BytesOf(record);
  std::array<std::byte, 32> report{};
  report[0] = std::byte{29};
  report[1] = bytes[offsetof(GyroBiasRecord, ready)];
  // The record's first 24 bytes go to bytes 4 to 27 as they lie in memory, so reordering
  // GyroBiasRecord's leading fields changes what the host receives.
  std::memcpy(report.data() + 4, bytes.data(), 24);
  std::memcpy(report.data() + 28, bytes.data() + offsetof(GyroBiasRecord, temperature), 4);
  service_->sendReport(report);
  reported_ = true;
  last_report_ = now;
}

}  // namespace tz
