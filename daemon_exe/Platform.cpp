/*
 * Converts UTF-8 to UTF-16 one code point at a time, and reports the process id.
 */
#include "Platform.h"

#include <unistd.h>

#include <stdexcept>

namespace orbelin::daemon::Platform {

std::u16string toWide(const std::string &utf8)
{
    std::u16string out;
    // Enough for any input: one to three bytes become one unit, four bytes become two.
    out.reserve(utf8.size());
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    while (p < end) {
        char32_t cp;
        int extra;
        const unsigned char c = *p;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            throw std::range_error("bad conversion");
        }
        // The lead byte and its extra bytes must all lie before end, or the loop below would read
        // past it.
        if (end - p <= extra && extra > 0)
            throw std::range_error("bad conversion");
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                throw std::range_error("bad conversion");
            cp = (cp << 6) | (*p & 0x3F);
        }
        // Smallest code point for each sequence length; C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            throw std::range_error("bad conversion");
        // U+1F600 leaves 0xF600, which splits into D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::int64_t currentProcessId()
{
    return static_cast<std::int64_t>(::getpid());
}

} // namespace orbelin::daemon::Platform
