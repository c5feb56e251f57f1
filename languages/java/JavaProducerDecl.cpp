// CJavaProducer: the writers of declarations (package file, imports,
// classes, interfaces, enums, methods, parameters, variables, types and
// annotations).
#include "languages/java/JavaProducer.h"

#include "languages/java/JavaIndent.h"

#include "languages/java/JavaModel.h"

namespace {

// The number of parameters a method header keeps on one line.
constexpr int kParametersOnOneLine = 4;

// The annotations whose one element is an array: Val.Ints({1, 2}).
bool IsArrayAnnotation(const CStdString& text)
{
    // The text compared is the annotation as already written, with its @ and the type name in the
    // form WriteType gives it. A name written in another form does not match and gets plain
    // parentheses.
    return text == "@Val.Ints" || text == "@Val.Strs" || text == "@Val.Hexs";
}

} // namespace

// Children are written in the order the model holds them, nothing is sorted, so the imports have
// to stand before the types there. A class or interface ends at its closing brace without a line
// feed, and a class, interface or enum behind it brings its own.
CStdString CJavaProducer::WritePackage(int package)
{
    COoModel& model = Model();
    CStdString text = FileBanner();
    text.AppendFormat("package %s;\n\n", model.GetValueText(model.Child(package, OO_SYM_NAME)).GetString());
    bool bWritten = false;
    for (int child : model.GetObjectConst(package).GetSubObjects())
    {
        const int symbol = model.GetSymbolId(child);
        // The name is already on the package line. Skipping it leaves bWritten false, so the first
        // real entry adds no line feed to the blank line that is there already.
        if (symbol == OO_SYM_NAME)
            continue;
        if (symbol == OO_SYM_CLASS)
        {
            // An import line ends in its own line feed, so this one makes a blank line between the
            // imports and the class.
            text += bWritten ? "\n" : "";
            text += WriteClass(child);
        }
        else if (symbol == OO_SYM_INTERFACE)
        {
            text += bWritten ? "\n\n" : "";
            text += WriteInterface(child);
        }
        else if (symbol == OO_SYM_ENUM)
        {
            text += bWritten ? "\n" : "";
            text += WriteEnum(child) + "\n";
        }
        else if (symbol == OO_SYM_STAT_IMPORT || symbol == JAVA_SYM_IMPORT)
        {
            text += WriteImport(child) + "\n";
        }
        else
        {
            text += bWritten ? "\n\n" : "";
            // An unknown child still leaves a trace: a comment in the text and a step of the
            // unsupported counter.
            text += WriteUnsupported(child) + "\n";
        }
        bWritten = true;
    }
    return text;
}

// Modifiers such as static are written first, wherever they stand among the children. The last
// child is taken as the imported name, so nothing may be added to an import behind it.
CStdString CJavaProducer::WriteImport(int import)
{
    COoModel& model = Model();
    CStdString text = WriteLeadingComments(import) + "import ";
    for (int child : model.GetObjectConst(import).GetSubObjects())
    {
        if (model.HasSymbol(child, OO_SYM_MODIFIER))
            text += model.GetValueText(child) + " ";
    }
    const CTorvaObject& o = model.GetObjectConst(import);
    const int name = o.GetSubObject(o.GetSubObjectCount() - 1);
    text += WriteExpression(name);
    // A name that refers to a package imports what is in it: package a.b becomes import a.b.*;
    // while a class a.b.C is written as it is.
    if (model.HasSymbol(model.GetFirstReferencedObject(name), model.GetPackageSymbol()))
        text += ".*";
    return text + ";";
}

