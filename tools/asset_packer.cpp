// Packs the client's files into a C++ source: one Brotli-compressed entry per
// file, sorted by URL path, plus the mount table a development build uses to
// serve the same files from the source tree.
//
// Usage: plix-asset-packer --output FILE --function NAME --source-root DIR
//                          --mount URL_PREFIX=DIR [--mount ...]
// DIR of a mount is relative to the source root.

#include "shell/assets/content_type.h"
#include "shell/assets/qmldir_text.h"

#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Mount {
    std::string prefix; // "/" or "/assets"
    std::string dir;    // relative to the source root
};

struct Options {
    std::string output;
    std::string function;
    fs::path sourceRoot;
    std::vector<Mount> mounts;
};

struct Entry {
    std::string bytes;
};

[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "plix-asset-packer: %s\n", message.c_str());
    std::exit(1);
}

Options parseOptions(int argc, char **argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            fail("missing value after " + arg);
        const std::string value = argv[++i];
        if (arg == "--output") {
            options.output = value;
        } else if (arg == "--function") {
            options.function = value;
        } else if (arg == "--source-root") {
            options.sourceRoot = value;
        } else if (arg == "--mount") {
            const auto eq = value.find('=');
            if (eq == std::string::npos || value.empty() || value[0] != '/')
                fail("a mount is URL_PREFIX=DIR with an absolute URL prefix: " + value);
            std::string prefix = value.substr(0, eq);
            while (prefix.size() > 1 && prefix.back() == '/')
                prefix.pop_back();
            options.mounts.push_back({prefix, value.substr(eq + 1)});
        } else {
            fail("unknown option " + arg);
        }
    }
    if (options.output.empty() || options.function.empty() || options.sourceRoot.empty() || options.mounts.empty())
        fail("--output, --function, --source-root and at least one --mount are required");
    return options;
}

std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string joinUrl(const std::string &prefix, const std::string &relative) {
    return prefix == "/" ? "/" + relative : prefix + "/" + relative;
}

bool isHidden(const fs::path &relative) {
    return std::any_of(relative.begin(), relative.end(),
                       [](const fs::path &part) { return part.string().starts_with('.'); });
}

// URL path -> file contents, with a generated qmldir for every folder that has
// components but ships no qmldir of its own.
std::map<std::string, Entry> collect(const Options &options) {
    std::map<std::string, Entry> entries;
    for (const auto &mount : options.mounts) {
        const fs::path root = options.sourceRoot / mount.dir;
        if (!fs::is_directory(root))
            fail("not a folder: " + root.string());
        std::map<std::string, std::vector<std::string>> folders; // URL folder -> file names
        for (const auto &item : fs::recursive_directory_iterator(root)) {
            if (!item.is_regular_file())
                continue;
            const fs::path relative = fs::relative(item.path(), root);
            if (isHidden(relative) || plix::shell::isBuildSource(relative.filename().string()))
                continue;
            const std::string url = joinUrl(mount.prefix, relative.generic_string());
            if (!entries.emplace(url, Entry{readFile(item.path())}).second)
                fail("two files for one path: " + url);
            folders[url.substr(0, url.rfind('/') + 1)].push_back(relative.filename().string());
        }
        for (const auto &[folder, names] : folders) {
            const std::string qmldir = folder + "qmldir";
            if (entries.count(qmldir))
                continue;
            std::string text = plix::shell::generatedQmldir(names);
            if (!text.empty())
                entries.emplace(qmldir, Entry{std::move(text)});
        }
    }
    return entries;
}

std::string compress(const std::string &input) {
    std::string output(BrotliEncoderMaxCompressedSize(input.size()), '\0');
    std::size_t size = output.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, input.size(),
                               reinterpret_cast<const uint8_t *>(input.data()), &size,
                               reinterpret_cast<uint8_t *>(output.data())))
        fail("compression failed");
    output.resize(size);
    return output;
}

std::string cString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string generate(const Options &options, const std::map<std::string, Entry> &entries) {
    std::ostringstream out;
    out << "// Generated by plix-asset-packer. Do not edit.\n"
           "#include \"shell/assets/asset_entry.h\"\n\n"
           "namespace plix::shell {\nnamespace {\n\n";
    std::ostringstream table;
    int index = 0;
    for (const auto &[path, entry] : entries) {
        const std::string packed = compress(entry.bytes);
        out << "const unsigned char kData" << index << "[] = {";
        for (std::size_t i = 0; i < packed.size(); ++i) {
            if (i % 20 == 0)
                out << "\n   ";
            out << ' ' << unsigned(static_cast<unsigned char>(packed[i])) << ',';
        }
        out << "\n};\n";
        table << "    {" << cString(path) << ", " << cString(plix::shell::contentTypeForPath(path)) << ", kData" << index
              << ", " << packed.size() << ", " << entry.bytes.size() << "},\n";
        ++index;
    }
    out << "\nconst AssetEntry kEntries[] = {\n" << table.str() << "};\n\nconst AssetMount kMounts[] = {\n";
    for (const auto &mount : options.mounts)
        out << "    {" << cString(mount.prefix) << ", " << cString(mount.dir) << "},\n";
    out << "};\n\n} // namespace\n\nAssetTable " << options.function
        << "() {\n    return {kEntries, kMounts};\n}\n\n} // namespace plix::shell\n";
    return out.str();
}

} // namespace

int main(int argc, char **argv) {
    const Options options = parseOptions(argc, argv);
    const auto entries = collect(options);
    if (entries.empty())
        fail("no files to pack");
    const std::string text = generate(options, entries);
    const std::string temporary = options.output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            fail("cannot write " + temporary);
    }
    fs::rename(temporary, options.output);
    return 0;
}
