// The scan of a project before a run (the wizard's counts, --scan): a project
// of 1,000 members of about 100 KB each, made as the console benchmark makes
// its own (CR LF, Windows-1252, a designer part before "Attribute VB_Name",
// one line in 20 with an old name in mixed case), in /dev/shm when there is
// one, so that the figure is the scan's and not the disk's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/project_scan.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMembers = 1000;
// A lower bound: a member grows by whole lines until it holds at least 102,400 bytes, so each ends
// less than one line above it.
constexpr std::size_t kMemberBytes = 100 * 1024;

// Owns the folder on disk: the constructor fills it and the destructor deletes it. `entries` lists
// the members in the order of the project file's Form lines.
struct Project {
    fs::path folder;
    std::string path;  // internal
    std::vector<std::string> entries;

    Project() {
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        // The process id keeps two benchmarks running at once out of each other's folder.
        folder = base / ("tulvex-scan-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const char* const old[] = {"Tulvex.PopUp",           "TULVEX.INIT",  "tulvex.Version",
                                   "Tulvex.TulvexMenuStyle", "tULVEX.pOPUP", "Tulvex.Init"};
        // The literals are split after \xDF and \xFC because a hex escape takes in every hex digit
        // that follows: the "e" and "f" of the next letters would become part of it.
        const char* const code[] = {"Private Sub cmdOK_Click()",
                                    "    Dim sText As String, nIndex As Long",
                                    "    sText = \"Gr\xF6\xDF"
                                    "e pr\xFC"
                                    "fen: \" & txtName.Text & vbCrLf",
                                    "    If nIndex > 0 Then nIndex = nIndex - 1",
                                    "    Call m_oList.Add(sText, CStr(nIndex))",
                                    "' Men\xFC aufbauen und f\xFCr den Benutzer anzeigen",
                                    "    For i = 1 To UBound(aItems): Debug.Print aItems(i): Next i",
                                    "    Set oItem = Nothing",
                                    "End Sub",
                                    ""};
        std::string vbp =
            "Type=Exe\r\nReference=*\\G{6A0C4B11-0D2F-4B7E-9A51-3E8C2D7F1A40}#1.0#0#C:\\Windows\\System32\\"
            "tulvex.dll#Tulvex 1.0\r\n";
        for (int n = 1; n <= kMembers; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "Form%04d", n);
            const std::string entry = std::string(name) + ".frm";
            vbp += "Form=" + entry + "\r\n";
            entries.push_back(entry);
            std::string text = "VERSION 5.00\r\nBegin VB.Form " + std::string(name) +
                               "\r\n   Caption         =   \"Tulvex.PopUp Men\xFC\"\r\n   ClientHeight    =   3195\r\n"
                               "End\r\nAttribute VB_Name = \"" +
                               name + "\"\r\n";
            for (std::size_t i = 0; text.size() < kMemberBytes; ++i)
                text += (i % 20 == 10 ? "    " + std::string(old[(i / 20) % 6]) + " Me, nIndex ' Aufruf"
                                      : std::string(code[i % 10])) +
                        "\r\n";
            // The temporary stream is flushed and closed at the end of the statement, before any
            // scan reads the file.
            std::ofstream(folder / entry, std::ios::binary) << text;
        }
        std::ofstream(folder / "Project.vbp", std::ios::binary) << vbp;
        path = tulvex::InternalPath((folder / "Project.vbp").string());
    }
    ~Project() {
        // With an error code, remove_all reports a failed delete without throwing, which in a
        // destructor would end the program.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

void BM_ScanProject1000Members(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count: the files are written once, outside the timed loop.
    static const Project project;
    std::size_t names = 0;
    for (auto _ : state) {
        const tulvex::ProjectScan scan = tulvex::ScanProject(project.path, project.entries);
        names = scan.oldNameCount();
        benchmark::DoNotOptimize(names);
    }
    state.counters["old_names"] = static_cast<double>(names);
    // 102,400,000 bytes per iteration, the nominal size. The 64-bit cast comes first, since 21
    // iterations already exceed a 32-bit int.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMembers * kMemberBytes);
}
BENCHMARK(BM_ScanProject1000Members)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