// Handles three shapes: an object whose first child is a type, an annotation that carries its own
// name as value text, and a holder whose annotations are written by recursion. The second shape
// ends in a line feed and the first does not, which callers that add a separator have to allow
// for.
CStdString CJavaProducer::WriteAnnotation(int object)
{
    COoModel& model = Model();
    const CTorvaObject& o = model.GetObjectConst(object);
    const int first = o.GetSubObject(0);
    if (model.HasSymbol(first, OO_SYM_TYPE))
    {
        CStdString text = "@" + WriteType(first);
        CStdString arguments;
        for (int i = 1; i < o.GetSubObjectCount(); ++i)
            arguments += (i > 1 ? ", " : "") + WriteExpression(o.GetSubObject(i));
        // At this point text is just the @ and the type name, which is what IsArrayAnnotation
        // expects. The arguments 1 and 2 become @Val.Ints({1, 2}), but (1, 2) behind another
        // annotation. Without arguments there are no parentheses at all.
        if (o.GetSubObjectCount() > 1)
            text += IsArrayAnnotation(text) ? "({" + arguments + "})" : "(" + arguments + ")";
        return text;
    }
    if (model.HasSymbol(object, OO_SYM_ANNOTATION))
    {
        if (o.IsValue() || o.IsReference())
            return "@" + model.GetValueText(object) + "\n";
        CStdString values;
        for (int child : o.GetSubObjects())
        {
            if (model.HasSymbol(child, OO_SYM_ANNOTATION_VALUE))
                values += (values.IsEmpty() ? "" : ", ") + model.GetValueText(child);
        }
        return "@" + model.GetValueText(object) + "(" + values + ")\n";
    }
    CStdString text;
    for (int child : o.GetSubObjects())
    {
        if (model.HasSymbol(child, OO_SYM_ANNOTATION))
            text += WriteAnnotation(child);
    }
    return text;
}

CStdString CJavaProducer::WriteAnnotations(int object, char separator)
{
    COoModel& model = Model();
    CStdString text;
    for (int child : model.GetObjectConst(object).GetSubObjects())
    {
        if (model.HasSymbol(child, OO_SYM_ANNOTATION))
            text += WriteAnnotation(child) + CStdString(separator);
    }
    return text;
}

namespace {

// The value texts of the children with the symbol, each followed by " ".
CStdString ValuesWithBlanks(const COoModel& model, int object, int symbol)
{
    // Each value brings its own blank, so callers can join the results without checks: a class
    // without access or modifiers simply starts at the word class.
    CStdString text;
    for (int child : model.GetObjectConst(object).GetSubObjects())
    {
        if (model.GetSymbolId(child) == symbol)
            text += model.GetValueText(child) + " ";
    }
    return text;
}

} // namespace

// Text before the brace comes from the class object itself, the members from its code block, or
// from the class if it has no block. The result ends at the closing brace without a line feed, so
// each caller sets its own spacing.
CStdString CJavaProducer::WriteClass(int cls)
{
    COoModel& model = Model();
    CStdString text = WriteLeadingComments(cls);
    const CStdString inner = WriteInnerComments(cls);
    if (!inner.IsEmpty())
        text += inner + "\n";
    text += WriteAnnotations(cls, '\n') + ValuesWithBlanks(model, cls, OO_SYM_ACCESS) +
            ValuesWithBlanks(model, cls, OO_SYM_MODIFIER) + "class " + model.GetValueText(cls);
    // Java wants extends before implements. Walking this table instead of the children keeps that
    // order whatever the order in the model.
    const struct
    {
        int symbol;
        const char* keyword;
    } kSupertypes[] = {{JAVA_SYM_EXTENDS, " extends "}, {JAVA_SYM_IMPLEMENTS, " implements "}};
    for (const auto& supertypes : kSupertypes)
    {
        const int holder = model.Child(cls, supertypes.symbol);
        if (holder == -1)
            continue;
        text += supertypes.keyword;
        const CTorvaObject& h = model.GetObjectConst(holder);
        for (int i = 0; i < h.GetSubObjectCount(); ++i)
            text += (i > 0 ? ", " : "") + WriteType(h.GetSubObject(i));
    }
    text += " {\n";
    const int block = model.Child(cls, OO_SYM_CODE_BLOCK);
    text += WriteMembers(block != -1 ? block : cls, false);
    // Trims whatever blanks and line feeds the last member left, so the brace stands directly
    // below it. In an empty class the trim takes the line feed after the opening brace, and the
    // next line puts it back.
    text.TrimRight(" \n");
    return text + "\n}";
}

