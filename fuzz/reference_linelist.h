#pragma once

// A slow, obviously correct model of the box's line rules, used by the
// fuzzers to check LineList: it re-splits the whole text on every call.

#include <string>
#include <string_view>
#include <vector>

namespace reference {

inline std::string normalise(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\0')
            break;
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

struct Split {
    std::vector<std::string> lines;
    bool finalBreak = false;
};

inline Split split(const std::string& text) {
    Split s;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto br = text.find("\r\n", at);
        if (br == std::string::npos) {
            s.lines.push_back(text.substr(at));
            return s;
        }
        s.lines.push_back(text.substr(at, br - at));
        at = br + 2;
    }
    s.finalBreak = !text.empty();
    return s;
}

inline std::string join(const Split& s) {
    std::string text;
    for (std::size_t i = 0; i < s.lines.size(); ++i) {
        text += s.lines[i];
        if (i + 1 < s.lines.size() || s.finalBreak)
            text += "\r\n";
    }
    return text;
}

inline int count(const std::string& text) {
    return static_cast<int>(split(text).lines.size());
}

inline std::string get(const std::string& text, int i) {
    const Split s = split(text);
    if (i < 0 || i >= static_cast<int>(s.lines.size()))
        return {};
    return s.lines[static_cast<std::size_t>(i)].substr(0, 4096);
}

// `line` holds no break and no NUL.
inline std::string insert(const std::string& text, int i, const std::string& line) {
    Split s = split(text);
    const int n = static_cast<int>(s.lines.size());
    if (i < 0 || i > n)
        return text;
    if (i < n) {
        s.lines.insert(s.lines.begin() + i, line);
        return join(s);
    }
    if (text.empty() || s.finalBreak)
        return text + line + "\r\n";
    return text + "\r\n" + line;
}

// The same as insert(text, first, lines[0]), insert(text, first + 1,
// lines[1]), ... on one split of the text, so that a run of hundreds of
// lines costs one split instead of one per line. Each step follows insert's
// cases: before an existing line, appended, or (past the end) nothing. A
// negative `first` does nothing at all (the rule of a run of inserts).
inline std::string insertEach(const std::string& text, int first,
                              const std::vector<std::string>& lines) {
    if (first < 0)
        return text;
    Split s = split(text);
    bool empty = text.empty();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const int i = first + static_cast<int>(k);
        const int n = static_cast<int>(s.lines.size());
        if (i < 0 || i > n)
            continue;
        if (i < n) {
            s.lines.insert(s.lines.begin() + i, lines[k]);
        } else if (empty || s.finalBreak) {
            s.lines.push_back(lines[k]); // the line and a break after it
            s.finalBreak = true;
        } else if (lines[k].empty()) {
            s.finalBreak = true; // only a break: the empty piece after it is no line
        } else {
            s.lines.push_back(lines[k]); // a break, then the line
        }
        empty = false;
    }
    return join(s);
}

inline std::string erase(const std::string& text, int i) {
    Split s = split(text);
    const int n = static_cast<int>(s.lines.size());
    if (i < 0 || i >= n)
        return text;
    if (i == n - 1 && !s.finalBreak) {
        // Only the text of the last line goes; the break before it stays.
        const auto br = text.rfind("\r\n");
        return br == std::string::npos ? std::string() : text.substr(0, br + 2);
    }
    s.lines.erase(s.lines.begin() + i);
    if (s.lines.empty())
        return {};
    return join(s);
}

} // namespace reference
