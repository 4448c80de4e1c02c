#include "scan/output/text_report.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <utility>

#include "formats/kinds.h"
#include "text/utf8.h"

namespace modpeek {
namespace {

constexpr std::string_view kLabelColour = "\x1b[36m";
constexpr std::string_view kHeadingColour = "\x1b[1m";
constexpr std::string_view kPlain = "\x1b[0m";

// How a key's value reads: in its own line after the label, or as lines below it.
enum class Style { Plain, Bytes, Hertz, Kilobits, Duration, Time, Truncated, WaveFormat, Tracker, Names, Lines, Songs,
                   Hidden };

struct KeyWords {
    std::string_view key;
    std::string_view label;
    Style style;
};

// The keys that records of many kinds share whose label is not their name in words, or whose
// value has a unit or a shape. A kind labels its own keys in its layout.
constexpr KeyWords kKeyWords[] = {
    {"path", "", Style::Hidden},
    {"path_bytes", "", Style::Hidden},
    {"size", "Size", Style::Bytes},
    {"expected_size", "Expected size", Style::Bytes},
    {"modified", "Modified", Style::Time},
    {"inode", "", Style::Hidden},
    {"device", "", Style::Hidden},
    {"made_by", "", Style::Hidden},
    {"xxh128", "XXH128", Style::Plain},
    {"truncated", "Truncated", Style::Truncated},
    {"duration_seconds", "Duration", Style::Duration},
    {"subsongs", "Songs", Style::Songs},
    {"sample_rate", "Sample rate", Style::Hertz},
    {"input_sample_rate", "Input sample rate", Style::Hertz},
    {"bitrate_kbps", "Bitrate", Style::Kilobits},
    {"sample_names", "Sample names", Style::Names},
    {"instrument_names", "Instrument names", Style::Names},
    {"sample_file_names", "Sample file names", Style::Names},
    {"message", "Message", Style::Lines},
    {"audio_format", "Audio format", Style::WaveFormat},
    {"tracker", "Tracker", Style::Tracker},
    {"remarks", "Remarks", Style::Lines},
};

// The labels the kinds give their own keys, gathered once.
const std::map<std::string_view, std::string_view>& kindLabels() {
    static const std::map<std::string_view, std::string_view> labels = [] {
        std::map<std::string_view, std::string_view> gathered;
        for (const KindDescriptor* kind : kindTable()) {
            for (const Field& field : kind->layout) {
                if (!field.label.empty()) gathered.emplace(field.key, field.label);
            }
        }
        return gathered;
    }();
    return labels;
}

KeyWords wordsOf(std::string_view key) {
    for (const KeyWords& words : kKeyWords) {
        if (words.key == key) return words;
    }
    const auto labelled = kindLabels().find(key);
    return {key, labelled != kindLabels().end() ? labelled->second : std::string_view(), Style::Plain};
}

// "sample_rate" reads "Sample rate".
std::string labelOf(const KeyWords& words) {
    if (!words.label.empty()) return std::string(words.label);
    std::string label(words.key);
    std::replace(label.begin(), label.end(), '_', ' ');
    if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
    return label;
}

// 44100 reads "44,100".
std::string grouped(std::int64_t number) {
    const std::string digits = std::to_string(number);
    const std::size_t first = number < 0 ? 1 : 0;
    std::string text = digits.substr(0, first);
    for (std::size_t i = first; i < digits.size(); ++i) {
        if (i > first && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// 222.4 seconds read "3:42"; an hour and more "1:02:03".
// A length as a player shows it: to the tenth of a second under ten minutes ("0:00.3"), to
// the second past them ("12:05", "1:02:05").
std::string clockTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e12) return {};
    char text[48];
    if (const auto tenths = std::llround(seconds * 10); tenths < 6000) {
        std::snprintf(text, sizeof text, "%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
        return text;
    }
    const auto whole = static_cast<std::int64_t>(std::llround(seconds));
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                      static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(whole / 60),
                      static_cast<long long>(whole % 60));
    }
    return text;
}

std::optional<double> realOf(const Value& value) {
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* number = std::get_if<std::int64_t>(&value)) return static_cast<double>(*number);
    return std::nullopt;
}

std::string words(const Value& value);

std::string wordsOfList(const ValueList& list) {
    std::string text;
    for (const Value& item : list) {
        if (!text.empty()) text += ", ";
        text += words(item);
    }
    return text;
}

// A value in words: numbers grouped, yes and no, texts as they are shown safely.
std::string words(const Value& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return grouped(*number);
    if (const auto* real = std::get_if<double>(&value)) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", *real);
        return text;
    }
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "yes" : "no";
    if (const auto* text = std::get_if<std::string>(&value)) return shownText(*text);
    if (const auto* list = std::get_if<ValueList>(&value)) return wordsOfList(*list);
    return {};
}

