// Exception types of the platform layer.
//
// The program reports its ordinary failures through return values. These
// exceptions mark faults of the caller (an element index outside an array, an
// array assignment that could not get its block); the program never catches
// them, so they end the process with a clear reason.
#pragma once

#include <exception>
#include <new>

// Raised for an invalid argument, above all an element index outside an array.
class CInvalidArgException : public std::exception
{
public:
    CInvalidArgException() noexcept = default;

    const char* what() const noexcept override { return "Invalid argument."; }
};

// Raised when memory is exhausted. The allocator reports exhaustion with
// std::bad_alloc; this alias names it where the program expects the memory
// exception.
using CMemoryException = std::bad_alloc;
