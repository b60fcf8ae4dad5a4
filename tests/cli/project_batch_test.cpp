// The built tulvex-upgrade on several projects at once: named one by one and
// through a project group, sharing a folder and a member.
#include <signal.h>

#include <gtest/gtest.h>

#include <functional>

#include "cli/project_batch.h"
#include "cli/shop_group.h"
#include "cli/tool_process.h"
#include "cli/tree_snapshot.h"
#include "platform/forwarding_file_system.h"
#include "support/temp_folder.h"

namespace tulvex::test {
namespace {

namespace fs = std::filesystem;

std::string Report(int changed) {
    return std::to_string(changed) +
           " Datei(en) wurde(n) aktualisiert.\nDie jeweiligen Sicherungsdateien befinden sich im Ordner "
           "\"_BACKUP\"\n";
}

class ProjectBatchTest : public ::testing::Test {
protected:
    ProjectBatchTest() {
        WriteShop(m_dir);
        m_original = tree();
    }

    ToolRun run(const std::vector<std::string>& args) const { return RunTool(args, {m_dir.path(), std::nullopt}); }
    Tree tree() const { return Snapshot(m_dir.path()); }
    std::string read(const std::string& relative) const { return m_dir.read(relative); }

    bool converted(const std::string& relative, const std::string& name, const std::string& call) const {
        return read(relative) == ShopMember(name, call);
    }
    void expectKasseConverted() const {
        EXPECT_TRUE(converted("Shop/Kasse.frm", "Kasse", "Tulvex2.PopUp"));
        EXPECT_TRUE(converted("Common/Gemeinsam.bas", "Gemeinsam", "Tulvex2.Version"));
        EXPECT_EQ(read("Shop/_Backup/Kasse.frm"), m_original.at("Shop/Kasse.frm"));
        EXPECT_EQ(read("Common/_Backup/Gemeinsam.bas"), m_original.at("Common/Gemeinsam.bas"));
    }
    void expectLagerConverted() const {
        EXPECT_TRUE(converted("Shop/Lager.frm", "Lager", "Tulvex2.Init"));
        EXPECT_EQ(read("Shop/_Backup/Lager.frm"), m_original.at("Shop/Lager.frm"));
        EXPECT_EQ(read("Shop/_Backup/Lager.vbp"), m_original.at("Shop/Lager.vbp"));
    }

