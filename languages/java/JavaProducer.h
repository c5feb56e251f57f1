// CJavaProducer: writes a Java target model as Java source files.
//
// ProduceAll first turns the model's properties into fields with accessors
// (CJavaOoToJavaConverter), then writes one file per package object of the
// root: named after the package's first class (else its first interface),
// extension "java", in the directory of the model's first registered file
// with the package's dotted parts as sub-folders (none when the package
// name equals the class name), converted from Windows-1252 to UTF-8.
//
// Every file starts with the banner lines, then "package ...;", the imports
// and the top-level types; three blanks per indentation level. Every writer
// takes an object id of the model being produced and returns its text; no
// writer changes the model or fails. What a writer cannot write becomes a
// block comment "/* <<<description>>> */" (counted as unsupported).
//
// Safety: package and class names become folders and files, so a package
// whose name is not made of Java identifiers, or whose class name is not a
// Java type name, is refused, as is a file that would lie outside the
// output folder (the producer's output directory when the job set one,
// else the directory of the model's first file). String and char literals
// and comment texts go through the escaping of JavaText.h, so no text of
// the model can end a literal or comment and become code.
//
// Broken output is an error of its file: a call without method
// ("<<<Wrong call [%d]>>>") and an SQL statement that reached the Java model
// ("// Todo: SQL %s;") are written where they stand, counted, and the file
// is reported as an error; ProducePackage and ProduceAll then return false.
//
// Expressions follow Java's precedence and associativity: an operand is put
// in parentheses when it binds less tightly than its operator, and a right
// operand of a left-associative operator also when it binds equally (except
// for the associative logical and bit operators), so a - (b - d),
// a * (b / d), "s" + (a + b) and (a + b) % c keep their meaning.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "model/hyper/TorvaProducer.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class CLangComment;
class COoModel;

// The settings ApplySettings takes.
struct SJavaProducerSettings
{
    // Blanks of a continuation line of an argument list; also the indent
    // width per level.
    int nContinuationIndent = 3;
    // The width beyond which an argument list is broken.
    int nLineWidth = 80;
    // The length from which a string literal with line feeds is split over
    // several lines, and beyond which the first operand of a concatenation
    // moves to a line of its own.
    int nStringWidth = 80;
    // What follows each annotation of a variable declaration.
    char chAnnotationSeparator = ' ';
};

// Levels of Java's operator precedence (higher binds tighter).
enum EJavaPrecedence : int
{
    JAVA_PREC_NONE = -1,            // an operand that needs no parentheses
    JAVA_PREC_ASSIGNMENT = 0,       // = += -= *= /= %= and ->, right-associative
    JAVA_PREC_LOGICAL_OR = 2,       // ||
    JAVA_PREC_LOGICAL_AND = 3,      // &&
    JAVA_PREC_BIT_OR = 4,           // |
    JAVA_PREC_BIT_AND = 6,          // &
    JAVA_PREC_EQUALITY = 7,         // == !=
    JAVA_PREC_RELATIONAL = 8,       // < > <= >= instanceof
    JAVA_PREC_SHIFT = 9,            // << >>
    JAVA_PREC_ADDITIVE = 10,        // + -
    JAVA_PREC_MULTIPLICATIVE = 11,  // * / %
    JAVA_PREC_UNARY = 12,           // prefix - + ! ~ and casts
    JAVA_PREC_POSTFIX = 13,         // x++ x--
    JAVA_PREC_PRIMARY = 14          // member access, array element, call
};

class CJavaProducer : public CTorvaProducer
{
public:
    CJavaProducer();
    // Base settings, precedence table, binary-write flag and settings; not
    // the error text or the counts.
    CJavaProducer(const CJavaProducer& other);
    CJavaProducer& operator=(const CJavaProducer& other);

    // ---- virtual operations ---------------------------------------------------------------
    ~CJavaProducer() override;
    // Accessors, then every package of the root; true when every package
    // was written (false for a model without registered files).
    bool ProduceAll(CTorvaModel& model) override;
    // The Java text of one object, converted to UTF-8; for a package the
    // whole content of its file.
    CStdString ProduceObject(int objectId) override;
    // The text as Java line comments ("//" + text per line), a block
    // comment kept as one, blank text dropped.
    CStdString FormatCommentLine(const CStdString& text, int kind) override;
    // The base settings back, precedence table emptied, binary-write off.
    virtual void Reset();
    // Writes one package to its file (holds it back, with HoldFiles).
    virtual bool ProducePackage(int package);
    // Yes: the packages' files.
    bool CanHoldFiles() const override;
    // The held packages' files in order, each refused when an earlier model
    // made the same file, as ProducePackage does.
    bool WriteHeldFiles(const CTorvaHeldFiles& files) override;
    // The comment lines at the top of every file.
    virtual CStdString FileBanner();

    // ---- settings and state ---------------------------------------------------------------
    void ApplySettings(const SJavaProducerSettings& settings);
    const SJavaProducerSettings& GetSettings() const noexcept { return m_settings; }
    // What ProducePackage found wrong with a package object; only grows.
    const CStdString& GetErrorText() const noexcept { return m_strError; }
    // Constructs of the last ProducePackage (or since Reset) written as
    // markers that are not Java, and as comment markers.
    int GetBrokenCount() const noexcept { return m_nBroken; }
    int GetUnsupportedCount() const noexcept { return m_nUnsupported; }
    // Files refused or written with broken constructs, over the producer's
    // life.
    int GetFailedFileCount() const noexcept { return m_nFailedFiles; }
    // The continuation indent before the first line (unless the text starts
    // with a line feed) and after every line feed of a non-empty text.
    void IndentText(CStdString& text) const;
    // The value texts of the object's children with the symbol, each but the
    // last followed by the separator (the last too with bTrailing).
    CStdString JoinChildValues(int object, int symbol, const char* separator, bool bTrailing) const;
    // The path ProducePackage writes the package to; empty when refused
    // (the reason in reason).
    CStdPath GetPackagePath(int package, CStdString& reason) const;

