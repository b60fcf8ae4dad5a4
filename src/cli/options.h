#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tulvex::cli {

struct Options {
    bool list = false;
    bool all = false;
    std::vector<std::string> members;  // --member, in the order given
    bool noBackup = false;
    bool overwriteBackups = false;
    bool dryRun = false;
    bool scan = false;   // --scan: findings per member, nothing changed
    bool check = false;  // --check: whether a run would change files (exit 5)
    bool json = false;   // --json: one JSON document on standard output
    bool quiet = false;
    bool restore = false;  // --restore: put back the backup copies
    bool force = false;    // --force: with --restore, also files edited since the run
    bool help = false;
    bool version = false;
    std::string report;                 // --report DATEI: the HTML page of the invocation; empty: none
    int codePage = 0;                   // --codepage N; 0: the default (see DefaultCodePage)
    std::string project;                // the first of them
    std::vector<std::string> projects;  // native paths of projects and groups, as given, in order
};

// A command line the tool cannot act on; the message is one German line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. "--member=ENTRY" and
// "--member ENTRY" both work; "--" ends the options.
Options ParseOptions(const std::vector<std::string>& args);

// What the arguments say even when ParseOptions refuses them (unknown
// options passed over, no checks): enough to tell what a usage error's
// report looks like.
Options OptionsAsGiven(const std::vector<std::string>& args);

// Whether the arguments ask for --json (before a "--"), also when they are
// otherwise unusable: a usage error is then reported as JSON too.
bool AsksForJson(const std::vector<std::string>& args);

// The text of --help.
std::string UsageText();

}  // namespace tulvex::cli
