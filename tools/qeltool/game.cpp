// qeltool info and find: what the module browser reads of a package, and
// which of the played game's files a name opens.

#include "tools/qeltool/qeltool.h"

#include "data/module.h"
#include "data/services.h"
#include "data/vnfile.h"

#include <cstdio>
#include <cstring>

static const char* kindName(int kind)
{
    switch (kind) {
    case MOD_PACKAGE: return "package without module information";
    case MOD_BASE: return "base game module";
    case MOD_EXTENSION: return "extension";
    case MOD_SOUNDTRACK: return "soundtrack";
    }
    return "not a module";
}

// The role of module information string i, for its label.
static std::string label(uint32_t i, const char* text)
{
    // String 2 is judged by its text: "Foo" is labelled name and "Foo/2" base. String 1 has no
    // label of its own and prints as "string 1".
    switch (i) {
    case 0: return "description";
    case 2: return std::strchr(text, '/') ? "base" : "name";
    case 3: return "version";
    }
    return "string " + std::to_string(i);
}

int cmdInfo(const std::string& pkg)
{
    ModOpened m;
    // Opened only to learn why a package is refused, since mod_query gives just a kind. A null
    // reason means success, and the module is closed again at once because mod_query takes the
    // path.
    if (const char* why = mod_openModule(pkg.c_str(), nullptr, &m))
        return refuse("%s: %s", pkg.c_str(), why);
    mod_closeModule(&m);

    StringTable strings;
    sst_init(&strings, 4, 80);
    int kind = mod_query(pkg.c_str(), &strings);
    std::printf("kind: %d (%s)\n", kind, kindName(kind));
    for (uint32_t i = 0; i < strings.count; ++i) {
        const char* s = sst_stringL(&strings, i, nullptr);
        std::printf("%s: %s\n", label(i, s).c_str(), s);
    }
    sst_free(&strings);
    return 0;
}

int cmdFind(const std::string& name)
{
    // The search paths must be set up before vnfsetup and the lookup, and stay until the roots
    // have been copied for the message below.
    servicesInitSearchPaths();
    // A failed setup gives only a warning, and the lookup still goes ahead.
    if (!vnfsetup())
        std::fprintf(stderr, "qeltool: warning: AVATAR.EXE is not under the search roots, "
                             "so the game would not start\n");
    VNLocation where;
    bool found = vnflocate(name.c_str(), false, &where);
    vnfcleanup();
    // Joined before the paths are freed, because the not-found message names them, for example as
    // "., /home/qel".
    std::string roots;
    for (uint32_t i = 0; i < qel.searchPaths.count; ++i)
        roots += std::string(i ? ", " : "") + sst_stringL(&qel.searchPaths, i, nullptr);
    servicesFreeSearchPaths();
    if (!found)
        return refuse("%s: not found under the search roots (%s)", name.c_str(), roots.c_str());
    if (where.kind == VNLocation::Zip)
        std::printf("zip %s %s\n", where.archive.c_str(), where.member.c_str());
    else
        std::printf("file %s\n", where.path.c_str());
    return 0;
}