// Separators go in front of a member, chosen from what came before: bFirst means nothing is
// written yet, bAfterData that the last member counts as data. Two variables are one line feed
// apart, and a method after them gets two, which leaves a blank line.
CStdString CJavaProducer::WriteMembers(int holder, bool bInterface)
{
    COoModel& model = Model();
    CStdString text;
    bool bFirst = true;
    bool bAfterData = false;
    for (int member : model.GetObjectConst(holder).GetSubObjects())
    {
        const int symbol = model.GetSymbolId(member);
        if (symbol == OO_SYM_VARIABLE && !bInterface)
        {
            text += bFirst ? "" : "\n";
            text += JavaIndented(*this, WriteVariable(member, ";"), 1);
            bAfterData = true;
        }
        else if (symbol == OO_SYM_ENUM)
        {
            text += CStdString(bAfterData ? "\n" : "") + (bFirst ? "" : "\n");
            text += JavaIndented(*this, WriteEnum(member), 1);
            bAfterData = true;
        }
        else if (symbol == OO_SYM_CONSTRUCTOR || symbol == OO_SYM_METHOD)
        {
            text += CStdString(bFirst ? "" : "\n") + (bAfterData ? "\n" : "");
            text += JavaIndented(*this, WriteMethod(member), 1);
            bAfterData = false;
        }
        else if (symbol == OO_SYM_CLASS)
        {
            // A class nested in an interface counts as data there.
            text += CStdString(bAfterData ? "\n" : "") + (bFirst ? "" : bInterface ? "\n" : "\n\n");
            text += JavaIndented(*this, WriteClass(member), 1);
            bAfterData = bInterface;
        }
        else
        {
            // Leaves both flags untouched, so a child that is not written does not change the
            // spacing around it.
            continue;
        }
        bFirst = false;
    }
    return text;
}

// Takes the same steps as WriteClass, but knows just one supertype clause, extends, which may list
// several interfaces. The true passed to WriteMembers selects the interface's own treatment of
// variables and nested classes.
CStdString CJavaProducer::WriteInterface(int interfaceObject)
{
    COoModel& model = Model();
    CStdString text = WriteLeadingComments(interfaceObject);
    const CStdString inner = WriteInnerComments(interfaceObject);
    if (!inner.IsEmpty())
        text += inner + "\n";
    text += WriteAnnotations(interfaceObject, '\n') + ValuesWithBlanks(model, interfaceObject, OO_SYM_ACCESS) +
            "interface " + model.GetValueText(interfaceObject);
    const int holder = model.Child(interfaceObject, JAVA_SYM_EXTENDS);
    if (holder != -1)
    {
        CStdString types;
        for (int type : model.GetObjectConst(holder).GetSubObjects())
            types += WriteType(type) + ", ";
        // Each type was added with a comma and a blank behind it, so the end of the list has one
        // separator too many.
        types.TrimRight(", ");
        text += " extends " + types;
    }
    text += " {\n";
    const int block = model.Child(interfaceObject, OO_SYM_CODE_BLOCK);
    text += WriteMembers(block != -1 ? block : interfaceObject, true);
    text.TrimRight(" \n");
    return text + "\n}";
}

// A variable child is a constant, written by its name. Children that are neither constants nor
// part of the header are replaced by the placeholder of WriteUnsupported.
CStdString CJavaProducer::WriteEnum(int enumObject)
{
    COoModel& model = Model();
    CStdString text = WriteLeadingComments(enumObject);
    const CStdString inner = WriteInnerComments(enumObject);
    if (!inner.IsEmpty())
        text += inner + "\n";
    text += ValuesWithBlanks(model, enumObject, OO_SYM_ACCESS) + "enum " + model.GetValueText(enumObject) + " {";
    bool bFirst = true;
    for (int child : model.GetObjectConst(enumObject).GetSubObjects())
    {
        const int symbol = model.GetSymbolId(child);
        // The name, access and modifiers are the header's.
        if (symbol == OO_SYM_NAME || symbol == OO_SYM_ACCESS || symbol == OO_SYM_MODIFIER)
            continue;
        if (symbol == OO_SYM_VARIABLE)
        {
            // The comma belongs to the constant before, so the last one has none: A and B give a
            // line with A and its comma, then a line with B.
            text += CStdString(bFirst ? "" : ",") + "\n   " + model.GetValueText(child);
            bFirst = false;
        }
        else
        {
            text += WriteUnsupported(child);
        }
    }
    return text + "\n}";
}

