/*
 * Defines alpha() as a constant 1, depending on nothing outside its directory.
 */
#include "alpha.h"

int alpha() { return 1; }
