// libFuzzer target; the loader and its properties are in fuzz/FuzzLoaders.cpp.
#include "fuzz/FuzzLoaders.h"

#include <cstdio>
#include <cstdlib>

MIGRIX_LOADER_FUZZ_TARGET("XmlModelFuzz")
