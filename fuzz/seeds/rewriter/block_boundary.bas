‚Attribute VB_Name = "B"
Tulvex.Init
