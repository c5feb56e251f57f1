// CTorvaMdlCommand: a query over a model, written as one MDL object spec.
//
// The command holds an object spec of the model definition language (for
// example "stat::move"(_*, "ref&"[0])) and finds the objects of a model that
// match it, or tests one object against it. It turns the spec into the
// one-rule definition "<spec>: _;" and keeps its own interpreter for it, so
// every MDL feature (values, captures, sub-object lists, operators) is
// available to queries. A pattern command describes a run of consecutive
// sibling objects instead: SetPatternCommand picks the quoted specs out of a
// text and makes them the sub-object list of an "any object" spec.
//
// The variants that take a format fill it through TorvaFormatQuoted: a
// "%s" inside a quoted spec string or value is escaped, one outside must be
// a plain symbol, so that a name taken from a source cannot change the
// query. A finished text is never used as a format again.
#pragma once

#include "base/StdString.h"
#include "model/hyper/TorvaMdlInterpreter.h"

class CTorvaMdlCommand
{
public:
    CTorvaMdlCommand();
    CTorvaMdlCommand(const CTorvaMdlCommand& other);
    CTorvaMdlCommand& operator=(const CTorvaMdlCommand& other);
    virtual ~CTorvaMdlCommand();

    // Pattern flag off, interpreter reset, command and message emptied.
    void Reset();
    // Reset, then the interpreter's parser.
    bool CreateParser();
    bool IsReady() const noexcept { return m_interpreter.IsReady(); }
    bool SetCommand(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The quoted specs found in the text, in order, as the start of a run of
    // sibling objects.
    bool SetPatternCommand(const CStdString& text);
    CStdString GetCommand() const { return m_strCommand; }
    CStdString GetMessage() const { return m_strMessage; }
    CTorvaModel* GetModel() const noexcept { return m_interpreter.GetModel(); }
    bool SetModel(CTorvaModel* pModel);
    const CTorvaMdlInterpreter& GetInterpreter() const noexcept { return m_interpreter; }

    // The MDL object of the command's object spec, -1 with a message.
    int GetMainObjectSpec();
    // Matches within the scope (-1 the whole model; recursive: the subtree,
    // else the direct sub-objects); -1 without a valid command.
    int FindAll(CTorvaMdlMatchArray& matches, int scope, bool bRecursive);
    int FindAllIn(CTorvaMdlMatchArray& matches, CTorvaModel* pModel, int scope, bool bRecursive);
    bool FindAllF(CTorvaMdlMatchArray& matches, CTorvaModel* pModel, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    int FindFirst(int scope, bool bRecursive);
    int FindFirstIn(CTorvaModel* pModel, int scope, bool bRecursive);
    CTorvaMdlMatch Match(int object);
    CTorvaMdlMatch MatchIn(CTorvaModel* pModel, int object);
    CTorvaMdlMatch MatchF(CTorvaModel* pModel, int object, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    bool IsMatch(int object) { return Match(object).bMatched; }

private:
    bool SetCommandText(const CStdString& command);
    bool SetCommandV(const char* format, va_list args);

    bool m_bPattern = false;
    CStdString m_strCommand;
    CStdString m_strMessage;
    CTorvaMdlInterpreter m_interpreter;
};
