// The kinds whose block parsers this image does not carry yet: their rows stand in the
// registries, and a block of such a kind is treated as one whose version no row matches.
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"

namespace nvm_create {
#define NVM_NOT_CARRIED(Class) \
  CObject* Class(const char*, CObject*, const void*) { return nullptr; }
NVM_NOT_CARRIED(CNVMParserAPSComCalV6)
NVM_NOT_CARRIED(CNVMParserAPSComCalV7)
NVM_NOT_CARRIED(CNVMParserAPSComCalV8)
NVM_NOT_CARRIED(CNVMParserAPSComCalV9)
NVM_NOT_CARRIED(CNVMParserAPSComCalV16)
NVM_NOT_CARRIED(CNVMParserAPSComCal_H2V1)
NVM_NOT_CARRIED(CNVMParserAPSComCal_H2V2)
NVM_NOT_CARRIED(CNVMParserAPSComCal_H2V3)
NVM_NOT_CARRIED(CNVMParserAPSComCal_H2V7)
NVM_NOT_CARRIED(CNVMParserAPSComCal_H2V16)
NVM_NOT_CARRIED(CNVMParserAPSComCal_H2V17)
NVM_NOT_CARRIED(CNVMParserAPSComCal_H2V18)
NVM_NOT_CARRIED(CNVMParserAPSComCal_H2V19)
#undef NVM_NOT_CARRIED
}  // namespace nvm_create
