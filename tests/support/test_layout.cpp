// The source tree's layering: the folders stand in the order support,
// hamiltonian, waveform, dynamics, merger, driver, cli, and no source or
// header of a folder includes a header of a folder later in that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#ifndef EOB_SOURCE_DIR
#error "EOB_SOURCE_DIR must name the root of the source tree"
#endif

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kLayers = {"support", "hamiltonian", "waveform", "dynamics", "merger", "driver", "cli"};

// Where a quoted include is found: beside the including file, then in the
// library's include directories (the root, include/ and support/).
fs::path resolve(const fs::path &root, const fs::path &from, const std::string &name)
{
    for (const fs::path &dir : {from.parent_path(), root, root / "include", root / "support"}) {
        const fs::path candidate = dir / name;
        if (fs::is_regular_file(candidate))
            return fs::weakly_canonical(candidate);
    }
    return {};
}

// The layer of a file of the tree, -1 outside every layer.
int layerOf(const fs::path &root, const fs::path &file)
{
    const fs::path relative = fs::relative(file, root);
    if (relative.empty() || *relative.begin() == "..")
        return -1;
    const auto it = std::find(kLayers.begin(), kLayers.end(), relative.begin()->string());
    return it == kLayers.end() ? -1 : int(it - kLayers.begin());
}

bool isSource(const fs::path &p)
{
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".c" || ext == ".cpp";
}

} // namespace

TEST(Layout, IncludesRunDownward)
{
    const fs::path root = fs::weakly_canonical(EOB_SOURCE_DIR);
    ASSERT_TRUE(fs::is_directory(root / "support")) << root;
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> faults;
    int filesRead = 0, includesSeen = 0;
    for (const std::string &layer : kLayers) {
        if (!fs::is_directory(root / layer))
            continue;
        for (const auto &entry : fs::recursive_directory_iterator(root / layer)) {
            if (!entry.is_regular_file() || !isSource(entry.path()))
                continue;
            ++filesRead;
            const int own = layerOf(root, entry.path());
            std::ifstream in(entry.path());
            std::string line;
            for (int lineNo = 1; std::getline(in, line); ++lineNo) {
                std::smatch m;
                if (!std::regex_search(line, m, include))
                    continue;
                ++includesSeen;
                const std::string where = fs::relative(entry.path(), root).string() + ":" + std::to_string(lineNo);
                const fs::path target = resolve(root, entry.path(), m[1].str());
                if (target.empty()) {
                    faults.push_back(where + " includes \"" + m[1].str() + "\", found nowhere in the tree");
                    continue;
                }
                const int theirs = layerOf(root, target);
                if (theirs > own)
                    faults.push_back(where + " (" + kLayers[own] + ") includes " +
                                     fs::relative(target, root).string() + " (" + kLayers[theirs] + ")");
            }
        }
    }
    EXPECT_GT(filesRead, 50);
    EXPECT_GT(includesSeen, 100);
    for (const std::string &f : faults)
        ADD_FAILURE() << f;
}
