#pragma once
// Small text helpers of the generation: its literal message boxes and the text that goes
// into comment lines of the generated sources.
#include <string>

namespace vx {

inline constexpr const char* Program_Title = "Vexmoria";

// A literal message of the generation: OK button only, no icon, the program's title.
void Literal_Box(const std::string& text);

// An object's free text as one comment line: line breaks and other control characters
// become blanks, so the text cannot end the comment and start a statement.
std::string Comment_Text(const std::string& text);

// The opening lines of a generated source (CR LF ended): its title line between two dashed
// comment lines, then the two include lines.
void Source_Head(std::string& out, const std::string& title_line);

}  // namespace vx
