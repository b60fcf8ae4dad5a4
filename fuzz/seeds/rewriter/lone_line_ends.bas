Attribute VB_Name = "M"
tulvex.initulvex.initTulvex.PopupTulvex.Init