// Helpers of the client edition tests: a readable dump of an option tree.
#pragma once

#include <string>

#include "shell/core/KivOptionTree.h"

namespace edition_test {

// One line per node, indented two blanks per level: name, kind and, for an
// I/O group, its members on the same line (read-only ones marked '*').
// Members that have members of their own get lines of their own. With
// bValues each non-group node shows its stored value after '='.
inline void DumpNode(const CKivOptionTree& tree, int node, int depth, bool bValues, std::string& out)
{
    CKivOption option;
    tree.GetItem(node, option);
    static const char* const kTypes[] = {"group", "bool", "int", "float", "string", "path", "choice"};
    static const char* const kGroups[] = {"", " input", " io", " output"};
    static const char* const kPaths[] = {"", " file", " dir"};
    std::string line(depth * 2, ' ');
    line += option.GetName().GetString();
    line += " <";
    line += option.GetType() >= 0 && option.GetType() <= 6 ? kTypes[option.GetType()] : "?";
    if (option.IsGroup() && option.GetSubtype() >= 0 && option.GetSubtype() <= 3)
        line += kGroups[option.GetSubtype()];
    if (option.IsPath() && option.GetSubtype() >= 0 && option.GetSubtype() <= 2)
        line += kPaths[option.GetSubtype()];
    if (option.IsRelative())
        line += " rel";
    if (option.IsReadOnly())
        line += " ro";
    line += ">";
    if (bValues && !option.IsGroup())
        line += std::string(" =") + option.GetValueText().GetString();
    const bool bIoGroup = option.IsGroup() && !option.IsNormalGroup();
    std::string nested;
    if (bIoGroup)
    {
        line += " [";
        bool first = true;
        for (int child = tree.FirstChild(node); child != -1; child = tree.NextSibling(child))
        {
            CKivOption member;
            tree.GetItem(child, member);
            if (tree.FirstChild(child) != -1)
            {
                DumpNode(tree, child, depth + 1, bValues, nested);
                continue;
            }
            if (!first)
                line += ", ";
            first = false;
            line += member.GetName().GetString();
            if (member.IsReadOnly())
                line += "*";
            if (bValues)
                line += std::string("=") + member.GetValueText().GetString();
        }
        line += "]";
    }
    out += line + "\n" + nested;
    if (!bIoGroup)
        for (int child = tree.FirstChild(node); child != -1; child = tree.NextSibling(child))
            DumpNode(tree, child, depth + 1, bValues, out);
}

inline std::string DumpTree(const CKivOptionTree& tree, bool bValues = false)
{
    std::string out;
    for (int node = tree.GetRoot(); node != -1; node = tree.NextSibling(node))
        DumpNode(tree, node, 0, bValues, out);
    return out;
}

} // namespace edition_test
