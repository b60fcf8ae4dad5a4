/*
 * Writes a small project group into a test's folder. Both project files lie in Shop and reach the
 * shared module through "..\Common", and ShopMember builds the text of each member.
 */
#include "cli/shop_group.h"

namespace tulvex::test {

std::string ShopMember(const std::string& name, const std::string& call) {
    // The argument 1 is added here: "Kasse" with "Tulvex.PopUp" gives "Sub Kasse(): Tulvex.PopUp
    // 1: End Sub".
    return "Attribute VB_Name = \"" + name + "\"\r\nSub " + name + "(): " + call + " 1: End Sub\r\n";
}

void WriteShop(const TempFolder& dir) {
    dir.write("Shop/Kasse.vbp", "Type=Exe\r\n" + kShopReference +
                                    "Form=Kasse.frm\r\nModule=Gemeinsam; ..\\Common\\Gemeinsam.bas\r\n");
    dir.write("Shop/Lager.vbp", "Type=Exe\r\n" + kShopReference +
                                    "Form=Lager.frm\r\nModule=Gemeinsam; ..\\Common\\Gemeinsam.bas\r\n");
    dir.write("Shop/Kasse.frm", ShopMember("Kasse", "Tulvex.PopUp"));
    dir.write("Shop/Lager.frm", ShopMember("Lager", "TULVEX.INIT"));
    dir.write("Common/Gemeinsam.bas", ShopMember("Gemeinsam", "tulvex.version"));
    dir.write("Shop/Shop.vbg", "VBGROUP 5.0\r\nStartupProject=Kasse.vbp\r\nProject=Lager.vbp\r\n");
}

}  // namespace tulvex::test
