#pragma once

#include <string>

#include "support/temp_folder.h"

// A project group of our own for runs over several projects.
namespace tulvex::test {

// The version 1 reference in the short form the shop's projects hold.
inline const std::string kShopReference = "Reference=*\\G{1}#1.0#0#C:\\x\\tulvex.dll#Tulvex 1.0\r\n";

// A member with one call in its code part.
std::string ShopMember(const std::string& name, const std::string& call);

// Two projects in one folder, Kasse (the start-up project) and Lager, each
// with a form of its own and both with Common\Gemeinsam.bas; Shop/Shop.vbg
// holds both. So they share the folder "Shop\_Backup" and the member's
// backup folder "Common\_Backup".
void WriteShop(const TempFolder& dir);

}  // namespace tulvex::test
