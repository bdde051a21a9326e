// Conversations: the people of the world answering the party's questions.
//
// A conversation set (Discourse) is one of four kinds:
//   - the people of a town, read from one of the played game's ".TLK"
//     files: up to 16 records of 288 bytes, one a person;
//   - the castle's two speakers, the king and the seer, whose texts are
//     tables in the played game's main program "avatar.exe";
//   - people whose conversations the module holds as script data, in a
//     talk chunk whose id begins with 'N' (five cells a person);
//   - the vendors, whose shops the module's script runs (talk-to).
// A town owns the set its map names; the game controller owns the vendors'
// set and the castle's.  discourse_run runs one conversation inside the
// talk command: it writes to the message area (worldHooks.message), reads
// what the player types through the event handler's blocking reads and
// speaks lines of the dialogue streams (worldHooks.speakLine).
//
// The files are outside input: a ".TLK" record whose texts do not all end
// inside it is refused (the set ends before it, as at a short file), and
// the castle's tables are read inside their blocks only, a text that runs
// past its block being cut at the block's end.
//
// Main thread only.
//
// Index:
//   The set
//   Conversation files
//   The castle
//   The conversation loop
//   Installing
#ifndef GAME_DISCOURSE_H
#define GAME_DISCOURSE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Person;
class VNFILE;

//----------------------------------------------------------------------------
// The set

enum DiscourseKind : uint8_t {
    DISCOURSE_NONE = 0,
    DISCOURSE_CASTLE = 1,   // the king (0) and the seer (1)
    DISCOURSE_TLK = 2,      // a ".TLK" file
    DISCOURSE_SCRIPT = 3,   // a talk chunk of the module
    DISCOURSE_VENDORS = 4   // the vendors' script
};

struct Discourse {
    void* data = nullptr;       // castle: CastleTalk; ".TLK": TlkSet; vendors: their goods
    uint32_t chunkId = 0;       // the talk chunk of a script set
    uint8_t kind = DISCOURSE_NONE;
    uint16_t count = 0;         // conversations
    // The names of a script set's speakers as last read, by conversation.
    std::vector<std::string> names;
};

// The goods of the vendors by conversation number (npcType - 5).
extern const char* const vendorGoods[9];

// An empty set.
void discourse_init(Discourse* d);
// Frees what the set holds and empties it.
void discourse_free(Discourse* d);
// Loads a set by its source's name: a four-letter name beginning with 'N'
// (a talk chunk), "vendors", "castle", or a ".TLK" file's name.  Null on
// success, else the reason; the set is then empty.
const char* discourse_load(Discourse* d, const char* name);
// The name of the speaker of conversation n ("(unnamed)" when there is
// none: a number past the set, a talk chunk that no longer loads, a castle
// or the vendors).
const char* discourse_name(Discourse* d, int n);
// The number of the first ".TLK" record named exactly so (in a castle set,
// of the first speaker whose third text is so); -1 when none or for the
// other kinds.
int discourse_findName(const Discourse* d, const char* name);
// Runs conversation n with the person; true when a conversation ran.  The
// person may be gone afterwards (one who joined the party leaves the map).
bool discourse_run(Discourse* d, int n, Person* person);

//----------------------------------------------------------------------------
// Conversation files

constexpr size_t TLK_RECORD_SIZE = 288;
constexpr int TLK_RECORDS = 16;

// The texts of a record, in file order.
enum TlkText {
    TLK_NAME, TLK_PRONOUN, TLK_DESCRIPTION, TLK_JOB, TLK_HEALTH,
    TLK_KEYWORD1_ANSWER, TLK_KEYWORD2_ANSWER, TLK_QUESTION, TLK_YES, TLK_NO,
    TLK_KEYWORD1, TLK_KEYWORD2,
    TLK_TEXTS
};

// One person of a ".TLK" file: its 288 bytes, the three flag bytes and the
// offset of each text (a keyword offset of 0: no keyword).
struct VNTalk {
    uint8_t* buffer;
    uint8_t questionTrigger;    // 3 job, 4 health, 5 and 6 a keyword ask the question
    uint8_t humility;           // answering the question changes karma
    uint8_t turnAway;           // chance in 256
    uint16_t offsets[TLK_TEXTS];

