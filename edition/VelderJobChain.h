// The job chain of the client edition, as one table.
//
// A run executes these twenty jobs in table order: the preprocess jobs of
// every source kind, the model jobs, the link job, the three convert jobs,
// the Java producer, the output patch command and the three database jobs.
// Each row names the job's kind, its enable switch and the option groups it
// reads and writes (PRJPATH_* indexes of the client tree), and the extras a
// few jobs take beyond their groups. CPrjVelderMigrix::CreateJobs makes one
// job per row; nothing else spells the chain out.
//
// The Easytrieve and MASM jobs have their rows though this edition
// registers no language of theirs: switched on, each says so once and does
// nothing.
#pragma once

#include <span>

// What a row makes.
enum class EVelderChainJob : int
{
    Preprocess,
    Model,
    Link,
    Convert,
    Produce,
    Patch,
    Dump,
    Upload,
    Enhance
};

// Extras of a row, beyond its groups.
enum : int
{
    // The built-in folder (the shipped CICS copybooks) is the last include
    // folder, so that a portfolio's own copy of a copybook wins.
    VELDER_CHAIN_BUILTIN_COPYBOOKS = 1 << 0,
    // The members of the procedure library are preprocessed (and so
    // modelled) beside the jobs, so that `EXEC proc` links to the
    // procedure and its steps to their programs.
    VELDER_CHAIN_PROCEDURES_AS_SOURCES = 1 << 1,
    // The built-in programs ("*.cbl" below "Builtin Directory") are
    // modelled with the sources.
    VELDER_CHAIN_BUILTIN_PROGRAMS = 1 << 2,
    // The job dumps what it builds when "Verbose modelling" is on.
    VELDER_CHAIN_VERBOSE_MODELLING = 1 << 3
};

// A row of the chain. Groups a job does not take are -1.
struct SVelderChainStep
{
    static constexpr int MAX_INCLUDES = 3;

    EVelderChainJob kind;
    // The option path of the enable switch.
    int iSwitch;
    // Preprocess: the source group; model: the group of the sources it
    // parses (the expanded sources, or the DDL).
    int iSource;
    // Preprocess: the include groups, in search order.
    int aiIncludes[MAX_INCLUDES];
    // Preprocess: the expanded sources written.
    int iExpanded;
    // Preprocess: the index maps written; model: read.
    int iIndexMaps;
    // Convert: the language of the models converted.
    int idLanguage;
    int nExtras;
};

// The rows, in run order.
std::span<const SVelderChainStep> VelderJobChain();
