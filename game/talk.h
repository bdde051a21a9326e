// What the conversations, the game's script natives and the debug menu
// share: text written to the message area, lines of the dialogue streams
// spoken, and a line read where the message area's cursor stands; and the
// one call that installs them all in the program.
#ifndef GAME_TALK_H
#define GAME_TALK_H

#include "script/core/ur.h"

#include <string>

// Writes a text as it stands (a '%' in it is shown) to the message area.
void talk_say(const char* text);
void talk_say(const std::string& text);
// Writes a text made by a printf format of the game's own (never one from
// data), of any length.
void talk_sayf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Speaks line of dialogue stream (from 1); nothing for a stream not above
// 0.  With wait it returns once the line is spoken.
void talk_speak(int stream, int line, bool wait = false);
// Shows the text cursor and reads a line of at most maxLength characters
// at the message area's cursor.
std::string talk_input(int maxLength);
// The plain text of a script value (a string's from its position), as
// UTF-8.
std::string talk_cellText(UThread* ut, const UCell* cell);
// Whether the game still runs: false once the program is quitting, which
// ends every conversation at its next question.
bool talk_running();

// Installs the conversations, the debug menu and the wind command, and
// the game's script natives (before the configuration is loaded), with the
// sound and music entries they speak and play through.
void talk_install();

#endif
