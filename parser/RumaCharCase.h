// Character comparison of the pattern language: ASCII-only case folding,
// bytes from 0x80 up are never letters. Shared by the matcher and the
// tokenizer's scan plans, which must agree with it character for character.
#pragma once

namespace RumaCharCase {

inline unsigned char FoldLower(unsigned char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline unsigned char FoldUpper(unsigned char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

inline bool SameChar(unsigned char a, unsigned char b, bool bCase) noexcept
{
    return a == b || (!bCase && FoldLower(a) == FoldLower(b));
}

} // namespace RumaCharCase