    TempFolder m_dir;
    Tree m_original;
};

// The shared member is converted and counted once and its backup copy stays
// the original; the second project does not ask about the backup folder
// that the first one filled.
TEST_F(ProjectBatchTest, AGroupRunsEachProjectAndSumsUp) {
    const ToolRun r = run({"--all", "Shop/Shop.vbg"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "Shop/Kasse.vbp:\n" + Report(2) + "\nShop/Lager.vbp:\n" + Report(1) +
                         "\nZusammenfassung:\n"
                         "  Shop/Kasse.vbp: 2 Datei(en) aktualisiert\n"
                         "  Shop/Lager.vbp: 1 Datei(en) aktualisiert\n"
                         "Gesamt: 3 Datei(en) aktualisiert in 2 Projekt(en)\n");
    expectKasseConverted();
    expectLagerConverted();
    EXPECT_EQ(read("Shop/_Backup/Kasse.vbp"), m_original.at("Shop/Kasse.vbp"));
}

// A file in the backup folder that this invocation did not write is asked
// about, project by project; without a terminal the answer is "Nein".
TEST_F(ProjectBatchTest, BackupsFromBeforeAreAskedAboutForEachProject) {
    m_dir.write("Shop/_Backup/Notiz.txt", "from before\r\n");
    const Tree before = tree();
    const ToolRun declined = run({"--all", "Shop/Shop.vbg"});
    EXPECT_EQ(declined.status, 4);
    const std::string question = "ACHTUNG!\nEs existiert bereits ein Unterordner \"_BACKUP\".";
    const std::size_t first = declined.err.find(question);
    ASSERT_NE(first, std::string::npos) << declined.err;
    EXPECT_NE(declined.err.find(question, first + 1), std::string::npos) << declined.err;
    EXPECT_NE(declined.out.find("  Shop/Lager.vbp: nicht umgestellt: vorhandene Sicherungskopien nicht "
                                "überschrieben (\"Nein\")\n"),
              std::string::npos)
        << declined.out;
    EXPECT_EQ(TreeDifference(before, tree()), "");

    const ToolRun overwritten = run({"--all", "--overwrite-backups", "Shop/Shop.vbg"});
    EXPECT_EQ(overwritten.status, 0) << overwritten.err;
    expectKasseConverted();
    expectLagerConverted();
}

// A failure does not stop the next project; the worst ending decides the
// status: a failure over a "Nein", a "Nein" over success.
TEST_F(ProjectBatchTest, OneFailingProjectAmongWorkingOnes) {
    m_dir.write("Shop/Mit.vbg", "VBGROUP 5.0\r\nProject=Kasse.vbp\r\nProject=Weg.vbp\r\n");
    const ToolRun r = run({"--all", "Shop/Fehlt.vbp", "Shop/Mit.vbg", "Shop/Lager.vbp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "tulvex-upgrade: Projektdatei nicht gefunden: Shop/Fehlt.vbp\n"
              "tulvex-upgrade: Projekt nicht gefunden: Shop/Mit.vbg, Zeile 3: Weg.vbp\n");
    EXPECT_TRUE(
        r.out.ends_with("\nZusammenfassung:\n"
                        "  Shop/Fehlt.vbp: Projektdatei nicht gefunden: Shop/Fehlt.vbp\n"
                        "  Shop/Kasse.vbp: 2 Datei(en) aktualisiert\n"
                        "  Shop/Weg.vbp: Projekt nicht gefunden: Shop/Mit.vbg, Zeile 3: Weg.vbp\n"
                        "  Shop/Lager.vbp: 1 Datei(en) aktualisiert\n"
                        "Gesamt: 3 Datei(en) aktualisiert in 4 Projekt(en); mit Fehler: 2\n"))
        << r.out;
    expectKasseConverted();
    expectLagerConverted();
}

TEST(ProjectBatch, ExitStatusIsTheWorstEnding) {
    const struct {
        std::vector<std::string> projects;
        int status;
    } cases[] = {
        {{"Shop/Kasse.vbp", "Shop/Lager.vbp"}, 0},
        {{"Shop/Kasse.vbp", "Lager2/Lager2.vbp"}, 4},
        {{"Lager2/Lager2.vbp", "Shop/Fehlt.vbp"}, 1},
        {{"Leer/Leer.vbp", "Shop/Kasse.vbp"}, 1},
        {{"Lager2/Lager2.vbp", "Leer/Leer.vbp", "Shop/Kasse.vbp"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.projects.front() + " " + c.projects.back());
        TempFolder dir;
        WriteShop(dir);
        // Backups from before in Lager2's folder; nothing to tick in Leer.
        dir.write("Lager2/Lager2.vbp", "Type=Exe\r\n" + kShopReference + "Form=L.frm\r\n");
        dir.write("Lager2/L.frm", ShopMember("L", "Tulvex.PopUp"));
        dir.write("Lager2/_Backup/Alt.frm", "from before\r\n");
        dir.write("Leer/Leer.vbp", "Type=Exe\r\n");
        std::vector<std::string> args = {"--all"};
        args.insert(args.end(), c.projects.begin(), c.projects.end());
        const ToolRun r = RunTool(args, {dir.path(), std::nullopt});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        // Every project ran, whatever ended the others.
        EXPECT_EQ(r.out.find("Gesamt: ") != std::string::npos &&
                      r.out.find(" in " + std::to_string(c.projects.size()) + " Projekt(en)") != std::string::npos,
                  true)
            << r.out;
    }
}

// Usage errors are found before any project runs: status 2, nothing changed.
TEST_F(ProjectBatchTest, UsageErrorsComeBeforeAnyProject) {
    m_dir.write("Shop/Falsch.vbg", "Type=Exe\r\nForm=Kasse.frm\r\n");
    m_dir.write("Shop/Ordner.vbg/x", "");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--all", "Shop/Kasse.vbp", "Shop/Falsch.vbg"},
         "Die Datei ist keine Projektgruppe (erwartet \"VBGROUP\"): Shop/Falsch.vbg, Zeile 1"},
        {{"--all", "Shop/Kasse.vbp", "Shop/Fehlt.vbg"}, "Projektgruppe nicht gefunden: Shop/Fehlt.vbg"},
        {{"--all", "Shop/Ordner.vbg"},
         "Projektgruppe kann nicht gelesen werden: Shop/Ordner.vbg (Fehler 75: Fehler beim Zugriff auf Pfad/Datei)"},
        {{"--member", "Kasse.frm", "Shop/Kasse.vbp", "Shop/Lager.vbp"},
         "Die Option --member gilt nur für ein einzelnes Projekt. (Hilfe: tulvex-upgrade --help)"},
        {{"--member", "Kasse.frm", "Shop/Shop.vbg"},
         "Die Option --member gilt nur für ein einzelnes Projekt. (Hilfe: tulvex-upgrade --help)"},
    };
    const Tree before = tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "tulvex-upgrade: " + c.message + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(TreeDifference(before, tree()), "");
    }
}

// One file runs once, however it is named: another letter case, a link, a
// path through "..", a group that names it again.
TEST_F(ProjectBatchTest, TheSameProjectFileRunsOnce) {
    fs::create_directory_symlink("Shop", m_dir.path() / "Link");
    const ToolRun r = run({"--all", "Shop/Kasse.vbp", "Shop/Kasse.vbp", "shop/KASSE.vbp", "Link/Kasse.vbp",
                           "Common/../Shop/Kasse.vbp", "Shop/Shop.vbg", "Link/lager.VBP"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(
        r.out.ends_with("\nZusammenfassung:\n"
                        "  Shop/Kasse.vbp: 2 Datei(en) aktualisiert\n"
                        "  Shop/Lager.vbp: 1 Datei(en) aktualisiert\n"
                        "Gesamt: 3 Datei(en) aktualisiert in 2 Projekt(en)\n"))
        << r.out;
    expectKasseConverted();
    expectLagerConverted();
}

TEST_F(ProjectBatchTest, ListShowsEachProjectUnderItsName) {
    const ToolRun r = run({"--list", "Shop/Shop.vbg"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "Shop/Kasse.vbp:\n..\\Common\\Gemeinsam.bas\nKasse.frm\n"
              "\nShop/Lager.vbp:\n..\\Common\\Gemeinsam.bas\nLager.frm\n");
}

// The dry run goes over all projects in one view of the files: the shared
// member changes once, in the first project's diff.
TEST_F(ProjectBatchTest, DryRunOverAGroupShowsEachChangeOnce) {
    const ToolRun r = run({"--dry-run", "--all", "Shop/Shop.vbg"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(TreeDifference(m_original, tree()), "");
    const std::string shared = "+++ b/../Common/Gemeinsam.bas\n";
    const std::size_t first = r.out.find(shared);
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(shared, first + 1), std::string::npos) << r.out;
    const std::size_t lager = r.out.find("\nShop/Lager.vbp:\n");
    ASSERT_NE(lager, std::string::npos);
    EXPECT_LT(first, lager);
    EXPECT_NE(r.out.find("+++ b/Lager.frm\n", lager), std::string::npos) << r.out;
    EXPECT_TRUE(
        r.out.ends_with("\nZusammenfassung:\n"
                        "  Shop/Kasse.vbp: 2 Datei(en) würden aktualisiert\n"
                        "  Shop/Lager.vbp: 1 Datei(en) würden aktualisiert\n"
                        "Gesamt: 3 Datei(en) würden aktualisiert in 2 Projekt(en)\n"))
        << r.out;
}

// The first file operation at which the tool, run on Kasse and then Lager,
// stands where `reached` says; 0 when it ends without getting there.
std::uint64_t FirstOperationWhere(const std::function<bool(const TempFolder&, StartedTool&)>& reached) {
    for (std::uint64_t n = 1; n < 1000; ++n) {
        TempFolder dir;
        WriteShop(dir);
        const fs::path hold = dir.path() / "held";
        StartedTool tool({"--all", "Shop/Kasse.vbp", "Shop/Lager.vbp"},
                         {dir.path(), std::nullopt, ToolOutput::Captured, HoldAtOperation(n, hold)});
        if (!WaitUntilHeld(tool, hold)) return 0;
        const bool found = reached(dir, tool);
        fs::remove(hold);
        tool.wait();
        if (found) return n;
    }
    return 0;
}

// Ctrl-C at file operation `n` of a run on Kasse and then Lager.
ToolRun InterruptedAt(std::uint64_t n, const TempFolder& dir) {
    WriteShop(dir);
    const fs::path hold = dir.path() / "held";
    StartedTool tool({"--all", "Shop/Kasse.vbp", "Shop/Lager.vbp"},
                     {dir.path(), std::nullopt, ToolOutput::Captured, HoldAtOperation(n, hold)});
    EXPECT_TRUE(WaitUntilHeld(tool, hold));
    tool.sendSignal(SIGINT);
    fs::remove(hold);
    return tool.wait();
}

void ExpectLagerUntouched(const TempFolder& dir) {
    EXPECT_EQ(dir.read("Shop/Lager.frm"), ShopMember("Lager", "TULVEX.INIT"));
    EXPECT_EQ(dir.read("Shop/Lager.vbp").find("Tulvex2"), std::string::npos);
    EXPECT_FALSE(dir.exists("Shop/_Backup/Lager.vbp"));
}

bool RewritingKasse(const TempFolder& dir, StartedTool&) {
    for (const auto& e : fs::directory_iterator(dir.path() / "Shop")) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(".~tvx-") && name.ends_with("-Kasse.frm")) return true;
    }
    return false;
}

bool KasseEnded(const TempFolder&, StartedTool& tool) {
    return tool.outputSoFar().find(Report(2)) != std::string::npos;
}

// Ctrl-C while Kasse.frm is being rewritten stops that run at its next line;
// Ctrl-C once Kasse's run has ended stops before the next project. Either
// way Lager does not start.
TEST(ProjectBatch, CtrlCStopsTheRest) {
    const struct {
        const char* what;
        bool (*reached)(const TempFolder&, StartedTool&);
        std::string kasse;
        std::string summary;  // the start of the summary
    } cases[] = {
        {"within Kasse", RewritingKasse, ShopMember("Kasse", "Tulvex.PopUp"),
         "\nZusammenfassung:\n"
         "  Shop/Kasse.vbp: mit Strg+C abgebrochen\n"
         "Gesamt: 1 Datei(en) aktualisiert in 1 Projekt(en); mit Strg+C abgebrochen\n"},
        {"between the projects", KasseEnded, ShopMember("Kasse", "Tulvex2.PopUp"),
         "\nZusammenfassung:\n  Shop/Kasse.vbp: 2 Datei(en) aktualisiert\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t n = FirstOperationWhere(c.reached);
        ASSERT_GT(n, 0u) << "the run never got there";
        TempFolder dir;
        const ToolRun r = InterruptedAt(n, dir);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(dir.read("Shop/Kasse.frm"), c.kasse);
        ExpectLagerUntouched(dir);
        EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out;
        EXPECT_TRUE(r.out.ends_with("; mit Strg+C abgebrochen\n")) << r.out;
    }
}

// Counts the questions about what kind of entry a name is.
class CountingKinds final : public ForwardingFileSystem {
public:
    EntryKind entryKind(const std::string& path, Links links) override {
        ++m_kinds;
        return ForwardingFileSystem::entryKind(path, links);
    }
    int kinds() const { return m_kinds; }

private:
    int m_kinds = 0;
};

// Every project of a folder asks whether its "_Backup" holds only the copies
// this invocation wrote: the answer looks at the names of its own copies, not
// at each copy on the disk, so that it does not cost every project the
// copies of all the projects before it.
TEST(WrittenFiles, OurOwnCopiesAreToldByTheirNames) {
    TempFolder dir;
    std::vector<std::string> copies;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "m" + std::to_string(i) + ".frm";
        dir.write("_Backup/" + name, "x");
        copies.push_back(dir.internal("_Backup\\" + name));
    }
    cli::WrittenFiles written;
    written.noteExisting(copies);
    const std::string folder = dir.internal("_Backup\\");
    {
        CountingKinds counting;
        ScopedFileSystem scope(counting);
        EXPECT_TRUE(written.holdsOnlyOurs(folder));
        EXPECT_LE(counting.kinds(), 1);
    }
    fs::create_directories(dir.path() / "_Backup" / "sub");
    dir.write("_Backup/.hidden", "x");
    EXPECT_TRUE(written.holdsOnlyOurs(folder));
    dir.write("_Backup/zz.frm", "x");
    EXPECT_FALSE(written.holdsOnlyOurs(folder));
}

}  // namespace
}  // namespace tulvex::test
