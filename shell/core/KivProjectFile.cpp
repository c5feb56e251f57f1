#include "shell/core/KivProjectFile.h"

#include "base/StdTextFile.h"
#include "base/StdXml.h"
#include "base/StdXmlParser.h"
#include "platform/HostFileSystem.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const char* const s_projectTypes[] = {"NoExec", "Exec", "ExecPro"};

// The most options a report lists by name per heading.
constexpr int MAX_LISTED = 10;

// Appends an attribute whose value is stored exactly as given: the values
// are the program's own texts, which the writer escapes; unescaping them on
// the way in would change a value that happens to look like an entity.
void AddAttribute(CStdXmlNode& node, const char* name, const CStdString& value)
{
    CStdXmlAttribute attribute;
    attribute.nKind = 2;
    attribute.strName = name;
    attribute.strValue = value;
    node.InsertAttribute(attribute, node.aAttributes.GetSize());
}

// The drive of the file's absolute path ("C:", or "\\server" for a network
// path); empty when the path has none.
CStdString DriveOf(const CStdPath& path)
{
    CStdPath absolute(path);
    if (!absolute.IsRooted())
        absolute.MakeAbsolute(CStdPath());
    return absolute.GetDrive();
}

CStdXmlNode OptionElement(const CKivOptionTree& tree, int node, const CStdString& drive)
{
    const CKivOption& option = tree.ItemAt(node);
    CStdXmlNode element;
    element.nKind = XMLNODE_ELEMENT_ATTRIBUTES;
    element.strName = "option";
    AddAttribute(element, "name", tree.GetNodeName(node));
    AddAttribute(element, "type", option.GetTypeText(true));
    if (option.GetSubtype() != -1)
        AddAttribute(element, "subtype", option.GetSubtypeText(true));
    if (option.IsReadOnly())
        AddAttribute(element, "readonly", "true");
    if (option.IsArray())
        AddAttribute(element, "array", "true");
    if (!option.IsGroup())
    {
        CStdString value = option.GetValueText();
        // Paths on the file's own drive are kept drive-relative, so that the
        // project directory can move to another drive letter.
        if (option.IsPath() && !option.IsRelative() && !drive.IsEmpty() && value.StartsWith(drive, false))
            value = CKivProjectFile::DRIVE_MARKER + value.Mid(drive.GetLength());
        AddAttribute(element, "value", value);
        if (option.IsRelative())
        {
            AddAttribute(element, "relpath", "true");
            AddAttribute(element, "base", option.GetBasePath().GetText());
        }
    }
    return element;
}

// The spellings of a Boolean value a project file may hold, in any case:
// a file written by hand says "no" or "off" as often as "false".
struct SBooleanSpelling
{
    const char* pszText;
    bool bValue;
};
constexpr SBooleanSpelling kBooleanSpellings[] = {{"true", true}, {"false", false}, {"yes", true}, {"no", false},
                                                  {"on", true},   {"off", false},   {"1", true},   {"0", false}};

// The value of a Boolean written in one of the spellings, as the option
// holds it ("true" or "false"); false when the text is none of them.
bool ReadBooleanValue(const CStdString& text, CStdString& value)
{
    CStdString trimmed(text);
    trimmed.Trim();
    for (const SBooleanSpelling& spelling : kBooleanSpellings)
    {
        if (trimmed.CompareNoCase(spelling.pszText) == 0)
        {
            value = spelling.bValue ? "true" : "false";
            return true;
        }
    }
    return false;
}

// Why the node of the XML tree is no option element; empty when it is one.
CStdString RefuseElement(const CStdXmlNode& element)
{
    if (element.nKind == XMLNODE_COMMENT)
        return "a comment stands where an option element is expected";
    if (!element.IsElement())
        return "text stands where an option element is expected";
    if (element.strName != "option")
        return CStdString::StdFormat("the element '%s' is not an 'option' element (<option name=\"...\" type=\"...\">)",
                                     element.strName.GetPrintable().GetString());
    if (element.nKind != XMLNODE_ELEMENT_ATTRIBUTES || element.FindAttribute("name") < 0 ||
        element.GetAttribute("name").IsEmpty())
        return "the option element has no name";
    return CStdString();
}

