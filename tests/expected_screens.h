// The program's fixed lines as a UTF-8 terminal or pipe receives them: the tests' own copy,
// written out glyph by glyph, to compare the program's codes against.
#pragma once

#include <string>
#include <vector>

namespace modpeek::testing {

inline const std::string kReportTitle =
    "Modpeek v0.2ß ßy Thε Modpεεk Tεαm æ εmαi£: modpεεk@εxamplε.org æ 27/01/1997";
inline const std::string kUsageTitle =
    "Modpeek v0.2ß ßy Thε Modpεεk Tεαm æ εmαil: modpeek@example.org æ 27/01/1997";
inline const std::string kWebPage = "Modpeek home page: https://example.org/modpeek";
inline const std::string kUsage = "Usαgε: Fi£ε∩αmε.εxt";

// The plain output's lines of the usage screen: rows 2 and 4 hold one blank, trimmed.
inline const std::vector<std::string> kUsageScreen = {kUsageTitle, "", kWebPage, "", kUsage};

}  // namespace modpeek::testing
