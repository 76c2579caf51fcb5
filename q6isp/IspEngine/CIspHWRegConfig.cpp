// The one operation that the register shadow interface implements itself.
#include "q6isp/IspEngine/CIspHWRegConfig.h"

bool CIspHWRegConfig::CheckRegValue(uint32_t offset, uint32_t expected) {
  if (IsMemConfigReg(offset)) WriteRegValue(offset, expected);
  uint32_t value = 0;
  ReadRegValue(offset, value);
  if (value == expected) return true;
  InfoPrint("offset 0x%x : curValue 0x%x inputValue 0x%x\n", offset, value, expected);
  return false;
}
