// The product table's creation functions of the shading and tone-curve filters, in a file of their
// own (their headers clash with the exposure filters').
#pragma once

class CLSC2;
class CObject;
class CToneCurve;

CLSC2* NewLSC2(const char* name, CObject* parent, int priority);
CToneCurve* NewToneCurve(const char* name, CObject* parent, int priority);
