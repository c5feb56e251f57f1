// The host's memory allocator, for processes that work through one large
// file after another (the preprocessing workers): a block freed after one
// file is kept for the next instead of being handed back to the system.
//
// The allocator maps every block of more than a few megabytes on its own and
// unmaps it when freed; the next file then takes every page of its text, map
// and output buffers as a fresh page fault that the kernel must clear, and
// for a program of a million lines that kernel work is as large as the
// preprocessing itself. Kept blocks cost memory up to the largest file's
// peak, which the process reaches anyway.
#pragma once

namespace host_memory {

// Large blocks come from the heap and freed ones stay there, and every heap
// grows in large steps, a thread's heap made writable whole when it is
// created (once per process; later calls do nothing). False when the
// allocator refused. Called before a pool of workers starts.
bool KeepFreedBlocks();

// Hands the free memory the allocator keeps back to the system, from every
// thread's heap: called when a pool of workers is done, so that the blocks
// kept for its files do not stay with the process through the jobs after
// it, whose own peaks would add to them.
void ReleaseFreedBlocks();

} // namespace host_memory
