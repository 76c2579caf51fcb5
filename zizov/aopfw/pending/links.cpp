// Rows whose service is not in the tree yet: they fail their init.
#include "zizov/aopfw/services.h"

SPUService* aopfw::CreateFolioCoverService() { return nullptr; }

SPUService* aopfw::CreateBrindoService() { return nullptr; }

SPUService* aopfw::CreateCevarnService() { return nullptr; }

SPUService* aopfw::CreateBasebandService() { return nullptr; }

void aopfw::CreateSpmiEndpoints() {}
