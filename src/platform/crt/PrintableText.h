#pragma once
// Text quoted from a file into a message (a keyword, a line, a name) may hold any byte: a
// damaged file's raw bytes would reach the log and the terminal as they are (control codes
// that move the cursor or clear the screen, half characters). Every byte that is not
// printable ASCII is shown as \xHH (capital hex digits); tabs and line breaks stay, since
// messages are laid out with them. Every message the program writes to the terminal or the
// log goes through here, whichever layer writes it.
//
//   printableText("Unrecognised keyword \"\xA4\"")  ->  Unrecognised keyword "\xA4"
#include <string>
#include <string_view>

std::string printableText(std::string_view text);