    const char* text(int which) const
    {
        return reinterpret_cast<const char*>(buffer) + offsets[which];
    }
};

// A ".TLK" file's people.
struct TlkSet {
    VNTalk talk[TLK_RECORDS];
    uint8_t buffers[TLK_RECORDS][TLK_RECORD_SIZE];
};

// Reads one record into buffer and prepares it for talking (the
// description made part of a sentence, the keywords trimmed): the used
// length of the buffer, or 0 when fewer than 288 bytes could be read or a
// text does not end inside the record.
int VNTalk_load(VNFILE* file, VNTalk* talk, uint8_t* buffer);
// Reads the records of a ".TLK" file until one fails or 16 are read; their
// number.
int discourse_readTlk(VNFILE* file, TlkSet* set);
// The answer of a record to a typed line (its keywords, then "job" and
// "heal"), or null; *asks tells whether that answer asks the question.
const char* VNTalk_answer(const VNTalk* talk, const char* line, bool* asks);

//----------------------------------------------------------------------------
// The castle

constexpr int32_t KING_OFFSET = 87581;
constexpr int KING_SIZE = 3140;
constexpr int KING_TEXTS = 49;
constexpr int32_t SEER_OFFSET = 74729;
constexpr int SEER_SIZE = 3485;
constexpr int SEER_TEXTS = 53;

// The king's table: texts 0 to 23 the keywords he answers, text i + 25 his
// answer to keyword i.  One allocation.
struct VNTalkLordHalveric {
    const char* data;
    uint16_t offsets[KING_TEXTS];
    char bytes[KING_SIZE + 1];      // the last byte ends a text cut at the block's end

    const char* text(int i) const { return data + offsets[i]; }
};

// The seer's table (texts by number: 0 to 39 her answers by virtue and
// karma, 40 to 42 the words for a disabled leader, 43 and 44 her greeting
// around the leader's name, 45 and 46 her prompts, 49 her answer to a word
// that is no virtue, 50 to an elevated virtue, 51 her advice to seek
// elevation, 52 her farewell).
struct VNTalkRidoduzo {
    const char* data;
    uint16_t offsets[SEER_TEXTS];
    char bytes[SEER_SIZE + 1];

    const char* text(int i) const { return data + offsets[i]; }
};

struct CastleTalk {
    VNTalkLordHalveric* king;
    VNTalkRidoduzo* seer;
};

// The tables read from an open "avatar.exe"; a file too short for them
// gives empty texts where it ends.  Released with delete.
VNTalkLordHalveric* VNLordHalveric_load(VNFILE* file);
VNTalkRidoduzo* VNRidoduzo_load(VNFILE* file);
// The two conversations.
void runTalkLordHalveric(const VNTalkLordHalveric* king);
void runTalkRidoduzo(const VNTalkRidoduzo* seer);

// Writes a long text in parts of at most a screenful, waiting for a key (or
// the time-out) between them.
void messageParts(const char* text);

//----------------------------------------------------------------------------
// The conversation loop

// One running conversation.
struct TalkState;

// What the loop asks of a conversation's data.
enum TalkRequest {
    TALK_NAME = 0,
    TALK_PRONOUN = 1,
    TALK_DESCRIPTION = 2,
    TALK_ANSWER = 3,        // the answer to the typed line, null for none
    TALK_QUESTION = 4,      // the pending question
    TALK_YES = 5,
    TALK_NO = 6
};

typedef const char* (*TalkCallback)(int request, TalkState* state);

// The conversation loop of the town's people and of the module's scripted
// ones: the meeting, the typed lines and their answers, the question, the
// words every person knows ("look", "name", "give", "join") and the
// turn-away, until "bye".
void runTalkDialogue(TalkCallback callback, TalkState* state);

// A person who follows the party stops following for a while.
void pauseFollow(Person* person);

//----------------------------------------------------------------------------
// Installing

// Fills the world model's conversation entries (a town's set loaded, freed
// and its speakers named) with the ones above.
void discourse_installWorldHooks();

#endif
