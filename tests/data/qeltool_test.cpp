// The qeltool command, run as a program.

#include "data/cdi.h"
#include "data/lzw.h"
#include "data/module.h"
#include "data/services.h"

#include "tests/data/encoders.h"
#include "tests/data/pak_builder.h"
#include "tests/data/temp_dir.h"
#include "tests/data/zip_builder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <memory>

namespace {

// The result of one run: status is the exit code, or -1 when there was no normal exit, and out and
// err hold everything written to the two streams.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// is written by closing, adding an escaped quote and reopening: it's becomes 'it'\''s'.
std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Gives each test its own temporary directory, which holds the input files, the packages and the
// captured output of the last run.
class QeltoolTest : public ::testing::Test {
protected:
    TempDir dir;

    // The prefix goes into the command unquoted, so it can carry shell syntax such as a cd or a
    // variable assignment, while the arguments are quoted and reach the program as they are.
    Outcome run(const std::vector<std::string>& args, const std::string& prefix = "")
    {
        std::string cmd = prefix + quote(QELTOOL_PATH);
        for (const std::string& a : args)
            cmd += " " + quote(a);
        // The redirections belong to the last command of the line and are opened after a cd in the
        // prefix, so dir has to be an absolute path for the files to be found again.
        cmd += " >" + quote(dir / "stdout") + " 2>" + quote(dir / "stderr");
        int st = std::system(cmd.c_str());
        return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, text(readFile(dir / "stdout")),
                text(readFile(dir / "stderr"))};
    }

    // A refusal: exit code 1 and a message on standard error.
    void expectRefusal(const std::vector<std::string>& args, const std::string& message)
    {
        // At least one argument is required, because args[0] labels a failed check.
        Outcome r = run(args);
        EXPECT_EQ(1, r.status) << args[0];
        EXPECT_NE(std::string::npos, r.err.find(message)) << r.err;
        // Position 0 means that the output must begin with the program's name, whereas the message
        // may stand anywhere in it.
        EXPECT_EQ(0u, r.err.find("qeltool: ")) << r.err;
    }

    // Returns the full path, so that a call can stand directly in an argument list.
    std::string file(const std::string& name, const Bytes& bytes)
    {
        writeFile(dir / name, bytes);
        return dir / name;
    }

    std::string file(const std::string& name, const std::string& s)
    {
        return file(name, Bytes(s.begin(), s.end()));
    }
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
// For the table of contents and chunks the reader returns, which are released with free and not
// with delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// A package read back with the chunk reader.
struct Read {
    // Must stay declared before f: members are initialised in this order, and opening the package
    // fills h. Declared later, h{} would wipe the header just read.
    CDIHeader h{};
    std::unique_ptr<FILE, FileCloser> f;
    std::unique_ptr<CDIEntry, FreeDeleter> toc;

    explicit Read(const std::string& path) : f(cdi_openPak(path.c_str(), &h))
    {
        // If the file does not open, toc stays null as well, so a test checks f and toc before it
        // looks up chunks.
        if (f)
            toc.reset(cdi_loadPakTOC(f.get(), &h));
    }
    uint32_t count() const { return cdi_entryCount(&h); }
    // Failures come back as marker bytes, one pair for an id that is absent and another for a
    // chunk that does not load, so neither can pass for an empty chunk.
    Bytes chunk(uint32_t id) const
    {
        const CDIEntry* e = cdi_findAppId(toc.get(), count(), id);
        if (!e)
            return {0xDE, 0xAD};
        std::unique_ptr<uint8_t, FreeDeleter> d(cdi_loadPakChunk(f.get(), e));
        return d ? Bytes(d.get(), d.get() + e->size) : Bytes{0xBA, 0xD0};
    }
};

} // namespace

TEST_F(QeltoolTest, HelpAndUsage)
{
    Outcome r = run({"--help"});
    EXPECT_EQ(0, r.status);
    for (const char* word : {"pack OUT MANIFEST", "list PKG", "extract PKG ID-OR-NAME OUT",
                             "decode lzw|vzlzw|rle IN OUT", "info PKG", "find NAME"})
        EXPECT_NE(std::string::npos, r.out.find(word)) << word;
    expectRefusal({"frobnicate"}, "unknown command");
    expectRefusal({"list"}, "wrong arguments");
    // Run directly, since expectRefusal needs a first argument to name.
    Outcome none = run({});
    EXPECT_EQ(1, none.status);
    EXPECT_NE(std::string::npos, none.err.find("usage:"));
}