// Reads one "option" element into the node; false, with the reason, when
// the element is no option element or a Boolean's value is none of the
// spellings (a switch the program cannot read is not guessed). Another
// value that is not valid leaves the node undefined.
bool ReadOption(const CStdXmlNode& element, const CStdString& drive, const CStdString& parentPath, CKivOptionTree& tree,
                int node, CStdString& reason)
{
    reason = RefuseElement(element);
    if (!reason.IsEmpty())
        return false;
    CStdString name = element.GetAttribute("name");
    const int type = CKivOption::ParseType(element.GetAttribute("type"));
    if (type < 0)
    {
        reason.Format("the option '%s%s\\' has the type '%s', which is none of group, boolean, integer, "
                      "floating-point, string, path and choice",
                      parentPath.GetString(), name.GetPrintable().GetString(),
                      element.GetAttribute("type").GetPrintable().GetString());
        return false;
    }

    CKivOption option;
    option.m_nType = type;
    option.m_bReadOnly = element.GetAttribute("readonly") == "true";
    option.m_bArray = element.GetAttribute("array") == "true";
    if (option.m_bArray)
    {
        const int blank = name.ReverseFindChar(' ');
        if (blank >= 0)
            name.Truncate(blank);
    }
    option.m_strName = name;
    if (element.FindAttribute("subtype") >= 0)
        option.m_nSubtype = CKivOption::ParseSubtype(element.GetAttribute("subtype"));
    if (type != KIVOPT_GROUP)
    {
        option.m_strValue = element.GetAttribute("value");
        option.m_bRelative = element.GetAttribute("relpath") == "true";
        if (option.m_bRelative)
            option.m_basePath = element.GetAttribute("base");
        else if (type == KIVOPT_PATH && option.m_strValue.StartsWith(CKivProjectFile::DRIVE_MARKER))
            option.m_strValue = drive + option.m_strValue.Mid(static_cast<int>(sizeof("CONFDEV:") - 1));
    }
    if (type == KIVOPT_BOOLEAN && !ReadBooleanValue(element.GetAttribute("value"), option.m_strValue))
    {
        reason.Format("the option '%s%s\\' has the value '%s', which is no Boolean value (true or false, yes or no, "
                      "on or off, 1 or 0)",
                      parentPath.GetString(), element.GetAttribute("name").GetPrintable().GetString(),
                      element.GetAttribute("value").GetPrintable().GetString());
        return false;
    }
    tree.SetItem(option, node);
    return true;
}

// Imports the chain of elements that starts at first (the children of
// "kiv") into tree. Every element at the top level starts the tree afresh.
// On failure, reason says why, with the line of the element in text.
bool ImportOptions(const CStdXmlTree& xml, int first, const CStdString& text, const CStdString& drive,
                   CKivOptionTree& tree, CStdString& reason)
{
    if (first < 0)
    {
        reason = "The element 'kiv' holds no option element";
        return false;
    }
    // Pending chains: the next element of a chain and the option node its
    // elements go under (-1: the top level).
    std::vector<std::pair<int, int>> pending;
    pending.emplace_back(first, -1);
    while (!pending.empty())
    {
        auto& [element, parent] = pending.back();
        if (element < 0)
        {
            pending.pop_back();
            continue;
        }
        const int current = element;
        const int parentNode = parent;
        element = xml.NextSibling(current);

        const CStdString parentPath = parentNode == -1 ? CStdString("\\") : tree.GetPath(parentNode).GetText();
        const int node = parentNode == -1 ? tree.CreateRoot() : tree.AddChild(CKivOption(), parentNode);
        const CStdXmlNode* item = xml.GetXmlNode(current);
        if (node < 0 || item == nullptr)
            return false;
        if (!ReadOption(*item, drive, parentPath, tree, node, reason))
        {
            int nLine = 0, nColumn = 0;
            CStdXmlParser::GetPlace(text, item->nOffset, nLine, nColumn);
            reason = CStdString::StdFormat("Line %d: ", nLine) + reason;
            return false;
        }
        const int child = xml.FirstChild(current);
        if (child >= 0)
            pending.emplace_back(child, node);
    }
    return true;
}

