// The motion modules around the gyro bias: an estimator with a linear temperature model, one with
// a segmented table model, and the report of the current bias to the host.
#pragma once

#include "zizov/motion/Shared/Motion/bias/TZBiasModel.h"
#include "zizov/motion/modules/TZGyroBiasEstimator.h"
#include "zizov/motion/service/TZMotionModule.h"

namespace tz {

/// Commands 4, 6 and 10.
class TZLinearBiasModule final : public TZMotionModule, public TZGyroBiasEstimator {
 public:
  static constexpr uint8_t kFitCommand = 10;

  void start(RunLoop& loop, TZSPUService& service) override { startEstimator(loop, service); }
  void command(spu::Bytes command) override;

 private:
  void evaluateModel() override;
  void TakeFit(const LinearBiasCommand& command);

  bool has_fit_ = false;
  LinearBiasFit fit_;
};

/// Commands 4, 6 and 22.
class TZTableBiasModule final : public TZMotionModule, public TZGyroBiasEstimator {
 public:
  static constexpr uint8_t kTableCommand = 22;

  void start(RunLoop& loop, TZSPUService& service) override { startEstimator(loop, service); }
  void command(spu::Bytes command) override;

 private:
  void evaluateModel() override;
  void TakeTable(const BiasTableCommand& command);

  bool has_table_ = false;
  BiasTable table_;
};

/// Report 29, at most once a second; command 21 {on} demands the bias.
class TZGyroBiasReport final : public TZMotionModule {
 public:
  static constexpr uint8_t kCommand = 21;
  static constexpr uint64_t kSpacing = 1'000'000;  ///< µs.

  void start(RunLoop& loop, TZSPUService& service) override;
  void command(spu::Bytes command) override;

 private:
  void OnBias();

  TZSPUService* service_ = nullptr;
  bool reported_ = false;
  uint64_t last_report_ = 0;
  TZEventValue<GyroBiasRecord> bias_{EventId::kGyroBias};
};

}  // namespace tz
