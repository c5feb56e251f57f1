// The jobs of the client chain that differ from the pipeline's own.
//
// The tree has groups and jobs for languages this edition does not register
// (Easytrieve and MASM): their groups have no language. A preprocess or
// model job whose source group has no language says so once, naming the job
// and the language, and does nothing (no folder is prepared, no source
// read); it ends as not run, so the chain goes on (NoLanguageWarned).
#pragma once

#include "conversion/engine/JobConvert.h"
#include "jobs/JobModel.h"
#include "jobs/JobPreprocess.h"
#include "jobs/JobProduce.h"

// True, after one warning naming the job and the language, when the job's
// source group (input 0) has no language; false (nothing said) otherwise.
bool NoLanguageWarned(const CKivJob& job);

// CVelderPreprocessJob: the preprocess job of the client chain; a source
// group without a language is said once and the job does nothing.
class CVelderPreprocessJob : public CJobPreprocess
{
public:
    using CJobPreprocess::CJobPreprocess;

    int Execute() override;
};

// CVelderModelJob: the model job of the client chain.
//
// A language whose grammar is not installed (the token file "X.xml" or the
// BNF "X.bnf" named by the source group's "Parser File" is missing) cannot
// be modelled; that is an error of this job that names the missing file, but
// it does not stop the chain: the job ends as not run, so the models of the
// other languages are still built, linked and produced. Sources that fail to
// parse (counted, reported as errors, so the run's exit code is not 0) do
// not stop the chain either: the job then ends as a success. A source group
// without a language is said once and the job does nothing (it does not
// count as run). Everything else is the model job's.
class CVelderModelJob : public CJobModel
{
public:
    using CJobModel::CJobModel;

    int Execute() override;

    // The grammar file of the source group that does not exist; empty when
    // both exist (or the group names no grammar, which the job reports).
    CStdPath FindMissingGrammarFile() const;

    // Sources of the last run that gave no model: those that failed and
    // those left out for a missing grammar.
    int GetUnmodelledCount() const { return GetFailedFileCount() + m_nNoGrammar; }
    bool HasRun() const noexcept { return m_bRan; }

private:
    int m_nNoGrammar = 0;
    bool m_bRan = false;
};

// CVelderProduceJob: the Java producer of the client chain. Until the
// conversion jobs fill the conversion workspace, a run finds none: that is
// nothing to produce (a warning), not a failure that would stop the chain
// before the output patch command. A workspace that exists is produced as
// the producer job does.
class CVelderProduceJob : public CJobProduce
{
public:
    int Execute() override;

    // The job produced the conversion workspace in the last run.
    bool HasRun() const noexcept { return m_bRan; }

private:
    bool m_bRan = false;
};

// CVelderConvertJob: a convert job of the client chain. The COBOL, JCL and
// BMS converters are not part of this build yet: a job given none, switched
// on, says so once (a warning naming the job and the language) and does
// nothing (no folder is prepared, no workspace copied); it ends as not run,
// so the chain goes on. Given a converter it is the conversion job.
class CVelderConvertJob : public CJobConvert
{
public:
    int Check() override;
    int Execute() override;

    bool HasConverter() const noexcept { return GetPrototype() != nullptr || GetSingleConverter() != nullptr; }
    // The job ran its converter in the last run.
    bool HasRun() const noexcept { return m_bRan; }

private:
    bool m_bRan = false;
};
