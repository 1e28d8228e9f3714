#include "beta.h"
// The path stands here, so the include below names alpha.h only after macro expansion.
#define ALPHA_HEADER "../alpha/alpha.h"
#include ALPHA_HEADER

int reachAlpha() { return alpha(); }
