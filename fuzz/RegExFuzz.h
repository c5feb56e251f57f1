// Fuzz entry for the pattern compiler and matcher, shared by the libFuzzer
// target (fuzz/RegExFuzz.cpp) and the bounded fuzz pass of the parser tests.
//
// Input layout: one flag byte (bit 0: case-insensitive), then the pattern
// text up to the first NUL byte, then the text to match.
//
// Patterns are cut to 128 bytes and texts to 48, and a pattern may hold at
// most three scanning operators (`@`, `!`, `&`): the language tries every
// position for each scanning operator without memory of earlier attempts,
// so the cost of an attempt grows with the text length to the power of their
// nesting, which is by design and not what this target looks for.
#pragma once

#include "parser/RumaRegEx.h"

#include <cstddef>
#include <cstdint>

namespace RegExFuzz {

constexpr size_t MAX_PATTERN = 128;
constexpr size_t MAX_TEXT = 48;
constexpr int MAX_SCANNING = 3;

// Checks the structure of a compiled tree; false on any broken invariant.
inline bool TreeIsSound(const CRumaRegEx& rx)
{
    const CRumaRegExTree& tree = rx.tree;
    const int root = tree.GetRoot();
    const CRumaRegExTreeNode* rootItem = tree.Item(root);
    if (rootItem == nullptr || rootItem->iKind != RX_EXPRESSION || tree.GetParent(root) != -1)
        return false;
    if (!tree.IsConsistent() || rx.strPattern.GetLength() != rx.strEscapes.GetLength())
        return false;
    for (int node = 0; node < tree.GetSlotCount(); ++node)
    {
        const CRumaRegExTreeNode* item = tree.Item(node);
        if (item == nullptr)
            continue;
        if (!item->bSet || item->iLabel < 0 || item->iLabel >= tree.astrLabels.GetSize())
            return false;
        if (node != root && tree.GetParent(node) < 0)
            return false; // every node hangs below the root
        for (int c = tree.FirstChild(node); c >= 0; c = tree.NextSibling(c))
            if (tree.GetParent(c) != node)
                return false;
        if (item->iKind == RX_TERM && (item->iTermKind < RXT_CHAR || item->iTermKind > RXT_NEGATED_SET))
            return false;
        if (item->iKind == RX_TERM && tree.FirstChild(node) >= 0)
            return false;
    }
    return true;
}

// Runs one input through compile, copy and every match operation. Returns
// false when a result breaks the operations' contracts.
inline bool RunOne(const uint8_t* data, size_t size)
{
    if (size == 0)
        return true;
    const bool bCaseInsensitive = (data[0] & 1) != 0;
    ++data;
    --size;
    size_t patternLength = 0;
    while (patternLength < size && data[patternLength] != 0)
        ++patternLength;
    const uint8_t* textData = data + patternLength + (patternLength < size ? 1 : 0);
    size_t textLength = size - static_cast<size_t>(textData - data);
    if (patternLength > MAX_PATTERN)
        patternLength = MAX_PATTERN;
    if (textLength > MAX_TEXT)
        textLength = MAX_TEXT;

    int scanning = 0;
    for (size_t i = 0; i < patternLength; ++i)
        if (data[i] == '@' || data[i] == '!' || data[i] == '&')
            ++scanning;
    if (scanning > MAX_SCANNING)
        return true;

    const CStdString pattern(reinterpret_cast<const char*>(data), static_cast<int>(patternLength));
    const CStdString text(reinterpret_cast<const char*>(textData), static_cast<int>(textLength));
    const int L = text.GetLength();

    CRumaRegEx rx(pattern);
    if (!TreeIsSound(rx))
        return false;
    rx.bCaseSensitive = !bCaseInsensitive;
    const CRumaRegEx copy(rx); // deep copy must match the same way

    int length = -7;
    if (rx.MatchAt(text, 0, length))
    {
        if (length < 0 || length > L)
            return false;
        int other = -1;
        if (!copy.MatchAt(text, 0, other) || other != length)
            return false;
    }
    else if (L > 0 && rx.tree.FirstChild(rx.tree.GetRoot()) >= 0 && length != 0)
        return false;

    int start = 0;
    if (rx.Find(text, start, length))
    {
        if (start < 0 || length < 0 || start + length > L)
            return false;
        int again = 0;
        if (!rx.MatchAt(text, start, again) && start < L)
            return false;
    }
    else if (start != -1 || length != 0)
        return false;

    (void)rx.MatchesWhole(text);

    start = L;
    if (rx.FindBackward(text, start, length))
    {
        if (start < 0 || start > L || length < 0 || length > start)
            return false;
    }
    else if (start != -1 || length != 0)
        return false;

    const CStdString first = rx.GetFirstChars();
    bool seen[256] = {};
    for (int i = 0; i < first.GetLength(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(first.SafeGetAt(i));
        if (seen[c])
            return false;
        seen[c] = true;
    }

    CStdString edited(text);
    start = 0;
    if (rx.Replace(edited, start, CStdString("<>")))
    {
        if (start < 0 || start > L)
            return false;
    }
    else if (start != -1)
        return false;

    CStdString label;
    CRumaRegExTree labels(rx.tree);
    labels.GetNodeLabel(labels.GetRoot(), *labels.Item(labels.GetRoot()), label);
    return label == "Expression: " + pattern;
}

} // namespace RegExFuzz