    // ---- precedence (JavaProducerExpr.cpp) --------------------------------------------------
    void BuildPrecedenceTable();
    const CStdArray<int>& GetPrecedenceTable() const noexcept { return m_aPrecedence; }
    // The level of the object's operator; JAVA_PREC_NONE for an operand
    // that needs no parentheses. Holders written as their first child
    // ("expr::condition", "expr::init") have that child's level.
    int GetPrecedence(int object) const;

    // ---- declarations (JavaProducerDecl.cpp) -------------------------------------------------
    CStdString WritePackage(int package);
    CStdString WriteImport(int import);
    CStdString WriteClass(int cls);
    CStdString WriteInterface(int interfaceObject);
    CStdString WriteEnum(int enumObject);
    CStdString WriteMethod(int method);
    CStdString WriteParameter(int parameter);
    CStdString WriteVariable(int variable, const char* terminator);
    CStdString WriteType(int object);
    CStdString WriteAnnotation(int object);
    CStdString WriteAnnotations(int object, char separator);
    CStdString WriteLeadingComments(int object);
    CStdString WriteInnerComments(int object);
    CStdString WriteTrailingComments(int object);
    // Position of the text in the code of a Java text, outside string and
    // char literals and outside comments; -1.
    static int FindOutsideQuotes(const CStdString& text, const char* searched);

    // ---- statements (JavaProducerStat.cpp) ---------------------------------------------------
    CStdString WriteStatement(int statement);
    // The statements of a code block joined by "\n".
    CStdString WriteStatements(int block);
    CStdString WriteIf(int statement);
    CStdString WriteFor(int statement);
    CStdString WriteForEach(int statement);
    CStdString WriteSwitch(int statement);
    CStdString WriteTry(int statement);

    // ---- expressions (JavaProducerExpr.cpp) --------------------------------------------------
    CStdString WriteExpression(int object);
    CStdString WriteBinaryOperation(int object, const char* op);
    CStdString WriteUnaryOperation(int object, const char* op, bool bAfter);
    CStdString WriteConcatenation(int object);
    CStdString WriteLambda(int object);
    CStdString WriteNew(int object);
    CStdString WriteCall(int call);
    CStdString WriteArguments(int call);
    CStdString WriteLiteral(int object);
    CStdString WriteIntegerLiteral(int object);
    CStdString WriteStringLiteral(int object);
    // "/* <<<description>>> */" for a construct that cannot be written.
    CStdString WriteUnsupported(int object);
    // The text of one expression or statement of the model with a producer
    // of default settings; "???" for other objects.
    static CStdString WriteObjectText(CTorvaModel& model, int object);

private:
    // The model being produced as a target model; set by ProduceObject.
    COoModel& Model() const { return *m_pOo; }
    bool BindModel();
    CStdString WriteComments(int object, const int* kinds, int kindCount, bool bGaps);
    CStdString WriteMembers(int holder, bool bInterface);
    CStdString WriteParameterList(int method);
    CStdString WriteStatementText(int statement);
    CStdString WriteJump(int statement, const char* keyword);
    CStdString WriteElse(int elsePart);
    CStdString WriteCase(int item, const CStdString& gap);
    CStdString WriteCatch(int handler);
    CStdString WriteExpressionText(int object, bool& bDone);
    CStdString WriteExpressionTail(int object);
    CStdString WriteCallChain(const CStdArray<int>& chain);
    CStdString WriteStatementAsExpression(int statement);
    CStdString Operand(int operand, bool bParentheses);
    // "\n" when the statement's next sibling is a statement.
    CStdString BlankLineAfter(int statement);
    bool HasCommentContent(int object) const;
    // The comment row of every object (the writers ask for the comments of
    // nearly every object they write), made again when the model, its
    // object count or its comment count changed, or when forced.
    void IndexComments(bool bForce);
    int CommentRowOf(int object) const;
    const CLangComment& CommentOf(int object) const;
    bool IsStringLiteral(int object) const;
    void ReportFile(const CStdPath& path, bool bWritten);
    // Takes the file's path for its source; false (an error naming both)
    // when another source took it first.
    bool ClaimFile(const STorvaHeldFile& file);
    // Writes the package's file and reports it; false when not written or
    // broken.
    bool WritePackageFile(const STorvaHeldFile& file);

    CStdArray<int> m_aPrecedence;
    std::vector<int> m_aCommentRow; // by object id; -1 without comment
    const COoModel* m_pIndexed = nullptr;
    int m_nIndexedComments = -1;
    SJavaProducerSettings m_settings;
    bool m_bBinaryWrite = false;
    CStdString m_strError;
    COoModel* m_pOo = nullptr;
    int m_nBroken = 0;
    int m_nUnsupported = 0;
    int m_nFailedFiles = 0;
    // The files written over the producer's life (their paths in lower
    // case, so a case-blind file system is served too), each with the
    // source and origin it came from: a second model that makes the same
    // file is refused, never written over the first.
    std::map<std::string, std::pair<CStdString, CStdString>> m_written;
};
