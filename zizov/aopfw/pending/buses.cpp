// Until the light driver is in the tree the board's register devices are the audio chips' alone.
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/audio/board/devices.h"

KQSMBDevice* spu::BoardRegisterDevice(uint32_t index) {
  return audio::board::RegisterDevice(index);
}
