// Which calibration becomes current. Offers of fitted calibrations, flagged field samples, the
// vehicle flag and the host's reset and seed drive a four-state machine; its actions publish
// records through the owner's hook and feed the candidate history, whose consensus becomes the
// accepted calibration.
//
//   0 start: no decision yet, also after a reset or restart
//   3 provisional: a first calibration has been published
//   2 accepted: a calibration has been confirmed
//   1 suspect: the current calibration no longer fits the field
//
// Times are µs of the always-on timebase.
#pragma once
#include <cstdint>

#include "zizov/motion/Shared/Motion/compass/TZCalibrationHistory.h"
#include "zizov/motion/Shared/Motion/compass/TZFieldSampler.h"
#include "zizov/motion/Shared/Motion/math/TZVector.h"
#include "zizov/motion/events/TZStateMachine.h"
#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

class TZCompassCalibrationMachine {
 public:
  enum State : uint8_t { kStart = 0, kSuspect = 1, kAccepted = 2, kProvisional = 3 };
  enum Event : uint8_t {
    kOffer = 1,
    kTaken = 2,
    kFlagged = 3,
    kVehicle = 4,
    kReset = 5,
    kSeed = 6
  };

  /// The publication hook and the reset callback.
  class Owner {
   public:
    virtual void publish(const CalibrationRecord& record) = 0;
    virtual void restarted(uint64_t time) = 0;

   protected:
    ~Owner() = default;
  };

  static constexpr float kInitialMagnitude = 48.0f;  ///< µT.

  explicit TZCompassCalibrationMachine(TZFieldSampler& sampler) : sampler_(sampler) {}
  void setOwner(Owner* owner) { owner_ = owner; }

  /// A fit that passed the module's checks; `direction`: its samples share one direction.
  void offer(const CalibrationRecord& record, uint64_t time, bool direction);
  /// Flagged field samples: level 2 when they outnumber the used samples, else 1.
  void flagged(uint8_t level, uint64_t time);
  void vehicleChanged(bool in_vehicle);
  void reset(uint64_t time);
  void seed(const CalibrationRecord& record);

  void setMagnitude(float microtesla) { magnitude_ = microtesla; }
  float magnitude() const { return magnitude_; }
  uint8_t state() const { return machine_.state(); }
  const CalibrationRecord& published() const { return published_; }
  /// The quality of what was last published; the current quality is the selection's.
  float quality() const { return quality_; }
  bool seeded() const { return seed_taken_ != 0 && seed_current_ != 0; }
  /// No fit is offered before this time.
  uint64_t holdOff() const { return hold_off_; }
  const TZCalibrationHistory& history() const { return history_; }

 private:
  struct Offer {
    const CalibrationRecord* record;
    uint64_t time;
    bool direction;
  };
  struct Timed {
    const CalibrationRecord* record;
    uint8_t level;
    uint64_t time;
  };

  static const TZStateMachine::Row kRows[24];
  static TZCompassCalibrationMachine& Of(TZStateMachine& machine) {
    return machine.owner<TZCompassCalibrationMachine>();
  }

  // Guards.
  static bool StillFits(TZStateMachine& m, const void* a);
  static bool OfferBetter(TZStateMachine& m, const void* a);
  static bool NoLongerFits(TZStateMachine& m, const void* a);
  static bool FitsNewest(TZStateMachine& m, const void* a);
  static bool LongUndecided(TZStateMachine& m, const void* a);
  static bool PoorUndecided(TZStateMachine& m, const void* a);
  static bool DirectionAgrees(TZStateMachine& m, const void* a);
  static bool SpreadSmall(TZStateMachine& m, const void* a);
  static bool GoodEnough(TZStateMachine& m, const void* a);
  static bool VehicleStarted(TZStateMachine& m, const void* a);

  // Actions.
  static int PublishProvisional(TZStateMachine& m, const void* a);
  static int PublishSeed(TZStateMachine& m, const void* a);
  static int AcceptOffer(TZStateMachine& m, const void* a);
  static int PublishOffer(TZStateMachine& m, const void* a);
  static int Tighten(TZStateMachine& m, const void* a);
  static int OfferToHistory(TZStateMachine& m, const void* a);
  static int PublishTaken(TZStateMachine& m, const void* a);
  static int RestartPublishing(TZStateMachine& m, const void* a);
  static int Restart(TZStateMachine& m, const void* a);

  CalibrationRecord WithQuality(const CalibrationRecord& record, uint8_t mode) const;
  float CurrentResidual() const;
  float CurrentQuality() const;
  bool BothSeeded() const { return seeded(); }
  void Publish(const CalibrationRecord& record, bool seed = false);
  bool TakeIntoHistory(const Offer& offer);
  void RestartWith(uint8_t level, uint64_t time, bool publish);

  TZFieldSampler& sampler_;
  Owner* owner_ = nullptr;
  TZStateMachine machine_{kRows, kStart, 8, this};
  TZCalibrationHistory history_;
  CalibrationRecord published_{};
  float quality_ = 0.0f;
  uint64_t accepted_ = 0;
  uint8_t seed_taken_ = 0;    ///< A seed was taken since the last restart.
  uint8_t seed_current_ = 0;  ///< The seed is what is published.
  uint8_t present_ = 0;
  Vector3 reference_{};  ///< Unset while zero.
  float magnitude_ = kInitialMagnitude;
  uint64_t hold_off_ = 0;
  uint64_t last_restart_ = 0;
};

}  // namespace tz
