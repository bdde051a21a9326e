// The final chamber: reached by placing the black stone on the altar of
// the deepest level of the abyss.  The party must hold the key of three
// parts, speak the Word of Passage, be eight who have elevated every
// virtue, name the eight virtues and the three principles, and answer the
// last question; then the closing story is told and the game ends.  Every
// failure throws the party back to the world map.  The questions and the
// story are texts of the played game's main program.
#ifndef GAME_CODEX_H
#define GAME_CODEX_H

#include <string>
#include <vector>

// One visit's texts, read from the main program.
struct Codex {
    std::vector<std::string> virtueQuestions;   // 11: the virtues, then the principles
    std::vector<std::string> endgameText1;      // 7 pages
    std::vector<std::string> endgameText2;      // 5; the first 3 are shown
    std::string lastAnswer;
};

// Why the party leaves the chamber: 4..11 a virtue question (0..7) failed,
// 12..14 a principle question.
enum CodexEjectCode {
    CODEX_EJECT_NO_3_PART_KEY = 0,
    CODEX_EJECT_BAD_WOP = 1,
    CODEX_EJECT_NO_FULL_PARTY = 2,
    CODEX_EJECT_NO_FULL_AVATAR = 3,
    CODEX_EJECT_HONESTY = 4,
    CODEX_EJECT_HUMILITY = 11,
    CODEX_EJECT_TRUTH = 12,
    CODEX_EJECT_COURAGE = 14,
    CODEX_EJECT_BAD_INFINITY = 15
};

// Runs the final chamber; nothing happens when the main program cannot be
// opened.  On success it never returns to play: every key but pause and
// quit is ignored until the program ends.
void codexStart();
// Leaves the chamber: the reason, the dungeon left, the party put on the
// world map (at the place of its virtue for codes 4..11), a turn, and the
// game controller alone on the controller stack.
void codexEject(CodexEjectCode code);
void codexFree(Codex* codex);

#endif
