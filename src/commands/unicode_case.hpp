#pragma once

#include <string>
#include <string_view>

namespace bramm {

// UTF-8 text in upper case by full Unicode case mapping, independent of the user's locale:
// "Café" gives "CAFÉ", "straße" gives "STRASSE". Invalid sequences come out as U+FFFD.
std::string to_upper_unicode(std::string_view text);

} // namespace bramm
