#pragma once

// The project both wizards' count benchmarks read: 1,000 forms of about
// 100 KB each (CR LF, Windows-1252, a designer part before Attribute VB_Name,
// one line in 20 with an old name in mixed case), as scan_bench makes its
// project, and a project file with the old reference.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tulvex::bench {

constexpr int kCountsMembers = 1000;
constexpr std::size_t kCountsMemberBytes = 100 * 1024;

// Writes the members and Project.vbp into `folder` (which exists) and
// returns the project file.
inline std::filesystem::path WriteCountsProject(const std::filesystem::path& folder) {
    const char* const old[] = {"Tulvex.PopUp", "TULVEX.INIT", "tulvex.Version", "Tulvex.TulvexMenuStyle"};
    std::string vbp =
        "Type=Exe\r\nReference=*\\G{6A0C4B11-0D2F-4B7E-9A51-3E8C2D7F1A40}#1.0#0#C:\\Windows\\System32\\"
        "tulvex.dll#Tulvex 1.0\r\n";
    for (int n = 1; n <= kCountsMembers; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Form%04d", n);
        const std::string entry = std::string(name) + ".frm";
        vbp += "Form=" + entry + "\r\n";
        std::string text = "VERSION 5.00\r\nBegin VB.Form " + std::string(name) + "\r\nEnd\r\nAttribute VB_Name = \"" +
                           name + "\"\r\n";
        for (std::size_t i = 0; text.size() < kCountsMemberBytes; ++i)
            text += (i % 20 == 10 ? "    " + std::string(old[(i / 20) % 4]) + " Me, nIndex ' Aufruf"
                                  : "    sText = \"Gr\xF6\xDF"
                                    "e pr\xFC"
                                    "fen: \" & txtName.Text & vbCrLf") +
                    std::string("\r\n");
        std::ofstream(folder / entry, std::ios::binary) << text;
    }
    const std::filesystem::path file = folder / "Project.vbp";
    std::ofstream(file, std::ios::binary) << vbp;
    return file;
}

}  // namespace tulvex::bench
