/*
 * Models a lens moved by coils, brought up to date only when something reads or changes it.
 * RegisterFace passes whole words to WriteRegister and ReadRegister; FrameFace answers from Frame
 * and gives a finished write to TakeFastFrame. Without a plant, the focus decays exponentially
 * from lens_ since lensAt_, and the stabiliser follows its drive at once; an axis with a plant is
 * integrated from plantsAt_. Code that changes an input must therefore call Advance, and Settle
 * too if the focus is affected, before storing the new value, or the past interval would be
 * replayed under it.
 */
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "q6isp/drivers/FOCUS/ad584x/wire/ad5842_guard.h"
#include "q6isp/drivers/FOCUS/ad584x/wire/ad584x.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

int16_t DriveOf(uint16_t word) {
  return static_cast<int16_t>(ad584x::drive::kValue.signed_in(word));
}

/// A 12-bit two's-complement sample, rounded and held in range.
uint16_t Sample(double value) {
  const long rounded = std::clamp(std::lround(value), -2048L, 2047L);
  return static_cast<uint16_t>(rounded) & 0xFFF;
}

// Both values must already fit 12 bits, since they share the middle byte: 0xABC and 0x123 pack as
// AB C1 23.
void PutPair(std::vector<uint8_t>& frame, size_t at, uint16_t first, uint16_t second) {
  frame[at] = static_cast<uint8_t>(first >> 4);
  frame[at + 1] = static_cast<uint8_t>(((first & 0xF) << 4) | (second >> 8));
  frame[at + 2] = static_cast<uint8_t>(second & 0xFF);
}

}  // namespace

Ad584xChip::Ad584xChip(Board& board, const Ad584xVariant& variant, bool strapped,
                       const Ad584xModule& module)
    : board_(board),
      variant_(variant),
      module_(module),
      address_(strapped || variant.fixedAlternate ? ad584x::kAlternateAddress : ad584x::kAddress) {
  registers_[ad584x::reg::kRevision] = 1;
  registers_[ad584x::reg::kInnerLoopMode] = 0x0003;  // both loops open
  // Must follow the register set-up, because RestUm reads the drive through the registers. With no
  // drive and gravity at 1 g, the lens starts at neutralUm.
  lens_ = RestUm();
}

void Ad584xChip::Attach(I2cBus& bus) {
  bus.Attach(address_, registerFace_);
  bus.Attach(address_ + 1, frameFace_);
}

void Ad584xChip::HoldLens(double um) {
  Advance();
  held_ = true;
  lens_ = um;
  lensAt_ = board_.now();
}

void Ad584xChip::ReleaseLens() {
  Advance();
  // Settles while held_ is still true, so lens_ stays at the held height and lensAt_ becomes the
  // moment of release. Clearing held_ first would count the time spent held as settling time.
  Settle();
  held_ = false;
  // The plant stood still during the hold, so it has to be moved to where the fixture left the
  // lens.
  if (SecondOrderPlant* focus = PlantOf(Axis::kFocus)) focus->Place(lens_);
}

bool Ad584xChip::focusLoopClosed() const { return (reg(ad584x::reg::kInnerLoopMode) & 0x2) == 0; }

int16_t Ad584xChip::focusDrive() const {
  if (coilsOff_) return 0;
  // With the loop closed, the target register's value serves as the drive. Registers keep the raw
  // word, so the limit is applied here on each use.
  const int16_t drive =
      DriveOf(reg(focusLoopClosed() ? ad584x::reg::kFocusTarget : ad584x::reg::kFocusDrive));
  return std::clamp<int16_t>(drive, -kDriveLimit, kDriveLimit);
}

int16_t Ad584xChip::Saturate(int16_t drive) {
  // The flag stays set until ClearDriveSaturated: 1023 passes unflagged, while 1024 becomes 1023
  // and sets it.
  if (drive < -kDriveLimit || drive > kDriveLimit) driveSaturated_ = true;
  return std::clamp<int16_t>(drive, -kDriveLimit, kDriveLimit);
}

double Ad584xChip::GravityNow() const {
  if (shakeG_ == 0) return gravity_;
  // The phase runs from board time zero, not from the call to Shake. With 0.5 g at 8 Hz over a
  // gravity of 1, the value at 31.25 ms is 1.5.
  return gravity_ + shakeG_ * std::sin(2 * std::numbers::pi * shakeHz_ * InSeconds(board_.now()));
}

