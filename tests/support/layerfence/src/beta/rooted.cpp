/*
 * Reaches alpha() by a path without "../", which needs src as an include directory.
 */
#include "beta.h"
#include "alpha/alpha.h"

int reachAlpha() { return alpha(); }
