// The 15 values of a CONF context as Zephel source text, for the tests
// that build modules with qelmod.
#ifndef TESTS_DATA_CONFIG_CONF_SOURCE_H
#define TESTS_DATA_CONFIG_CONF_SOURCE_H

#include <string>

// The 15 values of a CONF context as source text.  The defaults give a
// loadable configuration of one tile on one rule.
struct ConfSource {
    std::string before;         // source evaluated before the context
    std::string armour = "[]", weapons = "[]", creatures = "[]", imagesets = "[]";
    std::string drawlists = "[]", tileanims = "[]", layouts = "[]", maps = "[]";
    std::string tilerules = "[ default 0,0 ]";
    std::string tileset = "[ grass default none none none 1,0,0 ]";
    std::string saveids = "[]", voiceparts = "[]", unused = "none", vendors = "[]";
    std::string egapalette = "none";

    std::string text() const
    {
        return before + "\ncontext [\n    armour: " + armour + "\n    weapons: " + weapons +
               "\n    creatures: " + creatures + "\n    imagesets: " + imagesets +
               "\n    drawlists: " + drawlists + "\n    tileanims: " + tileanims +
               "\n    layouts: " + layouts + "\n    maps: " + maps +
               "\n    tilerules: " + tilerules + "\n    tileset: " + tileset +
               "\n    saveids: " + saveids + "\n    voiceparts: " + voiceparts +
               "\n    unused: " + unused + "\n    vendors: " + vendors +
               "\n    egapalette: " + egapalette + "\n]\n";
    }
};

#endif
