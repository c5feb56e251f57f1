// CLegacyOoConverter: the converter thread of every conversion from a legacy
// source model (COBOL in this system) into an object-oriented target model.
//
// A converter thread of the engine (CUvoConverterThread) that changes three
// of its steps:
//  - source files: every file of the source's include tree that lies below a
//    source prefix lands directly in the matching target prefix folder under
//    its own file name (sub-folders below the source prefix are dropped);
//  - comments: a leading '*' of every comment line is dropped (unless it
//    opens "*/"), and a text that does not end with '*' is trimmed;
//  - after the last batch's rules, the constructs left in their legacy form
//    are reported and counted (CLegacyOoUnconverted) in the run's tally,
//    which all clones of a prototype share.
// The class is abstract: cloning, the target language, the parameters and
// the rule lists belong to the concrete converters.
//
// Every rule relies on the state in which the engine hands it the models:
// the target model is a copy of the source whose objects keep their ids
// (the external id of a copied object is its own id, that of its source
// object) and whose symbols and values were carried into the target
// vocabulary, with tables that translate source positions into target ids.
#pragma once

#include "conversion/engine/UvoConverterThread.h"
#include "conversion/legacy_oo/LegacyOoUnconverted.h"

#include <memory>

class CLegacyOoConverter : public CUvoConverterThread
{
public:
    CLegacyOoConverter();
    // The engine part, and the same tally.
    CLegacyOoConverter(const CLegacyOoConverter& other);
    CLegacyOoConverter& operator=(const CLegacyOoConverter& other);
    ~CLegacyOoConverter() override;

    // ---- the engine's operations changed here ---------------------------------------------
    // Every comment line of the target through CleanCommentText.
    void ConvertCommentText(CStdString& text) override;
    // The target prefix with the file name of the path.
    void RebasePath(const CStdPath& sourcePrefix, const CStdPath& targetPrefix, const CStdPath& path,
                    CStdPath& out) override;
    // The engine's rules; after the last batch's rules converted the model,
    // the constructs left in their legacy form are reported.
    EUvoItemResult RunRules(CUvoWorkloadItem& item, const CUvoConversionBatch& batch) override;

    // The comment cleaning of one text (see above).
    static void CleanCommentText(CStdString& text);

    // The tally of the run, shared with every clone.
    CLegacyOoConversionTally& GetTally() noexcept { return *m_pTally; }
    const CLegacyOoConversionTally& GetTally() const noexcept { return *m_pTally; }

private:
    std::shared_ptr<CLegacyOoConversionTally> m_pTally;
};
