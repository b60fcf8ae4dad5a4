#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tulvex::test {

// The folder of real VB6 projects beside the checkout; empty when absent.
std::filesystem::path CorpusRoot();

// Every project file (.vbp) of the corpus, relative to its root.
std::vector<std::string> CorpusProjects();

// Copies the whole corpus below `target` and makes the copies writable
// (the corpus is laid out without write bits).
void CopyCorpus(const std::filesystem::path& target);

// Copies the corpus below `root` as CopyCorpus does and puts old names into
// every other member (in member order over all projects), right after its
// "Attribute VB_Name" line, and the old reference into every project file,
// in each file's own line ends: projects for a run to convert.
void PrepareCorpus(const std::filesystem::path& root);

// The end of the text's first line ("\r\n", "\n" or "\r"; CR LF when it has none).
std::string LineEndOf(const std::string& text);

// Each project of the corpus (relative to its root, with "/") and its
// entries in the order the member list shows them, written out by hand: names
// in mixed letter case, so that the order shows whether case is ignored.
const std::vector<std::pair<std::string, std::vector<std::string>>>& CorpusListOrders();

}  // namespace tulvex::test

// Skips the current test with a clear message when the corpus is absent.
#define TULVEX_REQUIRE_CORPUS()                                                          \
    do {                                                                                 \
        if (::tulvex::test::CorpusRoot().empty())                                        \
            GTEST_SKIP() << "corpus of real VB6 projects not found beside the checkout " \
                            "(../shared/corpus); skipped";                               \
    } while (0)
