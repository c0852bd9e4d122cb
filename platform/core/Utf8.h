#pragma once

#include <string>
#include <string_view>

namespace quillane::utf8 {

// `text` as valid UTF-8: each byte that doesn't belong to a well-formed sequence (a stray or
// missing continuation, an overlong form, a surrogate, beyond U+10FFFF) becomes U+FFFD, as Qt
// decodes bytes into text. Plain C++, for the programs that hand text on before Qt is loaded.
std::string valid(std::string_view text);

} // namespace quillane::utf8