void AppendList(CStdString& report, const char* heading, const CKivNodeArray& nodes, const CKivOptionTree& tree)
{
    if (nodes.IsEmpty())
        return;
    report += heading;
    for (int i = 0; i < nodes.GetSize() && i < MAX_LISTED; ++i)
    {
        const int node = nodes[i];
        report.AppendFormat("- '%s'%s\n", tree.GetPath(node).GetText().GetString(),
                            tree.ItemAt(node).IsGroup() ? " (- group)" : "");
    }
    if (nodes.GetSize() > MAX_LISTED)
        report += "- (...)\n";
    report += "\n";
}

// Whether the file starts as an XML document does: after an optional byte
// order mark and blanks the first character is '<', and its first block
// holds no zero byte (which no text file has).
bool LooksLikeXml(const CStdPath& path)
{
    std::FILE* file = CHostFileSystem::OpenFile(path.GetPath().GetString(), "rb");
    if (file == nullptr)
        return true; // unreadable: the parser's own text says why
    constexpr size_t kProbeBytes = 4096;
    unsigned char buffer[kProbeBytes];
    const size_t n = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    if (std::memchr(buffer, 0, n) != nullptr)
        return false;
    size_t i = n >= 3 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF ? 3 : 0;
    while (i < n && (buffer[i] == ' ' || buffer[i] == '\t' || buffer[i] == '\r' || buffer[i] == '\n'))
        ++i;
    return i < n && buffer[i] == '<';
}

} // namespace

CStdString CKivProjectFile::TypeText(int type)
{
    return CStdString(type >= 0 && type <= 2 ? s_projectTypes[type] : "Unknown");
}

int CKivProjectFile::ParseType(const CStdString& text)
{
    for (int i = 0; i <= 2; ++i)
        if (text.CompareNoCase(s_projectTypes[i]) == 0)
            return i;
    return -1;
}

CStdString CKivProjectFile::Format(const CKivOptionTree& tree, int type, const CStdString& name,
                                   const CStdString& version, const CStdString& description,
                                   const CStdString& drivePrefix)
{
    CStdXmlTree xml;
    xml.Reset(true, "utf-8", "1.0");

    CStdXmlNode root;
    root.nKind = XMLNODE_ELEMENT_ATTRIBUTES;
    root.strName = "kiv";
    CStdString typeText = TypeText(type);
    typeText.MakeLower();
    AddAttribute(root, "type", typeText);
    AddAttribute(root, "name", name);
    AddAttribute(root, "version", version);
    AddAttribute(root, "description", description);
    const int kiv = xml.AddNode(root, xml.GetRoot(), TREE_LAST_CHILD);

    // Pre-order over the option tree; each option element goes under the
    // element of its node's parent.
    std::vector<std::pair<int, int>> pending; // (next option node of a chain, its parent element)
    pending.emplace_back(tree.GetRoot(), kiv);
    while (!pending.empty())
    {
        auto& [node, parentElement] = pending.back();
        if (node < 0)
        {
            pending.pop_back();
            continue;
        }
        const int current = node;
        const int parent = parentElement;
        node = tree.NextSibling(current);
        CStdXmlNode element = OptionElement(tree, current, drivePrefix);
        const int index = xml.AddNode(element, parent, TREE_LAST_CHILD);
        const int child = tree.FirstChild(current);
        if (child >= 0 && index >= 0)
            pending.emplace_back(child, index);
    }

    CStdString text;
    CStdString indentation;
    xml.Format(text, -1, indentation);
    return text;
}

