// The class model's decision and the activity machine's smoothing, on small made-up models.
#include <cmath>

#include <gtest/gtest.h>

#include "zizov/motion/classifier/TZActivityStateMachine.h"
#include "zizov/motion/classifier/TZCadenceStateMachine.h"
#include "zizov/motion/classifier/TZClassModel.h"
#include "zizov/motion/classifier/TZClassifierContext.h"

namespace tz {
namespace {

/// A model whose class k scores a unit Gaussian about feature 0 = centres[k], weights as given.
TZClassModelData Model(const std::array<float, kClassCount>& centres) {
  // Everything not set below stays zero, so only feature 0 reaches the first projected value and
  // the other projected values are zero for every input. With unit weights and equal priors, the
  // distance from feature 0 to a centre alone decides a first window.
  TZClassModelData m{};
  // The position in this list is the class index used by the centres: 3 and 4 are the vehicle
  // codes 0x71000 and 0x81000, 5 is 0x40, 6 is 0x10 and 7 is 0x20.
  m.codes = {0x20080, 0x30000, 0x50080, 0x71000, 0x81000, 0x40, 0x10, 0x20, 0xC};
  m.projection[0][0] = 1;
  for (size_t k = 0; k < kClassCount; ++k) {
    m.classes[k].mean[0] = centres[k];
    m.classes[k].inverse_covariance[0][0] = 1;
    m.classes[k].weight = 1;
    m.default_prior[k] = 1.f / kClassCount;
  }
  return m;
}

TZFeatureVector At(float x) {
  TZFeatureVector f{};
  f[0] = x;
  return f;
}

TEST(ClassModel, TheLikelihoodIsTheGaussianOfTheProjectedFeatures) {
  const TZClassModelData data = Model({0, 100, 100, 100, 100, 100, 100, 100, 100});
  const TZClassModel model(data);
  // exp(-(y - mean)^2 / 2) for a unit inverse covariance.
  EXPECT_NEAR(model.likelihoods(At(1))[0], std::exp(-0.5), 1e-6);
  // Two units from the centre gives exp(-2), about 0.135, against 0.607 at one unit.
  EXPECT_NEAR(model.likelihoods(At(2))[0], std::exp(-2.0), 1e-6);
}

// In the walker and vehicle case the likelihoods of classes 4, 5 and 6 are about 0.956, 0.325 and
// 1, so their posteriors are 0.42, 0.14 and 0.44. No class wins alone, but the top two sum to
// 0.86, above 0.75, and the larger of them, the walker, is taken. With centres 100 away the
// likelihood exp(-5000) underflows to zero, so nobody close means that there is nothing to
// normalise.
TEST(ClassModel, DecisionsFollowThresholdsAndTheVehiclePairRule) {
  struct Case {
    const char* name;
    std::array<float, kClassCount> centres;
    uint32_t code;
  };
  // Classes 3 and 4 (two vehicle codes) share the centre 0: 0.5 each, not above the threshold,
  // but a vehicle pair summing to more than 0.75 is taken. A walker (0x10) beside a vehicle
  // likewise. Two on-foot classes beside each other are not a vehicle pair.
  const Case cases[] = {
      {"clear winner", {100, 100, 100, 100, 100, 100, 0, 100, 100}, 0x10},
      {"two vehicles", {100, 100, 100, 0, 0, 100, 100, 100, 100}, 0x71000},
      {"walker and vehicle", {100, 100, 100, 100, 0.3f, 1.5f, 0, 100, 100}, 0x10},
      {"walker and runner", {100, 100, 100, 100, 100, 0, 0, 100, 100}, 0},
      {"nobody close", {100, 100, 100, 100, 100, 100, 100, 100, 100}, 0},
  };
  for (const Case& c : cases) {
    const TZClassModelData data = Model(c.centres);
    // Each case needs a new model, because classify carries its posterior into the prior of the
    // next call.
    TZClassModel model(data);
    EXPECT_EQ(model.classify(At(0), 1'000'000), c.code) << c.name;
  }
}

TEST(ClassModel, AWindowWithoutADecisionRestoresTheDefaultPrior) {
  const TZClassModelData data = Model({100, 100, 100, 100, 100, 100, 0, 100, 100});
  TZClassModel model(data);
  ASSERT_EQ(model.classify(At(0), 1'000'000), 0x10u);
  EXPECT_GT(model.prior()[6], 0.99f);
  // Feature 50 lies 50 from class 6 and 50 from all the others, so each likelihood is exp(-1250),
  // which is zero in floating point. The prior of nearly 1 for class 6 cannot rescue that window
  // and is thrown away instead of being kept for the next one.
  EXPECT_EQ(model.classify(At(50), 3'560'000), 0u);
  EXPECT_TRUE(model.degenerate());
  EXPECT_EQ(model.prior(), data.default_prior);
}

TEST(ClassModel, APriorLeftAloneDecaysTowardTheDefault) {
  const TZClassModelData data = Model({100, 100, 100, 100, 100, 100, 0, 0.5f, 100});
  TZClassModel model(data);
  ASSERT_EQ(model.classify(At(0), 1'000'000), 0x10u);
  const float held = model.prior()[7];
  // 12.8 s plus 128 s: the prior keeps exp(-1) of itself.
  (void)model.classify(At(0.25f), 1'000'000 + 12'800'000 + 128'000'000);
  const float expected = float(std::exp(-1.0)) * held + (1 - float(std::exp(-1.0))) / 9;
  const float l6 = model.likelihoods(At(0.25f))[6], l7 = model.likelihoods(At(0.25f))[7];
  // Class 6 held 1 - held because the classes centred at 100 had no likelihood in the first
  // window. They regain some prior through the decay, but their likelihood is still zero, so they
  // drop out of the sum.
  const float p6 = float(std::exp(-1.0)) * (1 - held) + (1 - float(std::exp(-1.0))) / 9;
  EXPECT_NEAR(model.posterior()[7], expected * l7 / (expected * l7 + p6 * l6), 2e-3);
}

TEST(ClassModel, AStaticWindowResetsThePosteriorsToTheDefault) {
  const TZClassModelData data = Model({100, 100, 100, 100, 100, 100, 0, 100, 100});
  TZClassModel model(data);
  ASSERT_EQ(model.classify(At(0), 1'000'000), 0x10u);
  // The prior has to go back along with the posterior, or the earlier 0x10 decision would still
  // weigh on the window after the static one.
  model.resetPosterior();
  EXPECT_EQ(model.posterior(), data.default_prior);
  EXPECT_EQ(model.prior(), data.default_prior);
}

// The machine array lists Bluetooth, recent speed, recent steps and speed source in that order,
// while the flag bits are numbered differently; the first machine's vehicle flag has no entry in
// it. A speed report counts as recent at 1 s but not at 2 s, whereas source 16 still sets its own
// flag at 4 s. Comparing the whole flags value also proves that no other bit was set.
TEST(ClassifierContext, TheMachinesFlagsComeFromBitsFourOneThreeAndTwo) {
  using C = TZClassifierContext;
  constexpr uint64_t kNow = 100'000'000;
  struct Case {
    const char* name;
    bool bluetooth;
    C::Heard heard;
    uint8_t flags;
    std::array<uint8_t, 4> machine;
  };
  const Case cases[] = {
      {"nothing heard", false, {}, 0, {0, 0, 0, 0}},
      {"radio connected", true, {}, C::kBluetooth, {1, 0, 0, 0}},
      {"fast speed report, no steps",
       false,
       {.speed_source = 7, .speed_source_time = kNow - 1'000'000},
       C::kSpeedRecent,
       {0, 1, 0, 0}},
      {"stale speed report",
       false,
       {.speed_source = 7, .speed_source_time = kNow - 2'000'000},
       0,
       {0, 0, 0, 0}},
      {"eight steps 40 s ago",
       false,
       {.step_time = kNow - 40'000'000, .steps = 8},
       C::kStepsRecent,
       {0, 0, 1, 0}},
      {"speed source 16, steps just now",
       false,
       {.speed_source = 16, .speed_source_time = kNow - 4'000'000, .step_time = kNow, .steps = 3},
       C::kSpeedSource,
       {0, 0, 0, 1}},
      {"first machine in a vehicle", false, {.first_code = 0x1000}, C::kFirstVehicle, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    C context;
    context.setBluetooth(c.bluetooth);
    context.update(kNow, c.heard);
    EXPECT_EQ(context.flags(), c.flags) << c.name;
    EXPECT_EQ(context.machineFlags(), c.machine) << c.name;
  }
}

TEST(ClassifierContext, BitThreeCountsOnlyTheStepsOfTheLast45Seconds) {
  // A window every 2.56 s; each hears the steps counted up to the window before it. Eight steps
  // in the first window, none for a minute, then one, then eight more.
  constexpr uint64_t kWindow = 2'560'000;
  TZClassifierContext context;
  // The step count passed in is a running total since the start, so the context must compare it
  // with earlier windows to find the recent steps. The calls share one context and must therefore
  // come in rising order of k.
  const auto window = [&](int k, int32_t steps, int last_step_window) {
    context.update(k * kWindow, {.step_time = last_step_window * kWindow, .steps = steps});
    return (context.flags() & TZClassifierContext::kStepsRecent) != 0;
  };
  EXPECT_FALSE(window(1, 0, 0));
  EXPECT_TRUE(window(2, 8, 1)) << "8 steps by 2.56 s";
  for (int k = 3; k <= 18; ++k) EXPECT_TRUE(window(k, 8, 1)) << "46.08 s: 2.56 s is 43.52 s ago";
  EXPECT_FALSE(window(19, 8, 1)) << "48.64 s: the eight steps are over 45 s old";
  for (int k = 20; k <= 24; ++k) EXPECT_FALSE(window(k, 8, 1));
  // The total of 9 less the 8 steps that have aged out leaves one. In window 26 the total is 17,
  // which leaves nine and sets the flag again.
  EXPECT_FALSE(window(25, 9, 24)) << "one step within 45 s, though nine since start";
  EXPECT_TRUE(window(26, 17, 25)) << "nine steps within 45 s";
}

// The rest is decided by the window before, and it needs both the radio and the recent speed. The
// vehicle case has speed without the radio and so does not rest. The radio setting persists
// between updates, while speed must be heard anew in each one, which is why the rest lasts a
// single window here.
TEST(ClassifierContext, AccumulatorsRestAfterAWindowWithTheFirstTwoMachineFlags) {
  constexpr uint64_t kNow = 100'000'000;
  const TZClassifierContext::Heard fast{.speed_source = 7, .speed_source_time = kNow};
  // Bit 0 (a vehicle code of the first machine) is not a machine flag: it does not rest them.
  TZClassifierContext vehicle;
  vehicle.update(kNow, {.first_code = 0x1000, .speed_source = 7, .speed_source_time = kNow});
  vehicle.update(kNow + 2'560'000, {});
  EXPECT_FALSE(vehicle.accumulatorsRest());

  TZClassifierContext radio;
  radio.setBluetooth(true);
  radio.update(kNow, fast);
  EXPECT_FALSE(radio.accumulatorsRest()) << "the window before had no flags";
  radio.update(kNow + 1'000'000, {});
  EXPECT_TRUE(radio.accumulatorsRest());
  radio.update(kNow + 2'000'000, {});
  EXPECT_FALSE(radio.accumulatorsRest()) << "the window before heard no speed";
}

// The 20 passed to start is the number of static events that walking absorbs. The loop uses them
// all up, and the 21st moves the machine to state 1 with code 0x4.
TEST(ActivityStateMachine, AWalkerStaysWalkingForTwentyStaticWindows) {
  TZActivityStateMachine machine;
  machine.start(20, 117);
  machine.post(1);  // Unknown.
  machine.post(2);  // Walking.
  ASSERT_EQ(machine.state(), 2);
  for (int window = 1; window <= 20; ++window) {
    machine.post(4);
    ASSERT_EQ(machine.state(), 2) << window;
  }
  machine.post(4);
  EXPECT_EQ(machine.state(), 1);
  EXPECT_EQ(machine.output().code, 0x4u);
}

// An event without a row is dropped: state 0 ignores event 9 and keeps its output code 0x2, while
// event 7 does have a row there and leads to state 6.
TEST(ActivityStateMachine, OnlyEventsWithARowMoveIt) {
  TZActivityStateMachine machine;
  machine.start(20, 117);
  EXPECT_EQ(machine.state(), 0);
  machine.post(9);  // A vehicle event that state 0 has no row for.
  EXPECT_EQ(machine.state(), 0);
  EXPECT_EQ(machine.output().code, 0x2u);
  machine.post(7);
  EXPECT_EQ(machine.state(), 6);
  EXPECT_TRUE(machine.output().vehicle);
  EXPECT_EQ(machine.output().vehicle_sub_kind, 2u);
}

/// Drives a new cadence machine into `state` (1 waiting, 2 paused, 3 counting).
void DriveTo(TZCadenceStateMachine& m, uint8_t state) {
  // The route is always 1, then 3, then 2, because a pause is entered from counting. Arriving in
  // state 2 has already used one window without steps, which matters to tests that count quiet
  // windows.
  m.post(TZCadenceStateMachine::kToShortWindow);
  if (state >= 2) m.post(TZCadenceEvent{.steps = 2, .low_band = 3});
  if (state == 2) m.post(TZCadenceEvent{.steps = 0, .low_band = 3});
}

// The order of the guards shows where several could hold: a still window ends counting with reason
// 5 even though it has five steps. Where no row fires, the reason from DriveTo remains, so 6 after
// three steps in state 3 is the reason it entered with, and 0 in state 1 means nothing has moved
// it since. Waiting can also end on candidates without steps, but only with far more low-band
// power: 325 is enough and 300 is not.
TEST(CadenceStateMachine, EachWindowMovesItByTheFirstRowWhoseGuardHolds) {
  struct Case {
    uint8_t from;
    TZCadenceEvent window;
    uint8_t to, reason;
  };
  const Case cases[] = {
      {1, {.steps = 2, .low_band = 3}, 3, 6},
      {1, {.steps = 2, .low_band = 2.25f}, 1, 0},  // Too little low-band power.
      {1, {.steps = 2, .low_band = 3, .still = 1}, 1, 0},
      {1, {.steps = 0, .candidates = 2, .low_band = 325}, 3, 7},
      {1, {.steps = 0, .candidates = 2, .low_band = 300}, 1, 0},
      {3, {.steps = 5, .low_band = 3, .still = 1}, 1, 5},  // Stillness first.
      {3, {.steps = 0, .low_band = 1}, 1, 10},
      {3, {.steps = 0, .low_band = 3}, 2, 12},
      {3, {.steps = 3, .low_band = 3}, 3, 6},  // No row: unchanged.
      {2, {.steps = 0, .low_band = 3, .still = 1}, 1, 4},
      {2, {.steps = 1, .low_band = 0}, 3, 8},
      {2, {.steps = 0, .low_band = 1}, 1, 9},
      {2, {.steps = 0, .low_band = 3}, 2, 12},
  };
  for (const Case& c : cases) {
    TZCadenceStateMachine m;
    DriveTo(m, c.from);
    ASSERT_EQ(m.state(), c.from);
    m.post(c.window);
    EXPECT_EQ(m.state(), c.to) << int(c.from) << " steps " << c.window.steps;
    EXPECT_EQ(m.reason(), c.reason) << int(c.from) << " steps " << c.window.steps;
    // The state is in the low byte and the reason in the byte above, so state 3 with reason 6
    // reads 0x603.
    EXPECT_EQ(m.code(), c.to | c.reason << 8);
  }
}

// The reason equals the state that was left, so a reader of the idle state can still tell what the
// long window interrupted.
TEST(CadenceStateMachine, TheLongWindowReturnsEveryStateToIdleWithItsOwnReason) {
  for (uint8_t from : {1, 2, 3}) {
    TZCadenceStateMachine m;
    DriveTo(m, from);
    m.post(TZCadenceStateMachine::kToLongWindow);
    EXPECT_EQ(m.state(), 0);
    EXPECT_EQ(m.reason(), from);
  }
}

TEST(CadenceStateMachine, IdleIgnoresWindowsUntilTheShortWindowStarts) {
  TZCadenceStateMachine m;
  m.post(TZCadenceEvent{.steps = 4, .low_band = 500});
  m.post(TZCadenceStateMachine::kToLongWindow);
  EXPECT_EQ(m.state(), 0);
  // Applying a change that carries an event has the same effect as posting that event; without
  // one, as below, it returns the machine to idle and clears the quiet count.
  m.apply({.applied = true, .event = TZCadenceStateMachine::kToShortWindow});
  EXPECT_EQ(m.state(), 1);
  m.post(TZCadenceEvent{.steps = 4, .low_band = 500});
  EXPECT_EQ(m.state(), 3);
  m.apply({.applied = true});  // A restart without a change of window.
  EXPECT_EQ(m.state(), 0);
  EXPECT_EQ(m.quietWindows(), 0u);
}

TEST(CadenceStateMachine, APauseEndsAfterSixWindowsWithoutSteps) {
  TZCadenceStateMachine m;
  // The low band of 3 used throughout keeps the pause clear of its low-power exit, reason 9, so
  // only the count of quiet windows can end it.
  DriveTo(m, 2);  // Entered on its first quiet window.
  for (int window = 2; window <= 5; ++window) {
    m.post(TZCadenceEvent{.steps = 0, .low_band = 3});
    ASSERT_EQ(m.state(), 2) << window;
  }
  m.post(TZCadenceEvent{.steps = 0, .low_band = 3});
  EXPECT_EQ(m.state(), 1);
  EXPECT_EQ(m.reason(), 11);
  // A window with steps clears the count.
  TZCadenceStateMachine other;
  DriveTo(other, 2);
  EXPECT_EQ(other.quietWindows(), 1u);
  other.post(TZCadenceEvent{.steps = 1, .low_band = 3});
  EXPECT_EQ(other.quietWindows(), 0u);
}

}  // namespace
}  // namespace tz
