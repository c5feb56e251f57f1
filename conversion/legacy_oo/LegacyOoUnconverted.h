// CLegacyOoUnconverted: the constructs the rules left in their legacy form.
//
// After the last rule of a conversion, whatever the target model still holds
// in the source language's form cannot be written as Java: a statement whose
// symbol is the legacy language's (a MOVE no rule rewrote), a statement the
// target language has no form for (a GO TO), or one whose parts are still
// legacy objects (a literal of the legacy language, a data name that is no
// identifier). This pass finds each such construct in the method bodies and
// class bodies of the target's packages, reports it at its source file and
// line with the construct's symbol (a notification each, and one warning per
// model with the count), counts it in the run's tally, and puts in its place
// an empty statement that carries the construct's source text as a comment,
// so the produced Java says what is missing and still compiles.
//
// The tally is shared by the converter threads of a run (a mutex guards
// it): the models converted, those without any such construct, and the
// constructs by their legacy symbol.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"

#include <map>
#include <mutex>
#include <string>

class CLegacyOoConversionParm;
class COoModel;
class CQuarnIndexMap;
class CTorvaModel;

class CLegacyOoConversionTally
{
public:
    // One converted model with that many constructs left.
    void AddModel(int nUnconverted);
    void AddConstruct(const CStdString& construct);
    void Clear();

    int GetModelCount() const;
    int GetCleanModelCount() const;
    int GetConstructCount() const;
    // construct -> count, sorted by construct.
    std::map<std::string, int> GetConstructs() const;

private:
    mutable std::mutex m_mutex;
    int m_nModels = 0;
    int m_nClean = 0;
    int m_nConstructs = 0;
    std::map<std::string, int> m_constructs;
};

class CLegacyOoUnconverted
{
public:
    // The longest source text a comment quotes.
    static constexpr int MAX_QUOTED_LENGTH = 160;

    CLegacyOoUnconverted(CLegacyOoConversionParm& parm, CLegacyOoConversionTally* pTally);
    ~CLegacyOoUnconverted();
    CLegacyOoUnconverted(const CLegacyOoUnconverted&) = delete;
    CLegacyOoUnconverted& operator=(const CLegacyOoUnconverted&) = delete;

    // Finds, reports, counts and replaces every construct; their number.
    int Run();
    // The same for the classes below one object only (a copybook's class
    // before a rule moves it into a model of its own).
    int RunOnSubtree(int object);

    // Whether the object and its subtree can be written as the target
    // language: only the target's own symbols, no jump the language lacks,
    // data and method names that are identifiers, no data name of the
    // source that names no item.
    bool IsConverted(int object) const;
    // "FILE:LINE" of an object of the target in its source, for a rule that
    // reports a construct it converts only in part.
    CStdString Locate(int object);

private:
    // The walk's state set up for the target; false without a target.
    bool Start();
    // The warning with the counts, and the tally.
    int Finish();
    void WalkClasses(int object);
    void WalkPackage(int package);
    void WalkClass(int cls);
    void WalkStatements(int block);
    // The statement is converted as far as its own parts go; its nested
    // blocks are walked.
    bool IsStatementShell(int statement) const;
    // The variable reference keeps a data name of the source that names
    // no declaration there.
    bool IsUnresolvedName(int reference) const;
    void Replace(int object, int holder);
    void Report(int object);
    // "FILE:LINE" of the object's first token in its source.
    CStdString Where(int object);
    CStdString QuotedText(int object) const;
    // The source statement's symbol, else the object's own.
    CStdString ConstructName(int object) const;

    CLegacyOoConversionParm& m_parm;
    CLegacyOoConversionTally* m_pTally; // not owned; may be null
    COoModel* m_pTarget = nullptr;
    int m_nOwnSymbols = 0;
    int m_nFound = 0;
    std::map<std::string, int> m_counts;
    CQuarnIndexMap* m_pMap = nullptr; // owned, loaded on first use
    bool m_bMapTried = false;
};