TEST_F(QeltoolTest, PackedChunksReadBackThroughTheReader)
{
    file("conf.bin", "configuration");
    file("map1", Bytes{1, 2, 3});
    file("empty", Bytes{});
    file("pic.png", "png bytes");
    file("hq2x.glsl", "shader");
    file("font.txf", "font");
    file("modi", makeStringTable(1, {"A test module", "", "Test", "1.0"}));
    // The manifest mixes a comment, a blank line, doubled, leading and trailing spaces, and one
    // absolute path. No cd is made before the run, so the relative paths have to be resolved from
    // the manifest's own directory.
    std::string manifest = file("sub.manifest",
                                "# a test module\n"
                                "chunk MODI modi\n"
                                "\n"
                                "chunk CONF  conf.bin\n"
                                "chunk MA:1 map1\n"
                                "  chunk SO:300 empty  \n"
                                "file pic.png pic.png\n"
                                "file hq2x.glsl hq2x.glsl\n"
                                "file font.txf " + dir.path() + "/font.txf\n");
    std::string pak = dir / "test.mod";
    Outcome r = run({"pack", pak, manifest});
    ASSERT_EQ(0, r.status) << r.err;

    Read rd(pak);
    ASSERT_TRUE(rd.f);
    ASSERT_TRUE(rd.toc);
    EXPECT_EQ(cdi_id('q', 'e', 'l', 2), rd.h.appId);
    // Four chunk lines and three named files make seven; the eighth is FNAM, which the tool adds
    // to hold the file names.
    EXPECT_EQ(8u, rd.count());
    EXPECT_EQ("configuration", text(rd.chunk(cdi_id('C', 'O', 'N', 'F'))));
    EXPECT_EQ(Bytes({1, 2, 3}), rd.chunk(cdi_numberedId('M', 'A', 1)));
    // An empty chunk has to load as a non-null pointer of size 0, or chunk() would return its
    // marker bytes instead.
    EXPECT_EQ(Bytes{}, rd.chunk(cdi_numberedId('S', 'O', 300)));
    // Named files share one running number whatever their type, and the extension picks the
    // letters: pic.png is IM:0, hq2x.glsl is SL:1 and font.txf is TF:2. The same number is the
    // index of the name in FNAM.
    EXPECT_EQ("png bytes", text(rd.chunk(cdi_numberedId('I', 'M', 0))));
    EXPECT_EQ("shader", text(rd.chunk(cdi_numberedId('S', 'L', 1))));
    EXPECT_EQ("font", text(rd.chunk(cdi_numberedId('T', 'F', 2))));

    Bytes fnam = rd.chunk(cdi_id('F', 'N', 'A', 'M'));
    CDIStringTable view;
    ASSERT_TRUE(cdi_initStringTable(&view, fnam.data(), uint32_t(fnam.size())));
    EXPECT_EQ(1u, view.form);
    ASSERT_EQ(3u, view.count);
    EXPECT_STREQ("pic.png", cdi_string(&view, 0));
    EXPECT_STREQ("hq2x.glsl", cdi_string(&view, 1));
    EXPECT_STREQ("font.txf", cdi_string(&view, 2));

    Outcome list = run({"list", pak});
    ASSERT_EQ(0, list.status) << list.err;
    std::vector<std::string> lines;
    // Collects the lines that end in a newline; text after the last one would be left out.
    for (size_t a = 0, b; (b = list.out.find('\n', a)) != std::string::npos; a = b + 1)
        lines.push_back(list.out.substr(a, b - a));
    ASSERT_EQ(8u, lines.size()) << list.out;
    // The 16 is the chunk's offset: MODI comes first, directly after the 16-byte header.
    EXPECT_EQ("MODI               16", lines[0].substr(0, 21));
    EXPECT_EQ(0u, lines[2].find("MA:1 "));
    EXPECT_EQ(0u, lines[3].find("SO:300 "));
    EXPECT_NE(std::string::npos, lines[3].find(" 0")) << "size 0";
    EXPECT_EQ(0u, lines[4].find("IM:0 "));
    // The size stands before the name: "png bytes" has 9 bytes.
    EXPECT_NE(std::string::npos, lines[4].find(" 9 pic.png"));
    EXPECT_NE(std::string::npos, lines[6].find(" font.txf"));
    EXPECT_EQ(0u, lines[7].find("FNAM "));

    // Covers each way to name a chunk: four letters, file name, and letters with a number. All
    // write the same out.bin, so the empty chunk at the end must also clear what the one before
    // left there.
    for (auto [what, expected] : std::vector<std::pair<std::string, std::string>>{
             {"CONF", "configuration"}, {"hq2x.glsl", "shader"}, {"TF:2", "font"},
             {"SO:300", ""}}) {
        std::string out = dir / "out.bin";
        Outcome x = run({"extract", pak, what, out});
        ASSERT_EQ(0, x.status) << what << x.err;
        EXPECT_EQ(expected, text(readFile(out))) << what;
    }
}

