/*
 * Calls alpha() with no alpha path here; its declaration must come through bridge.inc.
 */
#include "beta.h"
#include "bridge.inc"

int reachAlpha() { return alpha(); }