bool isNull(const Value& value) { return std::holds_alternative<std::monostate>(value); }

// An empty list, or a text of nothing or of blanks alone.
bool isEmpty(const Value& value) {
    if (const auto* list = std::get_if<ValueList>(&value)) return list->empty();
    if (const auto* text = std::get_if<std::string>(&value)) return text->find_first_not_of(' ') == std::string::npos;
    return false;
}

// "2026-12-21T23:26:11.25Z" reads "2026-12-21 23:26:11 UTC".
std::string timeInWords(const Value& value) {
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr || text->size() < 19) return words(value);
    return text->substr(0, 10) + ' ' + text->substr(11, 8) + " UTC";
}

// The format tags of a WAVE file's sound that people meet, by the names Microsoft gives them.
std::string waveFormatName(std::int64_t tag) {
    switch (tag) {
        case 0x0001: return "PCM";
        case 0x0002: return "Microsoft ADPCM";
        case 0x0003: return "IEEE float";
        case 0x0006: return "A-law";
        case 0x0007: return "mu-law";
        case 0x0011: return "IMA ADPCM";
        case 0x0031: return "GSM 6.10";
        case 0x0050: return "MPEG";
        case 0x0055: return "MPEG Layer III";
        case 0xFFFE: return "extensible";
    }
    return {};
}

// The tracker that the player names, and the one that the file stores where it names another.
std::string trackerWords(const RecordEntry& entry, const RecordFields& record) {
    const std::string named = words(entry.value);
    const RecordEntry* stored = record.find("tracker_name");
    if (stored == nullptr || isNull(stored->value) || words(stored->value) == named) return named;
    return named + " (stored: " + words(stored->value) + ")";
}

// The value's one line of words; empty where it reads as lines below its label.
std::string inlineWords(const RecordEntry& entry, Style style, const RecordFields& record) {
    const auto* number = std::get_if<std::int64_t>(&entry.value);
    switch (style) {
        case Style::Bytes: return number != nullptr ? grouped(*number) + (*number == 1 ? " byte" : " bytes") : words(entry.value);
        case Style::Hertz: return number != nullptr ? grouped(*number) + " Hz" : words(entry.value);
        case Style::Kilobits: return number != nullptr ? grouped(*number) + " kb/s" : words(entry.value);
        case Style::Duration: {
            const std::optional<double> seconds = realOf(entry.value);
            return seconds ? clockTime(*seconds) : words(entry.value);
        }
        case Style::Time: return timeInWords(entry.value);
        case Style::WaveFormat: {
            if (number == nullptr) return words(entry.value);
            // The tags past 255 are known by their hex: 0xFFFE.
            char code[24];
            std::snprintf(code, sizeof code, *number < 256 ? "%lld" : "0x%04llX", static_cast<long long>(*number));
            const std::string name = waveFormatName(*number);
            return name.empty() ? code : std::string(code) + " (" + name + ")";
        }
        case Style::Tracker: return trackerWords(entry, record);
        case Style::Truncated: {
            const auto* cut = std::get_if<bool>(&entry.value);
            const RecordEntry* expected = record.find("expected_size");
            const RecordEntry* size = record.find("size");
            if (cut == nullptr || !*cut || expected == nullptr || size == nullptr ||
                !std::holds_alternative<std::int64_t>(expected->value) ||
                !std::holds_alternative<std::int64_t>(size->value)) {
                return words(entry.value);
            }
            return "yes, " + grouped(std::get<std::int64_t>(size->value)) + " of " +
                   grouped(std::get<std::int64_t>(expected->value)) + " bytes";
        }
        default: return words(entry.value);
    }
}

