// CBmsPreprocessor: the preprocessor of BMS map sources.
//
// The source is cut to 72 columns (the read, index-map and column rules of
// the JCL normalisation) and INITIAL literals continued over several lines
// are joined: the continuation mark in column 72 and the leading blanks of
// each continuation line go, the line breaks stay. The remarks after a
// statement's operands (from the first blank outside a literal) become
// blanks, so that they are not read as operands. Every edit is recorded in
// the index map. No includes, no inventory, no end-of-job output.
#pragma once

#include "preprocessor/QuarnPreprocessor.h"

#include <string>

class CBmsPreprocessor : public CQuarnPreprocessor
{
public:
    CBmsPreprocessor() = default;
    CBmsPreprocessor(const CBmsPreprocessor& other) = default;
    CBmsPreprocessor& operator=(const CBmsPreprocessor& other) = default;
    ~CBmsPreprocessor() override;

    CQuarnPreprocessor* Clone() const override;
    bool Preprocess(CStdPath& sourcePath, const CStdPath& outputPath, const CStdPath& indexMapPath) override;
    void MergeInto(CQuarnPreprocessor& main) override { (void)main; }
    void Finish() override {}
    // Empties the message text.
    virtual void BeginSource(const CStdPath& sourcePath);

    // The normalised text, or empty on failure (reason in the message).
    CStdString Normalize(const CStdPath& sourcePath);
    // The line pass over a text that ends with a line feed.
    void JoinContinuedLiterals(std::string& text);
};
