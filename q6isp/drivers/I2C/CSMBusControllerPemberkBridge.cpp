#include "q6isp/drivers/I2C/CSMBusControllerPemberkBridge.h"