// Each name that is not blank, with its number.
std::vector<std::string> nameLines(const Value& value) {
    std::vector<std::string> lines;
    const auto* names = std::get_if<ValueList>(&value);
    if (names == nullptr) return lines;
    for (std::size_t i = 0; i < names->size(); ++i) {
        const std::string name = words((*names)[i]);
        if (name.find_first_not_of(' ') != std::string::npos) lines.push_back(std::to_string(i + 1) + "  " + name);
    }
    return lines;
}

// A message's lines, whichever line ends it has, without the blank ones at its end.
std::vector<std::string> messageLines(const Value& value) {
    std::vector<std::string> lines;
    const auto* text = std::get_if<std::string>(&value);
    if (text == nullptr) return lines;
    std::string line;
    for (std::size_t i = 0; i <= text->size(); ++i) {
        const char c = i < text->size() ? (*text)[i] : '\n';
        if (c != '\n' && c != '\r') {
            line += c;
            continue;
        }
        if (c == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') ++i;
        lines.push_back(shownText(line));
        line.clear();
    }
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
    return lines;
}

// Each song with its number, its length and its name.
std::vector<std::string> songLines(const std::vector<ValueFields>& songs) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        std::string line = std::to_string(i + 1);
        for (const auto& [key, value] : songs[i]) {
            if (isNull(value)) continue;
            const std::optional<double> seconds = key == "duration_seconds" ? realOf(value) : std::nullopt;
            line += "  " + (seconds ? clockTime(*seconds) : words(value));
        }
        lines.push_back(line);
    }
    return lines;
}

// The lines a value reads as below its label.
std::vector<std::string> linesBelow(const RecordEntry& entry, Style style) {
    if (style == Style::Names) return nameLines(entry.value);
    if (style == Style::Lines) return messageLines(entry.value);
    return songLines(entry.objects);
}

// A C.UTF-8 locale of its own, so that the widths of characters do not hang on the program's.
locale_t utf8Locale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

