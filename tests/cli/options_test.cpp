#include "cli/options.h"

#include <gtest/gtest.h>

namespace tulvex::cli {
namespace {

TEST(Options, FlagsMembersAndTheProject) {
    const Options o = ParseOptions({"--all", "--member", "Main.frm", "--member=Sub\\A b.bas", "--no-backup",
                                    "--overwrite-backups", "--dry-run", "--quiet", "--member", "--all", "P.vbp"});
    EXPECT_TRUE(o.all);
    EXPECT_TRUE(o.noBackup);
    EXPECT_TRUE(o.overwriteBackups);
    EXPECT_TRUE(o.dryRun);
    EXPECT_TRUE(o.quiet);
    EXPECT_FALSE(o.list);
    // An entry is taken as it stands, even one that looks like an option.
    EXPECT_EQ(o.members, (std::vector<std::string>{"Main.frm", "Sub\\A b.bas", "--all"}));
    EXPECT_EQ(o.project, "P.vbp");
}

TEST(Options, DoubleDashEndsTheOptions) {
    const Options o = ParseOptions({"--list", "--", "--odd name.vbp"});
    EXPECT_TRUE(o.list);
    EXPECT_EQ(o.project, "--odd name.vbp");
}

TEST(Options, SeveralProjectsInTheOrderGiven) {
    const Options o = ParseOptions({"P.vbp", "--all", "G.vbg", "--", "-Q.vbp"});
    EXPECT_EQ(o.projects, (std::vector<std::string>{"P.vbp", "G.vbg", "-Q.vbp"}));
    EXPECT_EQ(o.project, "P.vbp");
}

TEST(Options, HelpAndVersionNeedNoProject) {
    EXPECT_TRUE(ParseOptions({"--help"}).help);
    EXPECT_TRUE(ParseOptions({"-h"}).help);
    EXPECT_TRUE(ParseOptions({"--version"}).version);
}

TEST(Options, UsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {},                                 // no project
        {"--all"},                          // no project
        {"--bogus", "P.vbp"},               // unknown option
        {"-x", "P.vbp"},                    // unknown short option
        {"--list=yes", "P.vbp"},            // a switch takes no value
        {"P.vbp", "--member"},              // --member without its entry
        {"--scan", "--check", "P.vbp"},     // one way of looking at a time
        {"--check", "--dry-run", "P.vbp"},  //
        {"--list", "--scan", "P.vbp"},      //
        {"--json", "--list", "P.vbp"},      // --list prints entries, not JSON
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        SCOPED_TRACE(shown);
        EXPECT_THROW(ParseOptions(args), UsageError);
    }
}

TEST(Options, ScanCheckAndJson) {
    const Options scan = ParseOptions({"--scan", "--json", "P.vbp"});
    EXPECT_TRUE(scan.scan);
    EXPECT_TRUE(scan.json);
    EXPECT_FALSE(scan.check);
    EXPECT_TRUE(ParseOptions({"--check", "--member", "A.frm", "P.vbp"}).check);
    // A usage error is reported as JSON too when --json was asked for.
    EXPECT_TRUE(AsksForJson({"--bogus", "--json"}));
    EXPECT_FALSE(AsksForJson({"--", "--json"}));
    EXPECT_FALSE(AsksForJson({"--scan", "P.vbp"}));
}

}  // namespace
}  // namespace tulvex::cli
