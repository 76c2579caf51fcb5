// Step two of sharing white balance: at the start of a slave camera's frame, algorithm control
// copies the block that the master computed for the slave's channel into the slave's metadata.
#include <algorithm>

#include "q6isp/filters/Algorithm/3A/awb_channel.h"

// Edits a local copy of the slave's frame inputs and stores it back whole, so the slave's metadata
// changes only at the store. A null argument returns 0 and changes nothing. A block not marked
// valid clears `slaveAWBValid`, leaves the other inputs as loaded and also returns 0. A full copy
// sets the flag and returns 1.
int CAWBVelmo::SetStatsSlaveCameraAWBSetting(q6isp::sMetaData* slave,
                                             const q6isp::sAWBMetaData* master) {
  if (slave == nullptr || master == nullptr) return 0;
  q6isp::sAWBFrameInputs in = q6isp::LoadAWBFrameInputs(*slave);
  const size_t channel = std::min<size_t>(in.channel, q6isp::kAWBCameras - 1);
  const q6isp::sSlaveCameraAWBParam& block = master->slave[channel];
  if (block.valid == 0) {
    in.slaveAWBValid = 0;
    q6isp::StoreAWBFrameInputs(*slave, in);
    return 0;
  }
  // Gains leave the engine clamped to 16 bits.
  const auto gain = [&](size_t i) { return static_cast<uint16_t>(uint32_t{block.gain[i]}); };
  const auto cal = [&](size_t i) { return static_cast<uint16_t>(uint32_t{block.calGain[i]}); };
  in.masterCCT = block.cct;
  // The block has three gains and the inputs four, so the middle one fills both green places.
  const uint16_t gains[4] = {gain(0), gain(1), gain(1), gain(2)};
  const uint16_t calGains[4] = {cal(0), cal(1), cal(1), cal(2)};
  for (size_t i = 0; i < 4; ++i) {
    in.masterGain[i] = gains[i];
    in.masterCalGain[i] = calGains[i];
  }
  for (size_t i = 0; i < 9; ++i) in.masterCCM[i] = static_cast<int16_t>(int32_t{block.ccm[i]});
  in.masterSensorCalGain[0] = block.sensorCalGainR;
  in.masterSensorCalGain[1] = block.sensorCalGainB;

  const uint32_t smallest =
      std::min({uint32_t{calGains[0]}, uint32_t{calGains[1]}, uint32_t{calGains[3]}});
  const uint32_t largest =
      std::max({uint32_t{calGains[0]}, uint32_t{calGains[1]}, uint32_t{calGains[3]}});
  // Q12 ratio: calibrated gains 8192, 4096 and 6144 give (8192 << 12) / 4096 = 8192, or 2.0. A
  // zero gain gives 0 instead of a division by zero.
  const auto ratio = static_cast<uint16_t>(smallest == 0 ? 0 : (largest << 12) / smallest);
  in.masterGainRatio = ratio;
  uint16_t normalised[4];
  for (size_t i = 0; i < 4; ++i) {
    // With that ratio of 8192 the same gains become 4096, 2048 and 3072; a zero ratio makes them
    // all 0.
    normalised[i] = static_cast<uint16_t>(ratio == 0 ? 0 : (uint32_t{calGains[i]} << 12) / ratio);
    in.masterNormalizedGain[i] = normalised[i];
  }
  const bool normalisedWanted = in.normalizedGainsRequest != 0;
  for (size_t i = 0; i < 4; ++i) in.wbGain[i] = normalisedWanted ? normalised[i] : calGains[i];
  in.colorRatioX = block.colorRatioX;
  in.colorRatioY = block.colorRatioY;
  in.daylightStrength = block.daylightStrength;
  in.slaveAWBValid = 1;
  q6isp::StoreAWBFrameInputs(*slave, in);
  return 1;
}
