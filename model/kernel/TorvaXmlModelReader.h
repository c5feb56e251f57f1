// CTorvaXmlModelReader: builds a model from an XML model file.
//
// Some sources arrive already analysed, as an XML file that lists the
// objects of the model with symbols, values, kinds and character positions
// in the source file it names:
//
//   <model source="sub/PROG.cbl">
//     <object name="program" type="definition" decl="true" scope="true"
//             position="0" length="42" symbol="PROG">
//       <object name="ref" type="reference" value="X" symbol="X"/>
//     </object>
//   </model>
//
// The reader reads the XML, reads and tokenises the source (relative to a
// base folder; a "source" that climbs out of it, is rooted or names a drive
// is refused), creates the objects under a root definition "source", maps
// their positions onto token ranges and links references to declarations
// by their "symbol" texts. It collects the declarations and the references
// that found none, for the model job.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "base/StdXml.h"
#include "parser/RumaTokenDefTree.h"
#include "parser/RumaTokenizer.h"

class CTorvaModel;

// One declaration or unresolved reference of an XML model.
struct CTorvaXmlId
{
    int reserved = 0;
    int idModel = -1;
    int idObject = -1;
    int idSymbol = -1;    // the declaration's symbol; not meaningful for a reference
    CStdString strSymbol; // the "symbol" attribute
};

class CTorvaXmlModelReader
{
public:
    // The tokenizer is prepared from the definitions; every object made
    // gets the language index.
    CTorvaXmlModelReader(const CRumaTokenDefTree& definitions, int languageIndex);
    // Language index and tokenizer only; folder, error and lists start empty.
    CTorvaXmlModelReader(const CTorvaXmlModelReader& other);
    CTorvaXmlModelReader& operator=(const CTorvaXmlModelReader& other) = delete;

    virtual ~CTorvaXmlModelReader();
    // Hook of the copy constructor; nothing here.
    virtual CTorvaXmlModelReader& Assign(const CTorvaXmlModelReader& other);
    // Builds the model from the XML file; false with the error text set (the
    // model is then partly built and to be discarded).
    virtual bool Read(const CStdPath& baseDirectory, const CStdPath& xmlFile, CTorvaModel& model);

    CStdString GetError() const { return m_strError; }
    const CStdArray<CTorvaXmlId>& GetDeclarations() const noexcept { return m_aDeclarations; }
    const CStdArray<CTorvaXmlId>& GetUnresolvedReferences() const noexcept { return m_aUnresolved; }
    int GetLanguageIndex() const noexcept { return m_iLanguage; }

private:
    bool ReadBody(const CStdXmlTree& tree, int modelNode, const CStdPath& sourcePath, CTorvaModel& model);
    bool ReadObject(const CStdXmlTree& tree, int element, int parent, CTorvaModel& model);
    void LinkReferences(const CStdXmlTree& tree, CTorvaModel& model);
    void CompleteTokenRanges(CTorvaModel& model, int object);

    int m_iLanguage = -1;
    CStdPath m_baseDirectory;
    CStdString m_strError;
    CRumaTokenizer m_tokenizer;
    CStdArray<CTorvaXmlId> m_aDeclarations;
    CStdArray<CTorvaXmlId> m_aUnresolved;
};
