// The board's register devices by the target's index. The light driver makes its own device, with
// its program channel and interrupt pin, so the audio chips' are the only ones that the target
// hands out.
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/audio/board/devices.h"

KQSMBDevice* spu::BoardRegisterDevice(uint32_t index) {
  return audio::board::RegisterDevice(index);
}
