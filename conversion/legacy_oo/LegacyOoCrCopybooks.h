// CLegacyOoCrCopybooks: the conversion rule "copybooks".
//
// Every copybook a converted program includes becomes a class of its own,
// and where the copybook was copied in, a member or a type refers to it.
// For each include node of the target model (nested copybooks before the
// copybook that includes them) the rule classifies what the copybook holds
// (ClassifyIncludeData: code, one record, top-level items, sub-items of a
// record ...), wraps its objects into an include wrapper under the target's
// root ("include": name, kind, the includes package and the public class
// with its body), and leaves in the program a member of the class's type
// (for code copybooks a numbered member of the main class and a call of its
// run method at every copy place), or gives the enclosing item the class as
// its type. Copybooks at more than one depth are reported and stay.
//
// A copybook copied again at the same place (same file, same parent item,
// same REPLACING text) is a second copy: its items are deleted. The key
// that tells copies apart keeps its three parts apart, so two different
// copybooks never share one.
//
// A code copybook whose code takes part in the program's control flow
// (KeepsCodeInProgram) is no class: its code stays the program's own.
//
// The COBOL rule (CCblOoCrCopybooks) adds the REPLACING suffix of class
// names, the REDEFINES guard, the code that follows a code copybook's
// statements and the code copybooks that stay in their program.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

#include <map>
#include <set>
#include <string>

class CLegacyOoCrCopybooks : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "copybooks";
    // The mark of an item a rule drops.
    static constexpr const char* DELETE_MARK = "delete_var";

    CLegacyOoCrCopybooks() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrCopybooks(*this); }

    // False only when the index map cannot be read.
    bool Convert() override;
    virtual void OnMemberCreated(int member, int node, int record);
    virtual void OnCopybookConverted(int cls, int node);
    virtual void OnCodeCopybookMember(int node, int cls, int member);
    // The text REPLACING puts into class names; empty here.
    virtual CStdString GetReplacementText(const CStdString& statement);
    virtual bool IsRedefiningOutside(int node);
    // The copybook's code stays where it was copied, as code of the program
    // (the program's control flow runs through it); none here.
    virtual bool KeepsCodeInProgram(int node);
    virtual void CreateRunMethod(int body);

    int CreateCopybookClass(int node, int& kind, const CStdString& replacement);
    int CreateCopybookMember(int node, int parent, int cls, int position, int record, int first, int kind);
    int GetDeepestLastVariable(int object) const;
    // The key of one copy place: file, parent item and REPLACING text.
    static CStdString MakeCopyKey(int file, int parent, const CStdString& replacement);
    // The class name bounded in length so that every file named after it
    // (its class file, its interface, its model) can be written: a longer
    // name keeps its beginning and ends in a hash of the whole name, so
    // different long names stay different and a name is the same in every
    // run.
    static CStdString BoundClassName(const CStdString& name);
    static constexpr int MAX_CLASS_NAME = 64;

protected:
    // The run method of the class body ("run", public) holding the body's
    // statements; -1 when the body holds none. The last moved statement
    // with an external id in lastStatement.
    int MoveStatementsToRun(int body, int& lastStatement);

private:
    // Whether the node is one to convert (steps of Convert).
    bool IsConvertible(int node, int kind);
    void GiveParentTheClassType(int parent, int position, int cls, const CStdString& className);
    // The group items below the class body named like the class (as a
    // class) get "_Record" appended to their names.
    void RenameGroupsNamedLikeClass(int body, const CStdString& className);
    void NumberCodeMember(int member, int parent, int position);
    void RegroupCarriers(int first, int member);
    void RelinkRecordUsers(int member, int record);
    // The class a nested COPY gave the record for its type (the copybook
    // that holds the record's items); -1.
    int GetTypedRecordClass(int record) const;
    // The name, or the name with "_2", "_3" ... appended where a copy of
    // another text (another REPLACING) took it, for a data member of the
    // program's class.
    CStdString UniqueDataMemberName(const CStdString& name);

    std::map<std::string, int> m_memberNumbers;
    std::set<std::string> m_copyKeys;
    std::set<std::string> m_dataMemberNames; // lower case
};