// The parameters are all written before the list is put together, because one of them can decide
// the layout of the whole list.
CStdString CJavaProducer::WriteParameterList(int method)
{
    COoModel& model = Model();
    CStdArray<CStdString> parameters;
    bool bBreak = false;
    for (int child : model.GetObjectConst(method).GetSubObjects())
    {
        if (!model.HasSymbol(child, OO_SYM_PARAMETER))
            continue;
        parameters.Add(WriteParameter(child));
        // A comment at the end of any parameter puts each parameter on a line of its own.
        // WriteParameter turns line comments into block comments, so this test finds those too.
        bBreak = bBreak || parameters[parameters.GetSize() - 1].EndsWith("*/");
    }
    bBreak = bBreak || parameters.GetSize() > kParametersOnOneLine;
    // Two indents set the parameters off from the method body, which is indented by one: an indent
    // of 3 puts them at column 6.
    const CStdString lineBreak = "\n" + CStdString(' ', 2 * GetIndent());
    CStdString list;
    for (const CStdString& parameter : parameters)
        list += (bBreak ? lineBreak : CStdString()) + parameter + ", ";
    list.TrimRight(", ");
    return "(" + list + ")";
}

// Writes constructors as well as methods. The header is built first but placed last, behind the
// leading and inner comments.
CStdString CJavaProducer::WriteMethod(int method)
{
    COoModel& model = Model();
    CStdString annotations = WriteAnnotations(method, '\n');
    // An annotation may end in a line feed of its own before the separator. Trimming and adding a
    // single one back keeps the header directly below the last annotation.
    annotations.TrimRight();
    if (!annotations.IsEmpty())
        annotations += "\n";
    CStdString header =
        annotations + ValuesWithBlanks(model, method, OO_SYM_ACCESS) + ValuesWithBlanks(model, method, OO_SYM_MODIFIER);
    // A method without a type is written as void. A constructor has no type either, but fails the
    // symbol test and so gets no word before its name.
    const int type = model.Child(method, OO_SYM_TYPE);
    if (type != -1)
        header += WriteType(type) + " ";
    else if (model.HasSymbol(method, OO_SYM_METHOD))
        header += "void ";
    header += model.GetValueText(model.Child(method, OO_SYM_NAME)) + WriteParameterList(method);
    const int throws = model.Child(method, JAVA_SYM_THROWS);
    // Without a throws clause the index is -1, and the loop relies on GetObjectConst giving an
    // object without children for it.
    const CTorvaObject& t = model.GetObjectConst(throws);
    for (int i = 0; i < t.GetSubObjectCount(); ++i)
        header += (i == 0 ? " throws " : ", ") + WriteExpression(model.GetFirstChild(t.GetSubObject(i)));

    CStdString text = WriteLeadingComments(method);
    CStdString inner = WriteInnerComments(method);
    inner.TrimRight(" \n");
    if (!inner.IsEmpty())
        text += inner + "\n";
    text += header;
    const int block = model.Child(method, OO_SYM_CODE_BLOCK);
    // No code block means a declaration without a body, as in an interface or for an abstract
    // method, and that ends in a semicolon. An empty block still gets its braces.
    if (block == -1)
        return text + ";\n";
    return text + " {\n" + JavaIndented(*this, WriteStatements(block), 1) + "\n}\n";
}

// Used for method headers and for lambdas. Without a type just the name is returned, as a lambda
// parameter with an inferred type needs, and annotations, access and comments are then left out.
CStdString CJavaProducer::WriteParameter(int parameter)
{
    COoModel& model = Model();
    const CStdString name = model.GetValueText(model.Child(parameter, OO_SYM_NAME));
    const int type = model.GetFirstChild(model.Child(parameter, OO_SYM_TYPE));
    if (type == -1)
        return name;
    CStdString text = WriteAnnotations(parameter, ' ');
    const int access = model.Child(parameter, OO_SYM_ACCESS);
    if (access != -1)
        text += model.GetValueText(access) + " ";
    text += WriteExpression(type) + " " + name;
    CStdString comment = WriteTrailingComments(parameter);
    if (comment.StartsWith("//"))
    {
        // A line comment would swallow the rest of the header.
        comment = comment.Mid(2);
        comment.Trim();
        // Removes the slashes of the following lines too: a comment of two lines, // a and // b,
        // becomes one block comment around a and b.
        comment.Replace("\n//", "\n");
        comment = "/* " + comment + " */";
    }
    if (!comment.IsEmpty())
        text += " " + comment;
    return text;
}

