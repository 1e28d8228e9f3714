#pragma once
// The processor time this thread has used, in milliseconds: what a piece of
// work costs, however busy the machine is (a wall clock counts the other
// processes' turns too).

#include <ctime>

inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
