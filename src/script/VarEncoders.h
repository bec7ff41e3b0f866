#pragma once

#include <string>
#include <string_view>

namespace selvane {

// RFC 4648 Base64 with "=" padding.
std::string base64Encode(std::string_view bytes);

// Base64 of HMAC-SHA1 (RFC 2104). Keys shorter than the 20-byte digest give
// the empty string, as games' server code expects of this engine.
std::string hmacSha1Base64(std::string_view message, std::string_view key);

}  // namespace selvane
