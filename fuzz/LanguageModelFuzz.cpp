// libFuzzer target; the loader and its properties are in fuzz/FuzzLanguages.cpp.
#include "fuzz/FuzzLoaders.h"

#include <cstdio>
#include <cstdlib>

MIGRIX_LOADER_FUZZ_TARGET("LanguageModelFuzz")
