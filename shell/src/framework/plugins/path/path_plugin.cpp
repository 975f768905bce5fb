/*
 * Answers the page's path commands by computing on the text with std::filesystem, without looking
 * at whether the paths exist. Joined and looked-up paths are brought to one normal form before
 * they are returned, and a last component is taken from that form too. The directory resolver
 * supplies the well-known places.
 */
#include "framework/plugins/path/path_plugin.hpp"

#include "framework/plugins/support/plugin_args.hpp"

#include <unistd.h>

namespace vt {
namespace {

namespace fs = std::filesystem;

// Lexically normal, without the trailing separator that lexically_normal
// keeps after a directory name; "." for nothing.
std::string normal(const fs::path& path) {
    // "/a//b/../c/" becomes "/a/c", while "/" stays whole because of the size test.
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.ends_with('/'))
        text.pop_back();
    return text.empty() ? "." : text;
}

// The last component, ignoring trailing separators.
fs::path last_component(const std::string& path) {
    return fs::path(normal(path)).filename();
}

// An absolute part replaces all before it, as operator/= does: "a", "/b" gives "/b". An empty list
// gives an empty path, which normal turns into ".".
Result<fs::path> joined(const PluginArgs& args) {
    const Json& paths = args.value("paths");
    if (!paths.is_array())
        return fail(args.invalid("paths", "expected a sequence of strings"));
    fs::path result;
    for (const auto& part : paths) {
        if (!part.is_string())
            return fail(args.invalid("paths", "expected a sequence of strings"));
        if (!part.get_ref<const std::string&>().empty())
            result /= part.get<std::string>();
    }
    return result;
}

// The commands that do not require a path field come first. An unknown command is therefore asked
// for its path before it is reported as not found.
Result<Json> run(const std::string& command, const PluginArgs& args, const BaseDirectoryResolver& directories) {
    if (command == "join") {
        auto path = joined(args);
        if (!path)
            return fail(path.error());
        return Json(normal(*path));
    }
    if (command == "resolve") {
        auto path = joined(args);
        if (!path)
            return fail(path.error());
        std::error_code error;
        const auto current = fs::current_path(error);
        if (error)
            return fail("cannot read the current directory: " + error.message());
        return Json(normal(current / *path));
    }
    if (command == "resolve_directory") {
        const Json& directory = args.value("directory");
        if (!directory.is_number_integer())
            return fail(args.invalid("directory", "expected a base directory number"));
        const int number = directory.get<int>();
        // Audio and Template are the ends of the range, 1 to 23, so a directory added outside them
        // needs this test changed.
        if (number < static_cast<int>(BaseDirectory::Audio) || number > static_cast<int>(BaseDirectory::Template))
            return fail("unknown base directory " + std::to_string(number));
        auto base = directories(static_cast<BaseDirectory>(number));
        if (!base)
            return fail("unknown path");
        auto relative = args.optional_string("path");
        if (!relative)
            return fail(relative.error());
        return Json(normal(relative->has_value() ? *base / **relative : *base));
    }

    auto path = args.string("path");
    if (!path)
        return fail(path.error());
    if (command == "normalize")
        return Json(normal(*path));
    if (command == "is_absolute")
        return Json(fs::path(*path).is_absolute());
    if (command == "dirname") {
        // "/a/b/" gives "/a". A bare "a" has an empty parent and fails; "/" needs its own test,
        // because its parent_path is "/" again.
        const fs::path parent = fs::path(normal(*path)).parent_path();
        if (parent.empty() || normal(*path) == "/")
            return fail("Couldn't get the parent directory");
        return Json(parent.string());
    }
    if (command == "extname") {
        // "a.tar.gz" gives "gz". ".profile" has no extension and "a." has just the dot, so both
        // fail.
        const std::string extension = last_component(*path).extension().string();
        if (extension.size() < 2)
            return fail("Couldn't get the extension of the file");
        return Json(extension.substr(1));
    }
    if (command == "basename") {
        std::string name = last_component(*path).string();
        if (name.empty() || name == "." || name == "..")
            return fail("Couldn't get the basename");
        auto ext = args.optional_string("ext");
        if (!ext)
            return fail(ext.error());
        // "a.txt" with ".txt" gives "a", but a name equal to the suffix is kept whole, so the
        // answer is never empty.
        if (ext->has_value() && name.size() > (*ext)->size() && name.ends_with(**ext))
            name.resize(name.size() - (*ext)->size());
        return Json(name);
    }
    return fail("Command plugin:path|" + command + " not found");
}

} // namespace

void PathPlugin::invoke(const std::string& command, IpcCall call, IpcReply reply) {
    reply(run(command, PluginArgs(command, call.payload.json), m_directories));
}

} // namespace vt
