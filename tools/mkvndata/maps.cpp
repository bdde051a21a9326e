// mkvndata maps: every map of our world from its recipe, in the played
// game's file formats (upper-case names) and as the module's map chunks,
// with the manifest lines that put the chunks into the module.

#include "tools/mkvndata/maps.h"
#include "tools/mkvndata/mkvndata.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

const char kUsage[] =
    "usage: mkvndata maps --conf CONF --legend LEGEND --out DIR --chunks DIR\n"
    "                     --manifest FILE RECIPE...\n"
    "Writes each map RECIPE in the played game's format into DIR (upper-case\n"
    "names), or as a module map chunk into the chunks folder with a line for the\n"
    "module's manifest in FILE.  The tiles' bytes are the save ids of the\n"
    "configuration source CONF, and every map record of CONF must be made by a\n"
    "recipe that agrees with it.\n";

std::string upper(std::string s)
{
    // toupper is undefined for negative values other than EOF, so a char above 127 must become
    // unsigned first.
    for (char& ch : s)
        ch = char(std::toupper(uint8_t(ch)));
    return s;
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // If the file cannot be opened, the stream is already in its failed state, the write does
    // nothing and the result is false.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

int refuse(const std::string& text)
{
    std::fprintf(stderr, "mkvndata maps: %s\n", text.c_str());
    return 1;
}

} // namespace

int mkvndata_maps(int argc, char** argv)
{
    std::string conf, legendPath, out, chunks, manifest;
    std::vector<std::string> recipes;
    int status = mkvndata_options("maps", kUsage, argc, argv,
                                  {{"--conf", &conf}, {"--legend", &legendPath}, {"--out", &out},
                                   {"--chunks", &chunks}, {"--manifest", &manifest}},
                                  &recipes);
    // Only a negative status means that the options were read; 0 (help shown) and 1 (a fault
    // already printed) end the command here.
    if (status >= 0)
        return status;
    // An option given as an empty string counts as missing too. Recipes are not asked for here.
    if (conf.empty() || legendPath.empty() || out.empty() || chunks.empty() || manifest.empty()) {
        std::fputs(kUsage, stderr);
        return 1;
    }

    std::string why;
    ConfWorld world;
    if (!mapsconf_read(conf, &world, &why))
        return refuse(why);
    Legend legend;
    if (!mapsrecipe_readLegend(legendPath, &legend, &why))
        return refuse(why);
    // Sized before reading, so that each recipe keeps the place it had on the command line; files
    // and manifest lines come out in that order.
    std::vector<Recipe> all(recipes.size());
    for (size_t i = 0; i < recipes.size(); ++i)
        if (!mapsrecipe_read(recipes[i], legend, &all[i], &why))
            return refuse(why);
    // All recipes are read and checked together before the first file is written, so a
    // disagreement leaves the output folders untouched. A failure in the loop below can come after
    // earlier maps were written.
    std::string faults = mapswrite_check(all, world);
    if (!faults.empty()) {
        std::fputs(faults.c_str(), stderr);
        return refuse("the recipes disagree with the configuration or themselves");
    }

    std::string lines;
    for (const Recipe& r : all) {
        std::vector<uint8_t> bytes;
        if (!mapswrite_encode(r, world, &bytes, &why))
            return refuse(why);
        // A recipe for MA:5 becomes map5.chunk in the chunks folder; one with a file name goes to
        // the output folder in upper case.
        std::string path = r.chunkId >= 0 ? chunks + "/map" + std::to_string(r.chunkId) + ".chunk"
                                          : out + "/" + upper(r.file);
        if (!writeBytes(path, bytes))
            return refuse("cannot write " + path);
        // The manifest line repeats the chunk's path as built from --chunks, so a relative folder
        // stays relative in the manifest.
        if (r.chunkId >= 0)
            lines += "chunk MA:" + std::to_string(r.chunkId) + " " + path + "\n";
    }
    // Written last, once every map is on disk. Without any chunk recipe the file is still created,
    // or emptied if it existed.
    std::ofstream list(manifest, std::ios::binary);
    list << lines;
    return list ? 0 : refuse("cannot write " + manifest);
}
