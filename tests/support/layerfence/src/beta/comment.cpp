/*
 * Reaches alpha() through an include whose comment the preprocessor reads as a space.
 */
#include "beta.h"
#include /* beside */ "../alpha/alpha.h"

int reachAlpha() { return alpha(); }
