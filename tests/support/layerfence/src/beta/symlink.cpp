/*
 * Calls alpha(), whose declaration must come through alphalink.h, since beta.h has none.
 */
#include "beta.h"
#include "alphalink.h"

int reachAlpha() { return alpha(); }
