// The VIO and NCC filters of the vision test image, as the makers made them, for the steps.
#pragma once

class CVioProcQ8;
class CNccProcQ8;

namespace vs {

void SetVio(CVioProcQ8* vio);
void SetNcc(CNccProcQ8* ncc);
CVioProcQ8* Vio();
CNccProcQ8* Ncc();

}  // namespace vs
