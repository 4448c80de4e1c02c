// Base64 (RFC 4648), for bytes that a text cannot hold as they are.
#pragma once

#include <string>
#include <string_view>

namespace modpeek {

// The bytes in base64, with padding.
std::string base64(std::string_view bytes);

}  // namespace modpeek
