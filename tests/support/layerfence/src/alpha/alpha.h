/*
 * Declares alpha(), the function that the reachAlpha() callers in beta need.
 */
#pragma once
int alpha();
