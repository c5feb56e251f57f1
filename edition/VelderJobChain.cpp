/*
 * Lays out the client's run as a constant table, built by small helpers that each fill in the
 * fields one kind of job uses and mark the rest as absent. Data passes between jobs through option
 * groups: a preprocess row names the expanded and index map groups it writes, and the matching
 * model row names the same two as its input. Row order is therefore a dependency order, with
 * linking after the models and conversion after linking.
 */
#include "edition/VelderJobChain.h"

#include "edition/PrjVelderMigrix.h"
#include "model/hyper/TorvaLanguage.h"

#include <array>

namespace {

// Has to be written out for each unused field: a field left out of the braces would become 0,
// which does not mean absent.
constexpr int NONE = -1;

using Includes = std::array<int, SVelderChainStep::MAX_INCLUDES>;

constexpr SVelderChainStep Preprocess(int iSwitch, int iSource, Includes includes, int iExpanded, int iIndexMaps,
                                      int nExtras)
{
    // The values go by position into the fields of SVelderChainStep. Most are plain ints, so two
    // swapped ones would still compile. The includes are unpacked one by one because a std::array
    // cannot initialise a C array.
    return {EVelderChainJob::Preprocess,
            iSwitch,
            iSource,
            {includes[0], includes[1], includes[2]},
            iExpanded,
            iIndexMaps,
            NONE,
            nExtras};
}

constexpr SVelderChainStep Model(int iSwitch, int iSource, int iIndexMaps, int nExtras)
{
    // For the SQL row iIndexMaps is NONE, as the DDL is parsed without having been preprocessed.
    return {EVelderChainJob::Model, iSwitch, iSource, {NONE, NONE, NONE}, NONE, iIndexMaps, NONE, nExtras};
}

constexpr SVelderChainStep Convert(int iSwitch, int idLanguage)
{
    return {EVelderChainJob::Convert, iSwitch, NONE, {NONE, NONE, NONE}, NONE, NONE, idLanguage, 0};
}

// A job that takes no groups from its row.
constexpr SVelderChainStep Job(EVelderChainJob kind, int iSwitch)
{
    return {kind, iSwitch, NONE, {NONE, NONE, NONE}, NONE, NONE, NONE, 0};
}

// JCL searches its includes in this order, not the tree's; BMS has no
// include group of its own and searches the JCL ones.
constexpr Includes JCL_INCLUDES = {PRJPATH_JCL_INCLUDES, PRJPATH_JCL_PROCEDURES, PRJPATH_JCL_PARAMETERS};

// Moving a row changes when its job runs. Extras combine as bits: the COBOL model row has 4 | 8 =
// 12, built-in programs and verbose modelling.
constexpr SVelderChainStep s_chain[] = {
    Preprocess(PRJPATH_PREPROCESS_COBOL, PRJPATH_COBOL_SOURCES,
               {PRJPATH_COBOL_COPYBOOKS, PRJPATH_COBOL_DB2_COPYBOOKS, PRJPATH_COBOL_BMS_COPYBOOKS},
               PRJPATH_COBOL_EXPANDED, PRJPATH_COBOL_INDEX_MAPS, VELDER_CHAIN_BUILTIN_COPYBOOKS),
    Preprocess(PRJPATH_PREPROCESS_EASYTRIEVE, PRJPATH_EASYTRIEVE_SOURCES, {PRJPATH_EASYTRIEVE_COPYBOOKS, NONE, NONE},
               PRJPATH_EASYTRIEVE_EXPANDED, PRJPATH_EASYTRIEVE_INDEX_MAPS, 0),
    Preprocess(PRJPATH_PREPROCESS_MASM, PRJPATH_MASM_SOURCES, {PRJPATH_MASM_INCLUDES, NONE, NONE},
               PRJPATH_MASM_EXPANDED, PRJPATH_MASM_INDEX_MAPS, 0),
    Preprocess(PRJPATH_PREPROCESS_JCL, PRJPATH_JCL_JOBS, JCL_INCLUDES, PRJPATH_JCL_EXPANDED, PRJPATH_JCL_INDEX_MAPS,
               VELDER_CHAIN_PROCEDURES_AS_SOURCES),
    Preprocess(PRJPATH_PREPROCESS_BMS, PRJPATH_BMS, JCL_INCLUDES, PRJPATH_BMS_EXPANDED, PRJPATH_BMS_INDEX_MAPS, 0),
    Model(PRJPATH_MODEL_SQL, PRJPATH_SQL, NONE, 0),
    Model(PRJPATH_MODEL_COBOL, PRJPATH_COBOL_EXPANDED, PRJPATH_COBOL_INDEX_MAPS,
          VELDER_CHAIN_BUILTIN_PROGRAMS | VELDER_CHAIN_VERBOSE_MODELLING),
    Model(PRJPATH_MODEL_EASYTRIEVE, PRJPATH_EASYTRIEVE_EXPANDED, PRJPATH_EASYTRIEVE_INDEX_MAPS,
          VELDER_CHAIN_VERBOSE_MODELLING),
    Model(PRJPATH_MODEL_MASM, PRJPATH_MASM_EXPANDED, PRJPATH_MASM_INDEX_MAPS, 0),
    Model(PRJPATH_MODEL_JCL, PRJPATH_JCL_EXPANDED, PRJPATH_JCL_INDEX_MAPS, 0),
    Model(PRJPATH_MODEL_BMS, PRJPATH_BMS_EXPANDED, PRJPATH_BMS_INDEX_MAPS, 0),
    Job(EVelderChainJob::Link, PRJPATH_LINK_MODELS),
    Convert(PRJPATH_CONVERT_COBOL, TORVA_LANGUAGE_COBOL),
    Convert(PRJPATH_CONVERT_JCL, TORVA_LANGUAGE_JCL),
    Convert(PRJPATH_CONVERT_BMS, TORVA_LANGUAGE_BMS),
    Job(EVelderChainJob::Produce, PRJPATH_PRODUCE_JAVA),
    Job(EVelderChainJob::Patch, PRJPATH_PATCH_JAVA),
    // The database jobs' switches and groups are the loader project's own
    // (CAppLoader): their rows give only their places.
    Job(EVelderChainJob::Dump, NONE),
    Job(EVelderChainJob::Upload, NONE),
    Job(EVelderChainJob::Enhance, NONE),
};

} // namespace

std::span<const SVelderChainStep> VelderJobChain()
{
    // The span views a table with static storage, so it stays valid for the whole program, and its
    // length follows the number of rows.
    return s_chain;
}
