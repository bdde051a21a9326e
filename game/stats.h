// The statistics area: the text panel at the right of the game screen,
// owned by the game context.  Only its place in the context is here yet;
// its views and reagent menu come with the statistics rules.
#ifndef GAME_STATS_H
#define GAME_STATS_H

class StatsArea {
public:
    StatsArea() = default;
    virtual ~StatsArea() {}
    StatsArea(const StatsArea&) = delete;
    StatsArea& operator=(const StatsArea&) = delete;
};

#endif
