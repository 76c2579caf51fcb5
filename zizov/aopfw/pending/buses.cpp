// Until the bus drivers are in the tree the board has no controllers and no register devices.
#include "zizov/SPU/board/AOPTarget.h"

I2CSCMController* spu::BoardScmController(uint32_t) { return nullptr; }

KQSMBDevice* spu::BoardRegisterDevice(uint32_t) { return nullptr; }