void Ad584xChip::Advance() {
  const double seconds = InSeconds(board_.now() - plantsAt_);
  // Moves on even when the focus is held or no axis has a plant, so that time is not integrated
  // later.
  plantsAt_ = board_.now();
  const double g = GravityNow();
  if (SecondOrderPlant* focus = PlantOf(Axis::kFocus); focus != nullptr && !held_) {
    const double current = focusDrive() / kAd584xCountsPerMa;
    const double driven = module_.neutralUm + module_.sensitivityUmPerMa * current;
    focus->Advance(focus->RestFor(driven, 1.0 - g), seconds);
  }
  const std::array<double, 2> driven = StaticStabiliserUm();
  for (const Axis axis : {Axis::kX, Axis::kY}) {
    SecondOrderPlant* plant = PlantOf(axis);
    if (plant == nullptr) continue;
    const double input = driven[axis == Axis::kX ? 0 : 1];
    // Only the shaking part reaches X and Y; steady gravity gives them no sag.
    plant->Advance(plant->RestFor(input, shakeG_ != 0 ? g - gravity_ : 0.0), seconds);
  }
}

void Ad584xChip::SetPlant(Axis axis, const PlantParameters& parameters) {
  Advance();
  // Read before emplace, which discards the old plant and its position. Placing the new plant
  // there keeps the lens from jumping.
  const LensPosition now = Position();
  auto& plant = plants_[static_cast<size_t>(axis)];
  plant.emplace(parameters);
  plant->Place(axis == Axis::kFocus ? now.focus : axis == Axis::kX ? now.x : now.y);
}

void Ad584xChip::Shake(double g, double hz) {
  Advance();
  Settle();
  shakeG_ = g;
  shakeHz_ = hz;
}

void Ad584xChip::ThermalShutdown() {
  // The motion so far is worked out with the coils still on; from here focusDrive returns 0 and
  // the focus heads for its undriven rest.
  Advance();
  Settle();
  thermalTripped_ = true;
  coilsOff_ = true;
}

Ad584xChip::LensPosition Ad584xChip::Position() {
  const std::array<double, 2> across = stabiliserUm();
  return {lensUm(), across[0], across[1]};
}

double Ad584xChip::RestUm() const {
  const double current = focusDrive() / kAd584xCountsPerMa;
  // The sag term counts from the 1 g position: it is zero at 1 g, one halfSagUm at 0 g and two at
  // -1 g.
  return module_.neutralUm + (1.0 - gravity_) * module_.halfSagUm +
         module_.sensitivityUmPerMa * current;
}

// A hold wins over a plant, and a plant over the exponential.
double Ad584xChip::lensUm() {
  if (held_) return lens_;
  if (SecondOrderPlant* focus = PlantOf(Axis::kFocus)) {
    Advance();
    return focus->position();
  }
  const double elapsedMs = InSeconds(board_.now() - lensAt_) * 1000.0;
  const double rest = RestUm();
  // After one settleMs about 37% of the distance remains: 100 µm from rest becomes 36.8 µm. The
  // rest comes from the present inputs, which is why Settle must run before they change.
  return rest + (lens_ - rest) * std::exp(-elapsedMs / module_.settleMs);
}

void Ad584xChip::Settle() {
  // lensUm measures from the old lensAt_, so the position has to be taken before the time is
  // reset.
  lens_ = lensUm();
  lensAt_ = board_.now();
}

std::array<double, 2> Ad584xChip::stabiliserUm() {
  Advance();
  // An axis without a plant keeps this value, reached with no delay; a plant's position replaces
  // it below.
  std::array<double, 2> position = StaticStabiliserUm();
  for (const Axis axis : {Axis::kX, Axis::kY}) {
    if (SecondOrderPlant* plant = PlantOf(axis))
      position[axis == Axis::kX ? 0 : 1] = plant->position();
  }
  return position;
}

std::array<double, 2> Ad584xChip::StaticStabiliserUm() const {
  if (coilsOff_) return {0, 0};
  const auto& b = module_.positionPerDrive;
  return {b[0][0] * stabiliserDrive_[0] + b[0][1] * stabiliserDrive_[1],
          b[1][0] * stabiliserDrive_[0] + b[1][1] * stabiliserDrive_[1]};
}

double Ad584xChip::SelfCoupling(double drive) const {
  const double low = module_.selfCouplingLower;
  const double high = module_.selfCouplingUpper;
  const double n = module_.selfCouplingNegative;
  const double p = module_.selfCouplingPositive;
  if (drive <= low) return n;
  if (drive >= high) return p;
  // Between the limits the coefficient runs linearly from n to p, and halfway it is their mean. If
  // the limits are equal, one of the returns above catches every drive, so there is no division by
  // zero.
  const double t = (drive - low) / (high - low);
  return p * t + (1.0 - t) * n;
}

