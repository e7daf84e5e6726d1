#include "unicode_case.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace bramm {

std::string to_upper_unicode(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale: no Turkish dotted I or other locale-specific tailoring.
    unicode.toUpper(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

} // namespace bramm