TEST_F(QeltoolTest, ExtensionPackagesMarkTheirNamedFiles)
{
    // The slash in the third string makes this an extension: it names the base module and its
    // version, where a base module has only its own name.
    file("modi", makeStringTable(1, {"ext", "", "Base/1.2", "0.1"}));
    std::string pic = file("pic", "p");
    std::string manifest = "chunk MODI modi\n";
    // 301 names share one source file. Going past 255 makes the file number spill into the higher
    // of its two bytes.
    for (int i = 0; i <= 300; ++i)
        manifest += "file p" + std::to_string(i) + ".png pic\n";
    std::string pak = dir / "ext.mod";
    ASSERT_EQ(0, run({"pack", pak, file("m", manifest)}).status);
    Read rd(pak);
    // An extension's named files have 0x2000 added to their number. File 300 is 0x012C, which
    // becomes 0x212C, so the id ends in the bytes 0x21 and 0x2C; file 0 ends in 0x20 and 0x00.
    EXPECT_EQ("p", text(rd.chunk(cdi_id('I', 'M', 0x21, 0x2C))));
    EXPECT_EQ("p", text(rd.chunk(cdi_id('I', 'M', 0x20, 0x00))));
    Outcome x = run({"extract", pak, "p300.png", dir / "o"});
    EXPECT_EQ(0, x.status) << x.err;
    // The same id in decimal: 8192 + 300 = 8492.
    EXPECT_NE(std::string::npos, run({"list", pak}).out.find("IM:8492 ") );
}

TEST_F(QeltoolTest, PackRefusals)
{
    file("data", "x");
    std::string pak = dir / "out.mod";
    // Where a message starts with a number between colons, that is the manifest line at fault,
    // with comment lines counted. The number of an id has two bytes, so 70000 is beyond its limit
    // of 65535. The first named file already takes IM:0, which is why an explicit chunk of that id
    // is a duplicate.
    struct Case { const char* manifest; const char* message; } cases[] = {
        {"chunk MODI\n", ":1: expected 'chunk ID PATH'"},
        {"chunk ABCDE data\n", ":1: bad chunk id 'ABCDE'"},
        {"chunk MA:70000 data\n", "bad chunk id"},
        {"# c\nthing MODI data\n", ":2: expected 'chunk' or 'file'"},
        {"chunk CONF missing-file\n", "cannot read"},
        {"chunk CONF data\nchunk CONF data\n", ":2: chunk id CONF given twice"},
        {"file a.png data\nfile a.png data\n", "file name a.png given twice"},
        {"file a.png data\nchunk FNAM data\n", "named files make FNAM"},
        {"file a.png data\nchunk IM:0 data\n", "IM:0 given twice"},
        {"chunk MODI data\n", "MODI must be a form-1 string table"},
    };
    for (const Case& c : cases)
        expectRefusal({"pack", pak, file("m", c.manifest)}, c.message);
    // These two refusals concern the manifest path and the output path, not the manifest's
    // content, so they stand outside the table.
    expectRefusal({"pack", pak, dir / "no-manifest"}, "cannot read manifest");
    expectRefusal({"pack", dir / "no/such/dir/x.mod", file("m", "chunk CONF data\n")},
                  "cannot write");
}

