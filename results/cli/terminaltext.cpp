/*
 * Walks the text once, replacing control bytes with visible escapes and copying other characters
 * whole.
 */
#include "results/cli/terminaltext.h"

#include "common/utf8.h"

#include <cstddef>

std::string forTerminal(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    auto escape = [&](unsigned char c) {
        shown += "\\x";
        shown += kHex[c >> 4];
        shown += kHex[c & 0x0F];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c >= 0x80 ? utf8Length(text, i) : 1;
        // A byte from 0x80 to 0x9F counts as a control only when utf8Length finds no character
        // there.
        if (c < 0x20 || c == 0x7F || (length == 0 && c < 0xA0)) {
            escape(c);
            ++i;
        } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // Both bytes are escaped: C2 85 becomes "\xc2\x85".
            escape(c);
            escape(static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            const std::size_t n = length == 0 ? 1 : length;
            shown.append(text.substr(i, n));
            i += n;
        }
    }
    return shown;
}
