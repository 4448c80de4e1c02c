/*
 * Assembles an HTML page around a stream of records by cutting the markup at its marks and putting
 * the policy, style and script in their places. The start and the end split at the same records
 * mark, so the start, the records and the end written in that order make one page. The records are
 * rewritten to sit inside an element as data.
 */
#include "scan/output/page.h"

#include "page_assets.h"
#include "text/base64.h"

namespace modpeek {
namespace {

// The page's markup before and after `mark`, one of its places for a part.
std::string_view before(std::string_view markup, std::string_view mark) { return markup.substr(0, markup.find(mark)); }
// The mark must occur in the markup, as the position found is used unchecked.
std::string_view after(std::string_view markup, std::string_view mark) {
    return markup.substr(markup.find(mark) + mark.size());
}

constexpr std::string_view kPolicyMark = "<!--policy-->";
constexpr std::string_view kStyleMark = "<!--style-->";
constexpr std::string_view kRecordsMark = "<!--records-->\n";
constexpr std::string_view kScriptMark = "<!--script-->";

// Nothing from elsewhere: no request, no image, no frame; the page's own style and script alone,
// known by their hashes.
std::string policy() {
    // A browser hashes the whole text of an inline element, so the markup must put nothing beside
    // these marks within their elements.
    return std::string("default-src 'none'; script-src 'sha256-") + base64(kPage_js_sha256) +
           "'; style-src 'sha256-" + base64(kPage_css_sha256) +
           "'; img-src 'none'; base-uri 'none'; form-action 'none'";
}

}  // namespace

std::string pageStart(const OutputFormat&) {
    const std::string_view head = before(kPage_html, kRecordsMark);
    std::string page(before(head, kPolicyMark));
    page += policy();
    const std::string_view rest = after(head, kPolicyMark);
    page += before(rest, kStyleMark);
    page += kPage_css;
    page += after(rest, kStyleMark);
    return page;
}

std::string pageEnd(const OutputFormat&) {
    const std::string_view tail = after(kPage_html, kRecordsMark);
    std::string page(before(tail, kScriptMark));
    page += kPage_js;
    page += after(tail, kScriptMark);
    return page;
}

std::string pageRecord(std::string_view jsonLine) {
    std::string held;
    held.reserve(jsonLine.size() + 16);
    for (std::size_t i = 0; i < jsonLine.size(); ++i) {
        const char c = jsonLine[i];
        if (c == '<') {
            held += "\\u003c";
        } else if (c == '>') {
            held += "\\u003e";
        } else if (c == '&') {
            // In JSON these characters occur only inside strings, where the escape parses back to
            // the same character.
            held += "\\u0026";
        } else if (c == '\xE2' && i + 2 < jsonLine.size() && jsonLine[i + 1] == '\x80' &&
                   (jsonLine[i + 2] == '\xA8' || jsonLine[i + 2] == '\xA9')) {
            held += jsonLine[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // The separator takes three bytes, E2 80 A8 or A9; the loop's own step passes the
            // third.
            i += 2;
        } else {
            held += c;
        }
    }
    return held;
}

}  // namespace modpeek