std::vector<uint8_t> Ad584xChip::Frame() {
  // Filled at the AD5844's length so that the offsets below fit whatever the variant, then cut to
  // the variant's length at the end. The AD5842's 6 bytes thus leave out the temperature.
  std::vector<uint8_t> frame(ad584x::frame::kAD5844Length, 0);
  const std::array<double, 2> position = stabiliserUm();
  const auto& h = module_.hallPerPosition;
  std::array<uint16_t, 2> hall{};
  for (size_t axis = 0; axis < 2; ++axis) {
    hall[axis] =
        Sample(h[axis][0] * position[0] + h[axis][1] * position[1] +
               module_.emCoupling[axis] * stabiliserDrive_[axis] + module_.neutralHall[axis]);
  }
  if (coilsOff_) hall = {0, 0};
  PutPair(frame, ad584x::frame::kHall, hall[0], hall[1]);

  // The sensor's counts for the lens where it is: the larger root of c2 x^2 + c1 x + c0 - z.
  const auto [c0, c1, c2] = module_.sensorQuadratic;
  const double z = lensUm();
  // A zero c2 needs the linear form, as the root formula would divide by zero. With c0 = 0, c1 = 2
  // and c2 = 1, a lens at 3 gives (-2 + 4) / 2 = 1 count. The term under the root must not be
  // negative.
  const double counts =
      c2 == 0.0 ? (z - c0) / c1 : (-c1 + std::sqrt(c1 * c1 - 4.0 * c2 * (c0 - z))) / (2.0 * c2);
  const double drive = focusDrive();
  const double reading = counts + SelfCoupling(drive) * drive;
  const uint16_t aps = Sample(reading);
  // An over-temperature silences every Hall sensor of the chip, the focus position's too.
  if (coilsOff_) {
    PutPair(frame, ad584x::frame::kPositionSensor, 0, 0);
  } else {
    // With apsHalfDifference, a reading of 100 goes out as 100 and -100, or 0x064 and 0xF9C;
    // otherwise both samples are equal.
    PutPair(frame, ad584x::frame::kPositionSensor, aps,
            variant_.apsHalfDifference ? Sample(-reading) : aps);
  }

  // Truncated, not rounded: the AD5843 at 25 °C gives 1721.825, so 1721.
  const double code =
      std::trunc(variant_.temperatureCodeAtZero + variant_.temperatureCodePerC * temperature_);
  const auto temperature = static_cast<uint16_t>(std::clamp(code, 0.0, 4095.0));
  frame[ad584x::frame::kTemperature] = static_cast<uint8_t>(temperature >> 8);
  frame[ad584x::frame::kTemperature + 1] = static_cast<uint8_t>(temperature & 0xFF);
  frame.resize(variant_.frameLength);
  return frame;
}

uint16_t Ad584xChip::reg(uint8_t number) const {
  const auto found = registers_.find(number);
  return found != registers_.end() ? found->second : 0;
}

unsigned Ad584xChip::readsOf(uint8_t number) const {
  const auto found = reads_.find(number);
  return found != reads_.end() ? found->second : 0;
}

uint16_t Ad584xChip::ReadRegister(uint8_t number) {
  if (number == variant_.thermalRegister) {
    // The thermal bit is added to the answer only; the stored register does not change.
    return static_cast<uint16_t>(reg(number) | ad584x::kThermalShutdown.of(thermalTripped_));
  }
  switch (number) {
    case ad584x::reg::kIdentity:
      return variant_.id;
    case ad584x::reg::kControl: {
      const uint16_t value = reg(number);
      // The activity bits read as zero until the start register has been written, whatever was
      // stored.
      return started_ ? value : static_cast<uint16_t>(value & ~ad584x::kActiveMask);
    }
    default:
      return reg(number);
  }
}