// The terminator is a semicolon for a member and empty where the declaration stands inside an
// expression or a lambda's parameters. A variable without a type is written as its bare name,
// without terminator or initial value.
CStdString CJavaProducer::WriteVariable(int variable, const char* terminator)
{
    COoModel& model = Model();
    const CStdString name = model.GetValueText(model.Child(variable, OO_SYM_NAME));
    const int type = model.Child(variable, OO_SYM_TYPE);
    if (type == -1)
        return name;
    CStdString typeText;
    const int typeFirst = model.GetFirstChild(type);
    // The type object may hold its name as its own value. Otherwise its first child decides:
    // arrays need the brackets WriteType adds, and the rest is written as an expression.
    if (model.GetObjectConst(type).IsValue())
        typeText = model.GetValueText(type);
    else if (model.HasSymbol(typeFirst, OO_SYM_ARRAY))
        typeText = WriteType(type);
    else
        typeText = WriteExpression(typeFirst);
    CStdString initial;
    CStdString moved;
    const int init = model.Child(variable, OO_SYM_EXPR_INIT);
    if (init != -1)
    {
        initial = " = " + WriteExpression(init);
        // A comment at the end of the value goes behind the terminator.
        const int at = FindOutsideQuotes(initial, "//");
        if (at != -1)
        {
            // With a value such as 5 // x, a semicolon added at the end would be part of the
            // comment, so the value is cut there and the comment is added after the terminator.
            moved = initial.Mid(at);
            initial = initial.Left(at);
        }
    }
    CStdString text = WriteLeadingComments(variable);
    text += WriteAnnotations(variable, m_settings.chAnnotationSeparator) +
            ValuesWithBlanks(model, variable, OO_SYM_ACCESS) + ValuesWithBlanks(model, variable, OO_SYM_MODIFIER) +
            typeText + " " + name + initial + terminator + moved;
    return text + WriteInnerComments(variable) + WriteTrailingComments(variable);
}

// Looks through one type holder and then decides by the symbol. Qualified names recurse on both
// sides of the dot, and whatever is no known kind of type ends as an unsupported placeholder.
CStdString CJavaProducer::WriteType(int object)
{
    COoModel& model = Model();
    if (model.HasSymbol(object, OO_SYM_TYPE))
        object = model.GetFirstChild(object);
    const CTorvaObject& o = model.GetObjectConst(object);
    const int symbol = o.GetSymbolId();
    if (symbol == OO_SYM_ARRAY)
    {
        const int element = o.GetSubObject(0);
        CStdString text;
        // Two children are an element type and a holder of the size, as in int[5]. A single child
        // is an array without a size, int[].
        if (o.GetSubObjectCount() == 2)
            text = WriteExpression(element) + "[" + WriteExpression(model.GetFirstChild(o.GetSubObject(1))) + "]";
        else if (o.GetSubObjectCount() == 1)
            text = WriteExpression(element) + "[]";
        // The values of an initialised array hang below the element type, not below the array, and
        // are written directly behind the brackets: int[]{ 1, 2}.
        const int initializer = model.Child(element, OO_SYM_ARRAY_INITIALIZER);
        if (initializer != -1)
            text += WriteExpression(initializer);
        return text;
    }
    if (symbol == OO_SYM_OP_ACCESS)
        return WriteType(o.GetSubObject(0)) + "." + WriteType(o.GetSubObject(1));
    if (symbol == OO_SYM_CLASS || symbol == OO_SYM_ENUM || symbol == OO_SYM_INTERFACE || symbol == JAVA_SYM_PACKAGE ||
        symbol == JAVA_SYM_PRIM_TYPE || o.IsNormalReference() || o.IsArrayReference())
        return model.GetValueText(object);
    return WriteUnsupported(object);
}