TEST_F(QeltoolTest, ListAndExtractRefusals)
{
    std::string junk = file("junk", "not a package at all");
    expectRefusal({"list", junk}, "cannot open as a package");
    expectRefusal({"list", dir / "missing"}, "cannot open as a package");

    Bytes pak = makePak({{cdi_id('C', 'O', 'N', 'F'), {1, 2, 3}}});
    Bytes badToc = pak;
    // Offset 12 of the header holds the size of the table of contents. One chunk needs 16 bytes,
    // so 32 claims a second entry beyond the end of the file.
    setLE32(badToc, 12, 32);
    expectRefusal({"list", file("badtoc", badToc)}, "table of contents");

    Bytes badChunk = pak;
    // The table ends the file and each entry ends with its chunk's size, so the last four bytes
    // are the size of CONF, now 1000 instead of 3.
    setLE32(badChunk, badChunk.size() - 4, 1000);
    std::string bc = file("badchunk", badChunk);
    // Listing still succeeds, as it does not need the chunk data; only extracting the chunk runs
    // into the wrong size.
    EXPECT_EQ(0, run({"list", bc}).status);
    expectRefusal({"extract", bc, "CONF", dir / "o"}, "does not lie within the file");

    std::string good = file("good", pak);
    expectRefusal({"extract", good, "MODI", dir / "o"}, "no chunk or file named MODI");
    expectRefusal({"extract", good, "CONF", dir / "no/dir/o"}, "cannot write");
}

TEST_F(QeltoolTest, DecodeTheThreeForms)
{
    Bytes picture(20000);
    // Runs of 13 equal bytes in a pattern that repeats every 7 x 13 = 91 bytes, which suits both
    // the run-length and the dictionary forms.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t(i / 13 % 7);
    struct Form { const char* name; Bytes packed; } forms[] = {
        {"lzw", encodeLzw(picture)},
        {"vzlzw", encodeVzLzwFile(picture)},
        {"rle", encodeRle(picture)},
    };
    for (const Form& f : forms) {
        std::string out = dir / (std::string(f.name) + ".out");
        Outcome r = run({"decode", f.name, file(f.name, f.packed), out});
        ASSERT_EQ(0, r.status) << f.name << r.err;
        EXPECT_EQ(picture, readFile(out)) << f.name;
    }

    // The failing decodes below share this output path, so one check after them shows that none
    // left a file.
    std::string out = dir / "bad.out";
    expectRefusal({"decode", "lzw", file("bad.lzw", Bytes{0x04, 0x14, 0x61}), out},
                  "not valid LZW data");
    expectRefusal({"decode", "rle", file("bad.rle", Bytes{0x02, 0x00, 0x41}), out},
                  "not valid RLE data");
    expectRefusal({"decode", "vzlzw", file("bad.vz", Bytes{1, 0, 0, 0, 0}), out},
                  "not a variable-width LZW file");
    Bytes corrupt = encodeVzLzwFile({'A', 'B', 'C'});
    corrupt[0] = 1;   // declared size too small
    expectRefusal({"decode", "vzlzw", file("small.vz", corrupt), out},
                  "corrupt variable-width LZW data");
    EXPECT_TRUE(readFile(out).empty()) << "no output left behind";
    // Needed besides the check above, because an empty file would also read back as no bytes.
    EXPECT_FALSE(std::filesystem::exists(out));
    expectRefusal({"decode", "zip", file("x", "x"), out}, "unknown form zip");
    expectRefusal({"decode", "rle", dir / "missing", out}, "cannot read");
}

