/*
 * Defines beta() as a constant 2, without using anything from alpha.
 */
#include "beta.h"

int beta() { return 2; }
