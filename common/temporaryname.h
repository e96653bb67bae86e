#pragma once

// The names of the safe save's temporary files, the same on both sides of
// common/os/save.h: "." + the target's name (its first characters where it is
// long) + ".zapis-velunor." + eight hex digits of the whole name's hash +
// "." + six random letters and digits. The name says what the file is,
// fits the folder's longest name whatever the target's length, and leads a
// later save of the same target to the temporaries a killed save left.
// `Char` is char for UTF-8 names, wchar_t for the UTF-16 names of Windows.

#include <cstdint>
#include <string>
#include <string_view>

namespace temporaryname {

inline constexpr std::string_view kTag = ".zapis-velunor.";
inline constexpr std::size_t kRandomLength = 6;

// FNV-1a over the name's UTF-8 bytes.
inline std::uint32_t hashOf(std::string_view utf8) {
    std::uint32_t hash = 2166136261u;
    for (const char c : utf8)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// True for a unit inside a character (a UTF-8 continuation byte, the second
// half of a UTF-16 surrogate pair): a name is never cut before one.
template <typename Char> bool continues(Char c) {
    if constexpr (sizeof(Char) == 1)
        return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    else
        return c >= 0xDC00 && c <= 0xDFFF;
}

// Everything before the random part, for a target named `name` (whose
// UTF-8 form has the hash `hash`) in a folder whose names hold at most
// `longest` units.
template <typename Char>
std::basic_string<Char> stem(std::basic_string_view<Char> name, std::uint32_t hash,
                             std::size_t longest) {
    const std::size_t fixed = 1 + kTag.size() + 8 + 1 + kRandomLength;
    std::size_t keep = longest > fixed ? longest - fixed : 0;
    if (keep < name.size()) {
        while (keep > 0 && continues(name[keep]))
            --keep;
    } else {
        keep = name.size();
    }
    std::basic_string<Char> text(1, Char('.'));
    text += name.substr(0, keep);
    for (const char c : kTag)
        text += Char(c);
    static constexpr char kHex[] = "0123456789abcdef";
    for (int shift = 28; shift >= 0; shift -= 4)
        text += Char(kHex[(hash >> shift) & 0xF]);
    text += Char('.');
    return text;
}

// Whether `entry` is a temporary of the target whose stem is `stem`.
template <typename Char>
bool matches(std::basic_string_view<Char> entry, std::basic_string_view<Char> stem) {
    if (entry.size() != stem.size() + kRandomLength || entry.substr(0, stem.size()) != stem)
        return false;
    for (const Char c : entry.substr(stem.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

} // namespace temporaryname
