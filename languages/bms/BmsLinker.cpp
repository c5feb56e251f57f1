/*
 * Defines the destructor of the BMS linker, which otherwise inherits from CJclLinker.
 */
#include "languages/bms/BmsLinker.h"

CBmsLinker::~CBmsLinker() = default;
