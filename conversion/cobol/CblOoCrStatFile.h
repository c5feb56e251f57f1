// The conversion rules of the file statements: "stat_open", "stat_close",
// "stat_read", "stat_return", "stat_write", "stat_rewrite", "stat_release",
// "stat_start" and "stat_delete".
//
// Every file of the program is a field of the class whose runtime class has
// one method per statement, so each statement becomes a call on that field:
//   OPEN INPUT A OUTPUT B       a.open(IOMode.INPUT); b.open(IOMode.OUTPUT);
//   CLOSE A B                   a.close(); b.close();
//   READ F NEXT INTO W          f.readNext(w);
//   RETURN SF INTO W            sf.returnOutput(w);
//   WRITE R FROM W AFTER 2      f.writeWithOptions(w).afterAdvancingLine(2).exec();
//   REWRITE R, RELEASE S        f.rewrite(); sf.release();
//   START F KEY > K             f.start(k, StartComparison.KEYGREATER);
//   DELETE F                    f.delete();
// WRITE, REWRITE and RELEASE name a record: the file is the FD or SD the
// record belongs to. AT END and INVALID KEY (and their NOT forms) become an
// if statement after the call that asks the file how the call ended:
// if (f.isReadEof()) { ... } else { ... }, if (f.isInvalidKey()) { ... }.
// A statement with a phrase these rules do not know (WITH LOCK, READ
// PREVIOUS, AT END-OF-PAGE ...) is left as it is, so it is reported as not
// converted rather than converted without its phrase.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

#include <initializer_list>

class COoModel;
class CLegacyOoConversionParm;

// The frame the file statement rules share: Convert visits every statement
// of the rule's symbol.
class CCblOoCrFileStatement : public CCblOoConversionRule
{
public:
    CCblOoCrFileStatement(const char* name, int statementSymbol)
        : CCblOoConversionRule(name), m_nStatementSymbol(statementSymbol)
    {
    }
    bool Convert() override;
    virtual void ConvertStatement(int statement) = 0;
    // A COBOL reference to a file becomes the reference to its field.
    static void MakeFileVariable(COoModel* pTarget, CLegacyOoConversionParm& parm, int reference);

protected:
    // Every sub-object of the statement carries one of the source symbols.
    bool HasOnly(int statement, std::initializer_list<int> symbols) const;
    // The file field of the FD or SD the record of the statement belongs
    // to, as a new reference at the front of the statement; -1 when the
    // record belongs to no file.
    int AddFileOfRecord(int statement);
    // The phrase's operand becomes the argument of the call: the first
    // sub-object of the phrase moved under the call, the phrase deleted.
    void MovePhraseOperand(int phrase, int call);
    // AT END and INVALID KEY after the statement, asked of the file.
    void ConvertOutcomes(int statement, int file);

private:
    int m_nStatementSymbol;
};

#define CBL_FILE_STATEMENT_RULE(Class, name)                                                                           \
    class Class : public CCblOoCrFileStatement                                                                         \
    {                                                                                                                  \
    public:                                                                                                            \
        static constexpr const char* NAME = name;                                                                      \
        Class();                                                                                                       \
        CUvoConversionRule* Clone() const override { return new Class(*this); }                                        \
        void ConvertStatement(int statement) override;                                                                 \
    }

CBL_FILE_STATEMENT_RULE(CCblOoCrStatOpen, "stat_open");
CBL_FILE_STATEMENT_RULE(CCblOoCrStatClose, "stat_close");
CBL_FILE_STATEMENT_RULE(CCblOoCrStatRead, "stat_read");
CBL_FILE_STATEMENT_RULE(CCblOoCrStatReturn, "stat_return");
CBL_FILE_STATEMENT_RULE(CCblOoCrStatWrite, "stat_write");
CBL_FILE_STATEMENT_RULE(CCblOoCrStatRewrite, "stat_rewrite");
CBL_FILE_STATEMENT_RULE(CCblOoCrStatRelease, "stat_release");
CBL_FILE_STATEMENT_RULE(CCblOoCrStatStart, "stat_start");
CBL_FILE_STATEMENT_RULE(CCblOoCrStatDelete, "stat_delete");

#undef CBL_FILE_STATEMENT_RULE