// The blocks of characters that a terminal draws two columns wide (Unicode's East Asian Wide
// and Fullwidth, and the emoji), for a system without the C.UTF-8 locale: a program of another
// machine run under an emulator cannot read this machine's locale files. A character missed
// here is one that a terminal may draw narrower than counted, never wider.
bool wideWithoutLocale(char32_t c) {
    static constexpr std::pair<char32_t, char32_t> kWide[] = {
        {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F3},
        {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},
        {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
        {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F5},   {0x26FA, 0x26FD},   {0x2705, 0x2705},
        {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274E},   {0x2753, 0x2757},   {0x2795, 0x2797},
        {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B55},   {0x2E80, 0x303E},
        {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},
        {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
        {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1AFF0, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
        {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
        {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x3FFFD},
    };
    return std::any_of(std::begin(kWide), std::end(kWide),
                       [c](const auto& block) { return c >= block.first && c <= block.second; });
}

std::size_t widthOf(char32_t c) {
    if (c < 0x7F) return 1;
    const locale_t locale = utf8Locale();
    if (locale == static_cast<locale_t>(nullptr)) return wideWithoutLocale(c) ? 2 : 1;
    const locale_t before = uselocale(locale);
    const int width = wcwidth(static_cast<wchar_t>(c));
    uselocale(before);
    return width < 0 ? 1 : static_cast<std::size_t>(width);
}

struct Character {
    std::size_t length;
    std::size_t width;
};

// The text is shownText's: valid UTF-8 throughout.
Character characterAt(std::string_view text) {
    const Utf8Sequence sequence = utf8SequenceAt(text);
    if (sequence.length == 0) return {std::max<std::size_t>(sequence.rejected, 1), 1};
    return {sequence.length, widthOf(sequence.codePoint)};
}

// The text in lines of at most `columns`: broken at blanks, and a word wider than a line
// between two characters.
std::vector<std::string> wrapped(std::string_view text, std::size_t columns) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t used = 0;
    const auto end = [&] {
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        lines.push_back(line);
        line.clear();
        used = 0;
    };
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t blank = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, blank - start);
        const std::size_t wide = displayWidth(word);
        if (used > 0 && used + 1 + wide > columns) end();
        if (used > 0) {
            line += ' ';
            ++used;
        }
        for (std::size_t i = 0; i < word.size();) {
            const Character c = characterAt(word.substr(i));
            if (used > 0 && used + c.width > columns) end();
            line.append(word, i, c.length);
            used += c.width;
            i += c.length;
        }
        start = blank + 1;
    }
    if (used > 0 || lines.empty()) end();
    return lines;
}

class Report {
public:
    Report(std::size_t width, bool colour) : width_(width), colour_(colour) {}

    void heading(std::string_view text) {
        for (const std::string& line : wrapped(text, width_)) {
            out_ += colour_ ? std::string(kHeadingColour) + line + std::string(kPlain) : line;
            out_ += '\n';
        }
    }

    // The label, and the value in the column that every label's value begins in; a value whose
    // label reaches into that column, or that does not fit after it, goes on the lines below,
    // indented, as a narrow pane has room for.
    void labelled(const std::string& label, const std::string& value, std::size_t column) {
        if (besideItsLabel(displayWidth(label), displayWidth(value), column, width_)) {
            line(label, value, column);
            return;
        }
        below(label, {value});
    }

    static bool besideItsLabel(std::size_t label, std::size_t value, std::size_t column, std::size_t width) {
        return label + 2 <= column && column + value <= width;
    }

    void below(const std::string& label, const std::vector<std::string>& lines) {
        line(label, "", 0);
        for (const std::string& text : lines) {
            for (const std::string& part : wrapped(text, width_ - 2)) line("", part, 2);
        }
    }

    std::string finish() && {
        out_ += '\n';
        return std::move(out_);
    }

private:
    void line(const std::string& label, const std::string& value, std::size_t column) {
        if (!label.empty()) out_ += colour_ ? std::string(kLabelColour) + label + std::string(kPlain) : label;
        if (!value.empty()) {
            out_.append(column - std::min(column, displayWidth(label)), ' ');
            out_ += value;
        }
        out_ += '\n';
    }

    std::size_t width_;
    bool colour_;
    std::string out_;
};

bool named(const ValueFields& song) {
    return std::any_of(song.begin(), song.end(), [](const auto& field) { return field.first == "name" && !isNull(field.second); });
}

bool shown(const RecordEntry& entry, Style style) {
    if (style == Style::Hidden) return false;
    if (entry.holdsObjects) return !entry.objects.empty();
    return !isNull(entry.value) && !isEmpty(entry.value);
}

}  // namespace

std::size_t displayWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const Character c = characterAt(utf8.substr(i));
        width += c.width;
        i += c.length;
    }
    return width;
}

namespace {

// What a record's entry shows as: a value beside its label, lines below it, or nothing.
struct Shown {
    std::string label;
    std::string value;               // beside the label
    std::vector<std::string> lines;  // below it, where `value` is empty
};

// The record's kind, by its identifier; none for a record of none.
const KindDescriptor* kindOfRecord(const RecordFields& record) {
    const RecordEntry* kind = record.find("kind");
    const auto* id = kind != nullptr ? std::get_if<std::string>(&kind->value) : nullptr;
    return id != nullptr ? kindNamed(*id) : nullptr;
}

// The words that the kind gives the key's value, where the number is a code.
std::string (*kindWordsOf(const KindDescriptor* kind, std::string_view key))(const Value&) {
    if (kind == nullptr) return nullptr;
    for (const Field& field : kind->layout) {
        if (field.key == key) return field.words;
    }
    return nullptr;
}

std::optional<Shown> shownAs(const RecordEntry& entry, const RecordFields& record, const KindDescriptor* kind) {
    const KeyWords keyWords = wordsOf(entry.key);
    if (!shown(entry, keyWords.style)) return std::nullopt;
    // A truncated file's line tells its expected size.
    const RecordEntry* truncated = record.find("truncated");
    if (entry.key == "expected_size" && truncated != nullptr && !isNull(truncated->value)) return std::nullopt;
    // The tracker's line tells the stored name where the player names another.
    const RecordEntry* tracker = record.find("tracker");
    if (entry.key == "tracker_name" && tracker != nullptr && !isNull(tracker->value)) return std::nullopt;
    Shown shown{labelOf(keyWords), {}, {}};
    const Style style = keyWords.style;
    if (style == Style::Songs && entry.objects.size() == 1 && !named(entry.objects[0])) {
        shown.value = "1";
    } else if (style == Style::Names || style == Style::Lines || style == Style::Songs) {
        shown.lines = linesBelow(entry, style);
        if (shown.lines.empty()) return std::nullopt;
    } else if (const auto kindWords = kindWordsOf(kind, entry.key); kindWords != nullptr) {
        shown.value = kindWords(entry.value);
    } else {
        shown.value = inlineWords(entry, style, record);
    }
    return shown;
}

}  // namespace

