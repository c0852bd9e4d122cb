/*
 * Turns a file URI into a local path and tests whether a path's bytes can be carried as text. The
 * URI is cut into scheme, query, authority and path, each checked before use, and any failed check
 * yields nothing. Percent escapes are decoded last, so an encoded "/" or "?" can't shift where the
 * parts divide. The functions share no state; the control character test works on raw bytes, so it
 * belongs after decoding, when an escape such as %0A has become a real newline.
 */
#include "platform/core/LocalFileURI.h"

#include "platform/core/Utf8.h"

#include <algorithm>
#include <cstring>

namespace quillane {

namespace {

// Fixed ranges give the same answer in every locale and accept negative char values, which
// std::isalpha doesn't.
bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The -1 doubles as the "not a hex digit" test for both the validator and the decoder.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A strict reading takes no control character, space or character that must always be encoded,
// and no "%" without two hex digits after it; text beyond ASCII is taken as it is.
bool isStrictlyValid(std::string_view part, std::string_view alsoForbidden = {})
{
    for (std::size_t i = 0; i < part.size(); ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        if (c >= 0x80)
            continue;
        // A zero byte is caught by the first test; strchr would otherwise match it against its own
        // terminator.
        if (c <= 0x20 || c == 0x7F || std::strchr("\"<>\\^`{|}", c)
            || alsoForbidden.find(char(c)) != std::string_view::npos)
            return false;
        if (c == '%' && (i + 2 >= part.size() || hexValue(part[i + 1]) < 0 || hexValue(part[i + 2]) < 0))
            return false;
    }
    return true;
}

// Decodes in one pass, so "%2541" becomes "%41" and not "A". "%C3" gives 12 * 16 + 3 = 195, a
// single byte; a malformed escape is copied unchanged.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

bool LocalFileURI::startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return asciiLower(a) == asciiLower(b);
           });
}

std::optional<std::string> LocalFileURI::path(std::string_view uri)
{
    // The scheme: letters first, then letters, digits, "+", "-" or ".", ended by ":" before any
    // "/", "?" or "#".
    const std::size_t colon = uri.find_first_of(":/?#");
    if (colon == std::string_view::npos || uri[colon] != ':' || colon == 0 || !isAsciiAlpha(uri[0]))
        return std::nullopt;
    const std::string_view scheme = uri.substr(0, colon);
    if (!std::all_of(scheme.begin(), scheme.end(),
                     [](char c) { return isAsciiAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; }))
        return std::nullopt;
    // The length check turns the prefix match into equality, so "files" is refused.
    if (!startsWithIgnoringCase(scheme, "file") || scheme.size() != 4)
        return std::nullopt;

    std::string_view rest = uri.substr(colon + 1);
    const std::size_t end = rest.find_first_of("?#");
    const std::string_view query = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    rest = rest.substr(0, end);
    if (!isStrictlyValid(query))
        return std::nullopt;

    std::string_view path = rest;
    if (rest.starts_with("//")) {
        const std::size_t slash = rest.find('/', 2);
        std::string_view authority = rest.substr(2,
                                                 slash == std::string_view::npos ? std::string_view::npos : slash - 2);
        path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        // Splitting at the last "@" leaves any earlier one in the user part, where it is
        // forbidden.
        if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            if (!isStrictlyValid(authority.substr(0, at), "/?#[]@"))
                return std::nullopt;
            authority = authority.substr(at + 1);
        }
        if (const std::size_t portColon = authority.rfind(':'); portColon != std::string_view::npos) {
            const std::string_view port = authority.substr(portColon + 1);
            // At most five digits keeps std::stoi in range; an empty port, as in "localhost:",
            // passes.
            if (port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit)
                || (!port.empty() && std::stoi(std::string(port)) > 65535))
                return std::nullopt;
            authority = authority.substr(0, portColon);
        }
        // A host is never taken percent-encoded.
        if (!isStrictlyValid(authority, "%"))
            return std::nullopt;
        std::string host(authority);
        std::transform(host.begin(), host.end(), host.begin(), asciiLower);
        // A file URI naming another host is a share that the path alone would send to some local
        // folder of the same name.
        if (!host.empty() && host != "localhost")
            return std::nullopt;
    }
    if (!isStrictlyValid(path))
        return std::nullopt;
    return percentDecoded(path);
}

// The comparison holds only if utf8::valid gives the bytes back unchanged.
bool LocalFileURI::isCarriable(std::string_view path)
{
    return !holdsControlCharacter(path) && utf8::valid(path) == path;
}

bool LocalFileURI::holdsControlCharacter(std::string_view path)
{
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        // Bytes are compared unsigned, since a signed char would put all non-ASCII text below
        // 0x20.
        if (byte < 0x20 || byte == 0x7F)
            return true;
        // U+0080-U+009F are C2 80 to C2 9F; a 0x80-0x9F byte after C2 is nothing else in UTF-8.
        if (byte == 0xC2 && i + 1 < path.size() && static_cast<unsigned char>(path[i + 1]) <= 0x9F
            && static_cast<unsigned char>(path[i + 1]) >= 0x80)
            return true;
    }
    return false;
}

} // namespace quillane
