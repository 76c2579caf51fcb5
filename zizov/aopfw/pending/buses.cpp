// Until the audio and light drivers are in the tree the board has no register devices of theirs.
#include "zizov/SPU/board/AOPTarget.h"

KQSMBDevice* spu::BoardRegisterDevice(uint32_t) { return nullptr; }
