#include "rig/devices/camera/camera_power.h"

#include <algorithm>

namespace rig::camera {

/// A chip behind its rails: unpowered, it does not acknowledge.
class CameraPower::PoweredChip : public I2cSlave {
 public:
  PoweredChip(const CameraPower& power, I2cSlave& chip, std::vector<Rail> rails)
      : power_(power), chip_(chip), rails_(std::move(rails)) {}

  bool Start(bool read) override { return powered() && chip_.Start(read); }
  bool Write(uint8_t byte) override { return powered() && chip_.Write(byte); }
  uint8_t Read() override { return powered() ? chip_.Read() : UINT8_MAX; }
  void Stop() override { chip_.Stop(); }

 private:
  bool powered() const {
    return std::ranges::all_of(rails_, [&](Rail rail) { return power_.on(rail); });
  }

  const CameraPower& power_;
  I2cSlave& chip_;
  const std::vector<Rail> rails_;
};

CameraPower::CameraPower(Board& board) : board_(board) {}

CameraPower::~CameraPower() = default;

CameraPower::Rail CameraPower::AddRail(std::string name, bool on) {
  rails_.push_back({std::move(name), on});
  return rails_.size() - 1;
}

void CameraPower::Set(Rail rail, bool on) {
  RailState& state = rails_.at(rail);
  if (std::exchange(state.on, on) == on) return;
  Note(state.name + (on ? " on" : " off"));
  for (const auto& listener : listeners_) listener(rail, on);
}

void CameraPower::Note(std::string text) { log_.push_back({board_.now(), std::move(text)}); }

void CameraPower::Attach(I2cBus& bus, uint8_t address, I2cSlave& chip, std::vector<Rail> rails) {
  chips_.push_back(std::make_unique<PoweredChip>(*this, chip, std::move(rails)));
  bus.Attach(address, *chips_.back());
}

bool CameraPower::Logged(std::string_view text) const {
  return std::ranges::any_of(log_, [&](const Event& event) { return event.text == text; });
}

}  // namespace rig::camera
