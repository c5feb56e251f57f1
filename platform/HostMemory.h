// The host's memory allocator: how the run's threads get their heaps, and
// how a process that works through one large file after another (the
// preprocessing workers) keeps a block freed after one file for the next
// instead of handing it back to the system.
//
// An allocator that hands a freed block of some megabytes back at once
// makes the next file take every page of its text, map and output buffers
// as a fresh page fault that the kernel must clear, and for a program of a
// million lines that kernel work is as large as the preprocessing itself.
// Kept blocks cost memory up to the largest file's peak, which the process
// reaches anyway.
//
// The program's allocator is mimalloc where the build links it (every
// build but the sanitizers'), else the C library's.
#pragma once

namespace host_memory {

// Every thread's heap grows in large steps, made writable whole when it is
// created (once per process; later calls do nothing). Under mimalloc the
// heaps take their memory from one range reserved here, which the system
// may back with huge pages (2 MB): a fault for every 2 MB instead of every
// 4 KB of a growing heap. False when the allocator refused, or no range
// could be reserved (the heaps then take memory as the allocator does by
// default). Called before the first thread starts and before a pool of
// workers starts.
bool SetUpHeaps();

// Every thread started afterwards without stack attributes of its own (a
// std::thread) gets a stack of at least THREAD_STACK_BYTES, whatever the
// shell's stack limit says (the C library takes that limit as the default,
// and 2 MB when it is unlimited): the stages that walk a model recurse as
// deep as the model nests, up to its bound (CTorvaModel::MAX_DEPTH), and
// need a few megabytes for it. The stack is only reserved: the resident
// memory grows as it is used. False when the default could not be set.
// Called before the first thread starts.
constexpr unsigned long THREAD_STACK_BYTES = 32ul << 20;
bool SetUpThreadStacks();

// Freed large blocks stay with the process until ReleaseFreedBlocks (under
// mimalloc those up to about 16 MB: a larger block has a mapping of its own,
// which goes when the block is freed). False when the allocator refused.
// Called by a worker before each file.
bool KeepFreedBlocks();

// Hands the free memory the allocator keeps back to the system, from every
// thread's heap, and ends KeepFreedBlocks: called when a pool of workers is
// done, so that the blocks kept for its files do not stay with the process
// through the jobs after it, whose own peaks would add to them. (mimalloc
// hands free pages back by itself a few milliseconds after they fall free,
// and is made to at once only where KeepFreedBlocks held them.)
void ReleaseFreedBlocks();

} // namespace host_memory