TEST_F(QeltoolTest, InfoShowsWhatTheModuleBrowserReads)
{
    file("modi", makeStringTable(1, {"An add-on", "", "Base/1.2", "0.3"}));
    file("map", "m");
    file("pic.png", "picture");
    file("ext.manifest", "chunk MODI modi\nchunk MA:1 map\nfile pic.png pic.png\n");
    std::string ext = dir / "ext.mod";
    ASSERT_EQ(0, run({"pack", ext, dir / "ext.manifest"}).status);
    Outcome r = run({"info", ext});
    EXPECT_EQ(0, r.status) << r.err;
    // The third string is labelled by what it holds: "base" for an extension, "name" for a base
    // module. The second is printed even when empty.
    EXPECT_EQ("kind: 3 (extension)\ndescription: An add-on\nstring 1: \nbase: Base/1.2\n"
              "version: 0.3\n",
              r.out);

    // The packed extension's named file is found through the layers' index.
    file("bmodi", makeStringTable(1, {"The base", "", "Base", "1.2"}));
    file("base.manifest", "chunk MODI bmodi\nchunk MA:2 map\n");
    // The file has to be called Base.mod, since the extension asks for "Base/1.2" and the layer
    // code looks for that module in the search path.
    ASSERT_EQ(0, run({"pack", dir / "Base.mod", dir / "base.manifest"}).status);
    EXPECT_EQ("kind: 2 (base game module)\ndescription: The base\nstring 1: \nname: Base\n"
              "version: 1.2\n",
              run({"info", dir / "Base.mod"}).out);
    // The search path is global state that mod_addLayer relies on to find the base, so it is set
    // up before the layers and freed at the end.
    sst_init(&qel.searchPaths, 1, 32);
    sst_append(&qel.searchPaths, dir.path().c_str(), -1);
    ModuleSet set;
    mod_init(&set, 4);
    // A null result means success; otherwise the call returns something to report.
    EXPECT_EQ(nullptr, mod_addLayer(&set, ext.c_str(), nullptr, nullptr, nullptr));
    // Only the extension was added by hand; the second layer is the base module it names.
    EXPECT_EQ(2u, mod_layerCount(&set));
    const CDIEntry* pic = mod_fileEntry(&set, "pic.png");
    ASSERT_NE(nullptr, pic);
    EXPECT_EQ(ext, mod_path(&set, pic));
    EXPECT_EQ(7u, pic->size);
    mod_free(&set);
    sst_free(&qel.searchPaths);

    file("plain.manifest", "chunk MA:1 map\n");
    ASSERT_EQ(0, run({"pack", dir / "plain.pak", dir / "plain.manifest"}).status);
    // Without a MODI chunk there is nothing to describe, yet this is a valid answer with output
    // and not a refusal.
    EXPECT_EQ("kind: 1 (package without module information)\n",
              run({"info", dir / "plain.pak"}).out);
    file("junk", "not a package");
    expectRefusal({"info", dir / "junk"}, "junk: Cannot open module");
}

TEST_F(QeltoolTest, FindTellsWhichFileANameOpens)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir / "cwd/vn");
    fs::create_directories(dir / "local/qel/VarNel4");
    file("cwd/vn/AVATAR.EXE", "avatar");
    file("local/qel/VarNel4/Title.Exe", "title");
    // Runs the tool inside cwd and points LOCALAPPDATA at local for that one command, so the
    // search sees only files laid out here and the environment of the test stays as it was.
    std::string prefix = "cd " + quote(dir / "cwd") + " && LOCALAPPDATA=" +
                         quote(dir / "local") + " ";
    Outcome r = run({"find", "avatar.exe"}, prefix);
    EXPECT_EQ(0, r.status) << r.err;
    // The search ignores case, and the answer shows the name as it is spelled on disk.
    EXPECT_EQ("file ./vn/AVATAR.EXE\n", r.out);
    EXPECT_EQ("file " + dir.path() + "/local/qel/VarNel4/Title.Exe\n",
              run({"find", "TITLE.EXE"}, prefix).out);

    // Written only now, because the archive changes the answer: avatar.exe next comes from the zip
    // although the loose file is still in place.
    ASSERT_TRUE(writeZip(dir / "local/qel/vn.zip",
                         {{"VN/CHARSET.EGA", bytesOf("cs")}, {"VN/Avatar.Exe", bytesOf("a")}}));
    EXPECT_EQ("zip " + dir.path() + "/local/qel/./vn.zip VN/Avatar.Exe\n",
              run({"find", "avatar.exe"}, prefix).out);

    expectRefusal({"find", "missing.dat"}, "missing.dat: not found under the search roots (., ");
    // With both sources of avatar.exe gone, title.exe is still found and the exit code is 0, but a
    // warning goes to standard error.
    fs::remove(dir / "cwd/vn/AVATAR.EXE");
    fs::remove(dir / "local/qel/vn.zip");
    Outcome missing = run({"find", "title.exe"}, prefix);
    EXPECT_EQ(0, missing.status);
    EXPECT_NE(std::string::npos, missing.err.find("the game would not start")) << missing.err;
    // Run directly because expectRefusal takes no prefix. The name is turned down for its "..",
    // with a message of its own instead of "not found".
    Outcome refused = run({"find", "../cwd/vn/x"}, prefix);
    EXPECT_EQ(1, refused.status);
    EXPECT_NE(std::string::npos, refused.err.find("File name with .. refused (../cwd/vn/x)"));
}
