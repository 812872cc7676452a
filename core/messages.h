#pragma once
// Numbered messages: the number names an entry of the message file, which gives the box
// style, the buttons and the text; "US" moves the lookup to the number + 500.
#include <cstdint>
#include <string>

namespace vx {

// Last looked-up entry.
extern int16_t Msg_Style;
extern int16_t Msg_Buttons;
extern std::string Msg_Text;

void Msg_Lookup(int16_t n, int32_t& key_no, std::string& title);
// Shows message n and returns the pressed button (Windows answer codes).
int16_t Msg(int16_t n);
// As Msg with a line break and `extra` after the text; returns nothing.
void Msg_Extra(int16_t n, const std::string& extra);
// The prompt text Msg would show (for callers that must add to it).
std::string Msg_Prompt(int16_t n, std::string& title, int& flags);

}  // namespace vx
