// Whether this build runs under AddressSanitizer, whose shadow memory takes terabytes of address
// space and whose reports go to standard error.
#pragma once

namespace modpeek {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif
#else
inline constexpr bool kAddressSanitized = false;
#endif

}  // namespace modpeek
