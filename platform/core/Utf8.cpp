/*
 * Copies text sequence by sequence, replacing what is not well-formed. The helper judges the
 * sequence at one position, and its length tells the loop how far to move on; 0 means that the
 * byte there is replaced.
 */
#include "platform/core/Utf8.h"

namespace quillane::utf8 {

namespace {

// The length of the well-formed sequence at `at`, or 0.
std::size_t sequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;  // the second byte's range, narrowed to refuse overlong forms,
    unsigned char high = 0xBF; // surrogates and code points beyond U+10FFFF
    // C0 and C1 could only begin overlong forms, so two-byte leads start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the continuation bytes are read, as a sequence cut off by the end of the
    // text would be read past it.
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

} // namespace

std::string valid(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = sequenceLength(text, i)) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Only one byte is skipped, so that a good character after a broken sequence survives:
            // E2 82 41 becomes two U+FFFD and then "A".
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

} // namespace quillane::utf8
