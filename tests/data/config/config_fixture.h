// The configuration tests' fixture: CONF sources written as Zephel text,
// built into module packages with qelmod in a folder that is the only
// search root, and loaded with configInit.
#ifndef TESTS_DATA_CONFIG_FIXTURE_H
#define TESTS_DATA_CONFIG_FIXTURE_H

#include "data/config_zephel.h"
#include "data/services.h"
#include "display/tiledata.h"
#include "game/gamedata.h"
#include "tests/data/config/conf_source.h"
#include "tests/data/temp_dir.h"
#include "tests/data/tool_run.h"

#include <gtest/gtest.h>

#include <string>

class ConfigTest : public ::testing::Test {
protected:
    TempDir dir;
    Config* config = nullptr;

    void SetUp() override
    {
        tiledata_installConfigBuilders();
        gamedata_installConfigBuilders();
        sst_init(&qel.searchPaths, 4, 32);
        sst_append(&qel.searchPaths, dir.path().c_str(), -1);
    }
    void TearDown() override
    {
        configFree(config);
        sst_free(&qel.searchPaths);
    }

    // Writes name.mod from a CONF source and manifest lines (the module
    // information defaults to a base module named name); unchecked unless
    // checked is set.
    ToolOutcome build(const std::string& name, const std::string& source,
                      const std::string& manifest = "", bool checked = false,
                      bool filler = true)
    {
        std::string info = manifest.find("extends ") == std::string::npos &&
                                   manifest.find("name ") == std::string::npos
                               ? "name " + name + "\n" : "";
        writeFile(dir / (name + ".zep"), source);
        writeFile(dir / "filler", std::string("a chunk that keeps the module a game"));
        writeFile(dir / (name + ".lst"), "description the module " + name + "\n" + info +
                  "version 1.0\n" + (filler ? "chunk SO:1 filler\n" : "") + manifest);
        std::vector<std::string> args;
        if (!checked)
            args.push_back("--no-check");
        args.insert(args.end(), {dir / (name + ".zep"), dir / (name + ".lst"), dir / (name + ".mod")});
        return runTool(QELMOD_PATH, args, dir);
    }

    // Builds and loads a module; the configuration stays until the test ends.
    Config* load(const std::string& source, const std::string& name = "Test")
    {
        ToolOutcome r = build(name, source);
        EXPECT_EQ(0, r.status) << r.err;
        configFree(config);
        config = configInit(name.c_str(), nullptr);
        return config;
    }
    Config* load(const ConfSource& conf, const std::string& name = "Test")
    {
        return load(conf.text(), name);
    }

    ConfigZephel* z() { return configZephel(config); }
    uint16_t sym(const char* name) { return config->intern(name); }
};

#endif
