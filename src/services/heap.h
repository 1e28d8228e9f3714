#pragma once
// The C library's heaps over hours on the air. Every thread that allocates
// may get a heap of its own, and a heap keeps the pages of its highest use
// until it is told to give them back: with pictures decoded on one thread
// and a video player starting a score of threads for each clip, the
// process would grow by the sum of those high-water marks. So the number of
// heaps is bounded, large blocks (pictures, frames) are mapped on their own
// and go back when freed, and after large work the free pages of every heap
// are given back.

// Bounds the heaps and maps large blocks on their own. Call once at the
// start of main(), before any thread starts; later calls change nothing.
void BoundAllocatorHeaps();

// Gives the free pages of every heap back to the system a few seconds from
// now (calls in the meantime are one), when the threads of the work just
// ended (a video's, a picture's) have freed theirs. Needs the thread's
// event loop; without an application object it gives them back at once.
void ReleaseFreeMemorySoon();

// How many times free pages were given back so far (the tests watch that
// large work is followed by a release).
int FreeMemoryReleases();