bool CKivProjectFile::Save(const CStdPath& path, const CKivOptionTree& tree, int type, const CStdString& name,
                           const CStdString& version, const CStdString& description, CStdString* pError)
{
    if (path.IsEmpty() || !path.IsFilePath())
    {
        if (pError != nullptr)
            *pError = path.IsEmpty() ? "No file given." : "The path names no file.";
        return false;
    }
    CStdTextFile file;
    file.SetText(Format(tree, type, name, version, description, DriveOf(path)));
    if (file.Write(path, false, false, false))
        return true;
    if (pError != nullptr)
        *pError = file.GetError();
    return false;
}

bool CKivProjectFile::Read(const CStdPath& path, int type, const CStdString& name, const CStdString& version,
                           CKivOptionTree& imported, CStdString& report)
{
    report.Empty();
    // The system's texts, with the reason the user can act on added.
    const bool bDirectory = !path.IsEmpty() && CHostFileSystem::IsDirectory(path.GetPath().GetString());
    if (path.IsEmpty() || !path.IsFilePath() || !path.Exists() || bDirectory)
    {
        report = "Could not read settings!";
        if (path.IsEmpty())
            report += " (no file given)";
        else if (bDirectory)
            report += " (a directory)";
        else if (!path.IsFilePath())
            report += " (no file name)";
        else
            report += " (no such file)";
        return false;
    }

    // A project file is well-formed XML or it is not read at all. The text
    // stays at hand to place an element the import refuses.
    CStdTextFile file;
    if (!file.Read(path, false, false))
    {
        report = file.GetError();
        return false;
    }
    CStdXmlParser parser;
    parser.SetStrict(true);
    if (!parser.ParseText(file.GetText()))
    {
        report = parser.GetError();
        // A strict reader's messages name their line and column already.
        if (parser.GetErrorLine() > 0 && report.Find("(line ") < 0)
            report += CStdString::StdFormat(" (line %d, column %d)", parser.GetErrorLine(), parser.GetErrorColumn());
        if (!LooksLikeXml(path))
            report += " (not an XML file)";
        return false;
    }
    CStdXmlTree xml;
    parser.GetTree(xml);

    // The root element follows the document's first node (the declaration),
    // so a file without declaration is refused.
    int kiv = xml.NextSibling(xml.FirstChild(xml.GetRoot()));
    xml.FindNode("kiv", kiv);
    const CStdXmlNode* root = xml.GetXmlNode(kiv);
    if (root == nullptr || !root->IsElement())
    {
        report = "Could not find 'kiv' element!";
        if (!LooksLikeXml(path))
            report += " (not an XML file)";
        return false;
    }

    if (ParseType(root->GetAttribute("type")) != type)
    {
        report.Format("Invalid application type, '%s' expected!", TypeText(type).GetString());
        return false;
    }
    if (!(root->GetAttribute("name") == name))
    {
        report.Format("Invalid application name, '%s' expected!", name.GetString());
        return false;
    }
    if (!(root->GetAttribute("version") == version))
    {
        report.Format("Invalid application version, '%s' expected!", version.GetString());
        return false;
    }

    CKivOptionTree options;
    CStdString reason;
    if (!ImportOptions(xml, xml.FirstChild(kiv), file.GetText(), DriveOf(path), options, reason))
    {
        report = "Could not import option tree!";
        if (!reason.IsEmpty())
            report += " " + reason + ".";
        return false;
    }
    imported = std::move(options);
    return true;
}

void CKivProjectFile::Merge(CKivOptionTree& tree, const CKivOptionTree& imported, CStdString& report)
{
    // Options whose value in the file does not fit their definition keep the
    // project's value and are listed under a heading of their own, so that a
    // bad value is not taken for a missing option.
    CKivNodeArray missing;
    CKivNodeArray refused;
    tree.Merge(imported, missing, -1, &refused);
    CKivNodeArray obsolete;
    tree.CollectObsolete(imported, obsolete, -1);
    AppendList(report, "Missing options:\n", missing, tree);
    AppendList(report, "Options with invalid values:\n", refused, tree);
    AppendList(report, "Obsolete options:\n", obsolete, imported);
}
