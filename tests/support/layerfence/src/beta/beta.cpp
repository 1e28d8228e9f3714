#include "beta.h"
#include "../alpha/alpha.h"

int beta() { return alpha(); }
