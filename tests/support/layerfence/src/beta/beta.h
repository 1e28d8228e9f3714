/*
 * Declares beta() alone, so including it never brings alpha() into scope.
 */
#pragma once
int beta();