void Ad584xChip::WriteRegister(uint8_t number, uint16_t value) {
  writes_.push_back({board_.now(), number, value});
  // Counts only if the access code is already stored, so the code has to be written first.
  if ((number == 0xB0 || number == 0xE0 || number == 0xC5) &&
      reg(ad584x::kTestModeAccess) == ad584x::kAD5842TestModeAccessCode) {
    ++guardedWrites_;
  }
  switch (number) {
    case ad584x::reg::kStart:
      started_ = true;
      break;
    case ad584x::reg::kStatus:
      // The time spent shut down is worked out with the coils off before they come back on.
      Advance();
      Settle();
      thermalTripped_ = false;  // the sticky status clears when written
      coilsOff_ = false;
      break;
    case ad584x::reg::kStabiliserDriveX:
      Advance();
      stabiliserDrive_[0] = Saturate(DriveOf(value));
      // The PWM mode comes from the X word alone; a write to Y leaves it as it is.
      stabiliserPwm_ = static_cast<uint8_t>(ad584x::drive::kPwmMode.in(value));
      break;
    case ad584x::reg::kStabiliserDriveY:
      Advance();
      stabiliserDrive_[1] = Saturate(DriveOf(value));
      break;
    case ad584x::reg::kFocusDrive:
    case ad584x::reg::kFocusTarget:
    case ad584x::reg::kInnerLoopMode:
      Advance();
      // Each of these registers can change what focusDrive returns, the loop mode by switching
      // which register it reads.
      Settle();
      // Called just for its flag, since the raw word is stored and focusDrive limits it. The loop
      // mode is no drive and is left out.
      if (number != ad584x::reg::kInnerLoopMode) static_cast<void>(Saturate(DriveOf(value)));
      break;
    default:
      break;
  }
  // Stored last, because Advance and Settle above still need the old drive for the time already
  // past.
  registers_[number] = value;
}

void Ad584xChip::TakeFastFrame(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != ad584x::fast_frame::kLength) {
    Fail("%s at 0x%02x: a frame write of %zu bytes; the fast frame has 3", variant_.name,
         address_ + 1, bytes.size());
  }
  ++fastFrames_;
  const uint16_t x =
      static_cast<uint16_t>((ad584x::fast_frame::kHighX.in(bytes[0]) << 8) | bytes[1]);
  const uint16_t y =
      static_cast<uint16_t>((ad584x::fast_frame::kHighY.in(bytes[0]) << 8) | bytes[2]);
  // Settle is not needed, as the frame leaves the focus alone. It also leaves the drive registers
  // alone, so reg() still gives the last words written there.
  Advance();
  stabiliserDrive_ = {Saturate(DriveOf(x)), Saturate(DriveOf(y))};
  stabiliserPwm_ = static_cast<uint8_t>(ad584x::fast_frame::kPwmMode.in(bytes[0]));
}

bool Ad584xChip::RegisterFace::Start(bool read) {
  selecting_ = !read;
  half_ = 0;
  return true;
}

bool Ad584xChip::RegisterFace::Write(uint8_t byte) {
  if (selecting_) {
    selected_ = byte;
    selecting_ = false;
    half_ = 0;
    return true;
  }
  if (half_ == 0) {
    high_ = byte;
    half_ = 1;
    return true;
  }
  // The word takes effect only with its low byte; a lone high byte is forgotten at the next Start.
  chip_.WriteRegister(selected_, static_cast<uint16_t>((high_ << 8) | byte));
  ++selected_;
  half_ = 0;
  return true;
}

uint8_t Ad584xChip::RegisterFace::Read() {
  const uint16_t value = chip_.ReadRegister(selected_);
  if (half_ == 0) {
    // Counted on the high byte, so a full two-byte read counts once and a read cut short after one
    // byte counts too.
    ++chip_.reads_[selected_];
    half_ = 1;
    return static_cast<uint8_t>(value >> 8);
  }
  half_ = 0;
  ++selected_;
  return static_cast<uint8_t>(value & 0xFF);
}

bool Ad584xChip::FrameFace::Start(bool read) {
  reading_ = read;
  bytes_.clear();
  next_ = 0;
  if (read) {
    bytes_ = chip_.Frame();
    // Counts the read when it starts, even if no byte is then taken.
    ++chip_.frameReads_;
  }
  return true;
}

bool Ad584xChip::FrameFace::Write(uint8_t byte) {
  bytes_.push_back(byte);
  return true;
}

uint8_t Ad584xChip::FrameFace::Read() { return next_ < bytes_.size() ? bytes_[next_++] : 0xFF; }

void Ad584xChip::FrameFace::Stop() {
  // A fast frame acts as a whole at Stop; a write that carried no bytes is ignored and does not
  // reach the length check.
  if (!reading_ && !bytes_.empty()) chip_.TakeFastFrame(bytes_);
  bytes_.clear();
}

}  // namespace rig::camera