// What people ask of a file first, in this order; then the header's values; then the names
// and the texts, which may run to many lines.
constexpr std::string_view kLeadingKeys[] = {"title",    "format",  "kind",   "duration_seconds", "subsongs",
                                             "channels", "tracker", "artist", "size"};

std::vector<const RecordEntry*> entriesInTheirOrder(const RecordFields& record) {
    std::vector<const RecordEntry*> entries;
    for (const std::string_view key : kLeadingKeys) {
        if (const RecordEntry* entry = record.find(key)) entries.push_back(entry);
    }
    const auto leading = [](const RecordEntry& entry) {
        return std::find(std::begin(kLeadingKeys), std::end(kLeadingKeys), entry.key) != std::end(kLeadingKeys);
    };
    const auto longText = [](const RecordEntry& entry) {
        const Style style = wordsOf(entry.key).style;
        return style == Style::Names || style == Style::Lines;
    };
    for (const bool texts : {false, true}) {
        for (const RecordEntry& entry : record.entries()) {
            if (!leading(entry) && longText(entry) == texts) entries.push_back(&entry);
        }
    }
    return entries;
}

// The column the values begin in: after the longest label where the width has room, else the
// one, within the first two fifths of a narrow pane, that leaves the fewest values to the lines
// below their labels (the rightmost of those alike).
std::size_t valueColumn(const std::vector<Shown>& lines, std::size_t width) {
    std::vector<std::pair<std::size_t, std::size_t>> widths;
    std::size_t longest = 0;
    for (const Shown& line : lines) {
        if (line.value.empty()) continue;
        widths.emplace_back(displayWidth(line.label), displayWidth(line.value));
        longest = std::max(longest, widths.back().first + 2);
    }
    std::size_t best = std::min(longest, width * 2 / 5);
    std::size_t fewest = widths.size() + 1;
    for (std::size_t column = best; column >= 2; --column) {
        const auto movedBelow = std::count_if(widths.begin(), widths.end(), [&](const auto& line) {
            return !Report::besideItsLabel(line.first, line.second, column, width);
        });
        if (static_cast<std::size_t>(movedBelow) < fewest) fewest = static_cast<std::size_t>(movedBelow), best = column;
        if (fewest == 0) break;
    }
    return best;
}

std::string textReport(const RecordFields& record, const OutputFormat& format) {
    std::vector<const RecordEntry*> entries;
    if (format.fields.empty()) {
        entries = entriesInTheirOrder(record);
    } else {
        for (const std::string& key : format.fields) {
            if (const RecordEntry* entry = record.find(key)) entries.push_back(entry);
        }
    }
    std::vector<Shown> lines;
    const KindDescriptor* const kind = kindOfRecord(record);
    for (const RecordEntry* entry : entries) {
        if (std::optional<Shown> shown = shownAs(*entry, record, kind)) lines.push_back(std::move(*shown));
    }
    const auto width = static_cast<std::size_t>(std::max(format.width, 20));
    const std::size_t column = valueColumn(lines, width);
    Report report(width, format.colour);
    const RecordEntry* path = record.find("path");
    const bool pathAsked =
        format.fields.empty() || std::find(format.fields.begin(), format.fields.end(), "path") != format.fields.end();
    if (path != nullptr && pathAsked) report.heading(words(path->value));
    for (const Shown& line : lines) {
        if (line.value.empty()) {
            report.below(line.label, line.lines);
        } else {
            report.labelled(line.label, line.value, column);
        }
    }
    return std::move(report).finish();
}

}  // namespace modpeek
