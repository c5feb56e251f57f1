// CJclJavaConversionRule: the base of the JCL conversion rules: a Java
// writer (CJavaTargetRule) whose parameter is the JCL parameter, with what
// the two job writers (the standard one, JclJavaCrJob.h, and the client
// edition's, VelderJclJavaCrJob.h) read and write alike:
//  - the statements of the source model through a CJclStatementReader,
//    which a writer sets for the time of its Convert;
//  - the in-stream records of a DD statement as the member holds them,
//    read from the member through the model's index map;
//  - the calls of a DD's record length and format and of its disposition;
//  - the warning for each SET statement, which no writer converts: its
//    symbols stay in the names that use them.
#pragma once

#include "conversion/java_target/JavaTargetRule.h"
#include "conversion/jcl/JclJavaConversionParm.h"

#include <memory>

class CJclInStreamData;
class CJclStatementReader;
class CQuarnIndexMap;

class CJclJavaConversionRule : public CJavaTargetRule
{
public:
    explicit CJclJavaConversionRule(const CStdString& name) : CJavaTargetRule(name) {}
    CJclJavaConversionRule(const CJclJavaConversionRule& other) = default;
    CJclJavaConversionRule& operator=(const CJclJavaConversionRule& other) = default;
    ~CJclJavaConversionRule() override;

    // The parameter as the JCL parameter; null for another class.
    CJclJavaConversionParm* GetJclParm() const { return dynamic_cast<CJclJavaConversionParm*>(GetParm()); }

    // A text of at least three characters between apostrophes loses them
    // (a PARM value, a path); '' stays as it is.
    static CStdString WithoutApostrophes(const CStdString& text);
    // A member's class name, "_Job" appended when a type of the runtime has
    // that name (a job INCLUDE or SORT): the class would hide the runtime's
    // type where it uses it. No name the identifier rules make holds '_'
    // before a letter, so the name is taken by no other class.
    static CStdString BesideRuntimeTypes(const CStdString& className);
    static constexpr const char* RUNTIME_NAME_SUFFIX = "_Job";

protected:
    // The source's reader during Convert (null outside it).
    const CJclStatementReader* m_pReader = nullptr;

    // Where a DD statement's in-stream data lies in the source's text: from
    // the start of its first record to the end of the line that ends it
    // (the delimiter's; a statement that ends DD * is not its own); an
    // empty range (-1, -1) for a DD without in-stream data.
    struct SInStreamData
    {
        int from = -1;
        int end = -1;
    };
    // The records of the DD statement's in-stream data, as the member holds
    // them (CJclInStreamData: DD * up to a "/*" record or a statement, DD
    // DATA up to "/*" and either with DLM=xx up to xx; data no DD announces
    // as DD *). They are read from the member as written, through the
    // model's index map, so that no rule of the normalisation shows in
    // them; a model without its map gives them from its own text. The
    // delimiter itself is no record. A record that reads "__*AUX*__" is
    // left out unless bAuxiliary. Returns where the data lies.
    SInStreamData CollectInStreamRecords(int dd, CStdArray<CStdString>* pRecords, bool bAuxiliary = true) const;
    // Finds the in-stream data of every DD statement of the member, for
    // LiesInInStreamData, and reads the member when it has data; each
    // writer calls it when its Convert begins.
    void FindInStreamData();
    // The object stands inside a DD's in-stream data: what the grammar made
    // of a data record (read as a statement when the member was not
    // normalised) or of the delimiter line is data, no statement of the job.
    bool LiesInInStreamData(int object) const;
    // The DD statement's LRECL and RECFM (inside its DCB= when it has one,
    // else on the DD), chained: "recordLength" (an int when the value is a
    // number of up to nine digits and bNumber, else its text), then
    // "recordFormat" (a RecordFormat constant, or the text). The new end.
    int AddRecordFormat(int chain, int dd, bool bNumber);
    // The DD statement's DISP=: "status" for a value of one word; for a
    // list, "status", "normal" and "abnormal" for its first three items,
    // each only when the item is there. The new end.
    int AddDisposition(int chain, int dd);
    // A call with a number: an int literal for up to nine digits, else the
    // text as a string. The call.
    int AddNumberCall(int chain, const char* call, const CStdString& value);
    // A warning for each SET statement of the member, at its line: it is
    // not converted, and its symbols stay unresolved where they are used.
    void ReportSetStatements();

private:
    // The offset in the member as written of a character of the source's
    // text, -1 when the member is not at hand or the character was put in
    // by the normalisation.
    int MemberOffset(int offset) const;
    // The records of a DD's data in the member from its first record on.
    void ReadMemberRecords(int memberFrom, const CJclInStreamData& rule, CStdArray<CStdString>& records) const;

    // The in-stream data of the member's DD statements (FindInStreamData).
    CStdArray<SInStreamData> m_aInStreamData;
    // The member's index map, with the member as written (FindInStreamData,
    // when the member has in-stream data and its map can be read).
    std::shared_ptr<CQuarnIndexMap> m_pMemberMap;
};
